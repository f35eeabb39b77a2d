// Program variables seen from scripts: each exposed by name with a type
// handler, a size, a description and a read-only flag, reached as members of
// the global table "Exposed" through iterator objects whose metamethods route
// every use to the handler.
#pragma once

#include <cstdint>

#include <lua.hpp>

namespace Vorn::Exhibra {

class Reflection {
 public:
  enum Operation : int {
    OP_CHILDREN = 0, OP_VALUE = 1, OP_CALL = 2, OP_MEMBER = 3, OP_ASSIGN = 4, OP_ADD = 5, OP_SUBTRACT = 6,
    OP_MULTIPLY = 7, OP_DIVIDE = 8, OP_POWER = 9, OP_NEGATE = 10, OP_CONCATENATE = 11, OP_TOSTRING = 12,
    OP_EQUAL = 13, OP_LESSTHAN = 14, OP_LESSTHANEQUAL = 15,
  };

  struct Instance;
  // Works on the instance it is handed and pushes its results.
  using Handler = void (*)(lua_State* L, Instance* instance, Operation op, int a, int b);

  static constexpr uint32_t kInstanceTag = 0x496E7374u;  // "Inst"
  struct Instance {
    uint32_t tag;
    Handler handler;
    void* data;  // the variable; for a constant string the string itself
    unsigned int size;
    const char* description;
    bool readOnly;  // reported, not enforced
  };

  static const char* sExposed;
  static const char* sExposedIterator;
  static const char* sExposedChildren;
  static const char* sExposedDescription;
  static const char* sExposedReadOnly;
  static const char* sExposedType;
  static const char* sExposedSeparator;

  // The "Exposed" table with its store, the globals True and False and the
  // iterators' metatable; the stack is left as it was.
  static void CreateExpose(lua_State* L, const char* description);
  // On the console's state; exposing a name again replaces its instance.
  static int Expose(const char* name, void* data, unsigned int size, Handler handler, const char* description,
                    bool readOnly);

  // Point an instance at a member variable with its basic handler; a non-zero
  // index also assigns the stack value there.
  static void Member(lua_State* L, Instance* instance, bool* value, unsigned int size, int index);
  static void Member(lua_State* L, Instance* instance, int* value, unsigned int size, int index);
  static void Member(lua_State* L, Instance* instance, unsigned int* value, unsigned int size, int index);
  static void Member(lua_State* L, Instance* instance, float* value, unsigned int size, int index);
  static void Member(lua_State* L, Instance* instance, double* value, unsigned int size, int index);
  static void Member(lua_State* L, Instance* instance, unsigned char* value, unsigned int size, int index);
  static void Member(lua_State* L, Instance* instance, const char* value, unsigned int size, int index);
  static void Member(lua_State* L, Instance* instance, char* value, unsigned int size, int index);

  static const char* ToString(lua_State* L, int index);
  static int StringCompare(const char* a, const char* b);
  static Instance* FromUpValue(lua_State* L, int n);
  static void* NewUserData(lua_State* L, size_t size);
  static void PushBoolean(lua_State* L, bool value);
  static void PushString(lua_State* L, const char* text);
  static void PushMember(lua_State* L, void* pointer);
  static bool CheckCallStack(lua_State* L, int n);
  // Replaces an instance at index by its plain value.
  static void ToValue(lua_State* L, int index);
  static bool IsValue(lua_State* L, int index);

  struct Iterator {
    static Instance* ToInstance(lua_State* L, int index);
    static void Register(lua_State* L);
    static int Create(lua_State* L);
    static int Set(lua_State* L);
    static int Index(lua_State* L);
    static int NewIndex(lua_State* L);
    static int Call(lua_State* L);
    static int BinaryAdd(lua_State* L);
    static int BinarySubtract(lua_State* L);
    static int BinaryMultiply(lua_State* L);
    static int BinaryDivide(lua_State* L);
    static int BinaryPower(lua_State* L);
    static int BinaryConcatonate(lua_State* L);
    static int BinaryEqual(lua_State* L);
    static int BinaryLessThan(lua_State* L);
    static int BinaryLessThanEqual(lua_State* L);
    static int UnaryNegate(lua_State* L);
    static int UnaryToString(lua_State* L);
  };

  struct BasicType {
    static void Boolean(lua_State* L, Instance* instance, Operation op, int a, int b);
    static void NumberInt(lua_State* L, Instance* instance, Operation op, int a, int b);
    static void NumberUnsigned(lua_State* L, Instance* instance, Operation op, int a, int b);
    static void NumberFloat(lua_State* L, Instance* instance, Operation op, int a, int b);
    static void NumberDouble(lua_State* L, Instance* instance, Operation op, int a, int b);
    static void NumberByte(lua_State* L, Instance* instance, Operation op, int a, int b);
    static void ConstString(lua_State* L, Instance* instance, Operation op, int a, int b);
    static void String(lua_State* L, Instance* instance, Operation op, int a, int b);
  };
};

}  // namespace Vorn::Exhibra
