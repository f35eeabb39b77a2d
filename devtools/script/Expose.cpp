/*
 * Lets Lua scripts read and change program variables through the global table "Exposed". Expose
 * keeps one tagged userdata per name in a store table, which CreateExpose has to build first; a
 * script that reads a name gets a copy of that instance, while an assignment to the name goes to
 * the stored one. Metamethods of the copy turn each use into an Operation and hand it through
 * Dispatch to the instance's handler, with stack indexes for the operands. The handler works on
 * the variable behind the data pointer and pushes its results, and how many it pushes decides what
 * the script sees.
 */
#include "devtools/script/Expose.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "devtools/script/Console.h"

namespace Vorn::Exhibra {

const char* Reflection::sExposed = "Exposed";
const char* Reflection::sExposedIterator = "ExposedIterator";
const char* Reflection::sExposedChildren = "ExposedChildren";
const char* Reflection::sExposedDescription = "ExposedDescription";
const char* Reflection::sExposedReadOnly = "ExposedReadOnly";
const char* Reflection::sExposedType = "ExposedType";
const char* Reflection::sExposedSeparator = ", ";

namespace {

using Instance = Reflection::Instance;
using Operation = Reflection::Operation;

// A script's number as a whole number: toward zero, NaN as 0 and the ends
// held, so no value is out of range of the conversion.
int64_t Truncate(double d) {
  if (std::isnan(d)) return 0;
  // The limit lies a little under 2^63 (about 9.223e18), so whatever passes both tests fits an
  // int64_t: 1e30 is held at INT64_MAX, while -2.9 reaches the cast and becomes -2.
  if (d >= 9.2e18) return INT64_MAX;
  if (d <= -9.2e18) return INT64_MIN;
  return static_cast<int64_t>(d);
}

// Converting a double beyond the float range is undefined, so the ends are held just inside it; an
// infinity becomes plus or minus 3.4e38. NaN fails both comparisons and stays NaN.
float ToFloat(double d) {
  if (d > 3.4e38) return 3.4e38f;
  if (d < -3.4e38) return -3.4e38f;
  return static_cast<float>(d);
}

// Index 0 stands for "no operand" and matches nothing. The type is tested first because
// lua_tostring would turn a number key into a string in its stack slot.
bool IsKey(lua_State* L, int index, const char* key) {
  return index != 0 && lua_type(L, index) == LUA_TSTRING && std::strcmp(lua_tostring(L, index), key) == 0;
}

// The store of exposed variables: the raw field "Exposed" of the global table.
void PushStore(lua_State* L) {
  lua_getglobal(L, Reflection::sExposed);
  if (lua_istable(L, -1)) {
    // The raw read matters: the outer table's __index is Iterator::Create, and an ordinary read
    // could end up there instead of just reporting a missing store.
    lua_pushstring(L, Reflection::sExposed);
    lua_rawget(L, -2);
  } else {
    lua_pushnil(L);
  }
  // Takes the outer table out from under the result, so the caller finds exactly one new value on
  // top: the store or nil.
  lua_remove(L, -2);
}

// Leaves a new userdata on the stack with the iterators' metatable, which Iterator::Register must
// have put in the registry before. Only the record is duplicated; data and description still point
// at the program's own memory. A handler that repoints the instance it was given therefore changes
// the script's copy and not the stored one.
void PushInstanceCopy(lua_State* L, const Instance& record) {
  auto* copy = static_cast<Instance*>(lua_newuserdata(L, sizeof(Instance)));
  *copy = record;
  lua_getfield(L, LUA_REGISTRYINDEX, Reflection::sExposedIterator);
  lua_setmetatable(L, -2);
}

// Runs the handler and returns how many values it pushed, which the metamethods give to Lua as
// their result count. A missing instance, a missing handler or a stack that can't grow by 8 slots
// gives 0, so callers may pass ToInstance's result unchecked.
int Dispatch(lua_State* L, Instance* instance, Operation op, int a, int b) {
  if (instance == nullptr || instance->handler == nullptr) return 0;
  if (!lua_checkstack(L, 8)) return 0;
  const int top = lua_gettop(L);
  instance->handler(L, instance, op, a, b);
  const int pushed = lua_gettop(L) - top;
  return pushed > 0 ? pushed : 0;
}

// Lua calls a binary metamethod when either operand has it, so the instance may be at 1 or 2; with
// two instances the left one's handler runs. The indexes stay 1 and 2 either way, which lets the
// handler keep the operand order.
int Binary(lua_State* L, Operation op) {
  Instance* instance = Reflection::Iterator::ToInstance(L, 1);
  if (instance == nullptr) instance = Reflection::Iterator::ToInstance(L, 2);
  return Dispatch(L, instance, op, 1, 2);
}

// The shared rule of the number handlers: read and write the variable as a
// double, the other operand by the language's number conversion.
struct NumberAccess {
  double (*read)(const Instance*);
  void (*write)(Instance*, double);
};

// One body serves all number types, with the access pair as the only part that knows the
// variable's real type. An operation without a case pushes nothing, which Dispatch reports as 0
// results.
void NumberHandler(lua_State* L, Instance* self, Operation op, int a, int b, const NumberAccess& access) {
  // The read comes before the switch, so data must point at a live variable even when the
  // operation is an assignment.
  const double value = access.read(self);
  switch (op) {
    case Reflection::OP_MEMBER:
      // Each number type answers "Double" here, an int or a byte too, as values cross to the
      // script as doubles. Any other member name gives the value.
      if (IsKey(L, a, Reflection::sExposedType)) {
        lua_pushstring(L, "Double");
        return;
      }
      lua_pushnumber(L, value);
      return;
    case Reflection::OP_VALUE: lua_pushnumber(L, value); return;
    case Reflection::OP_ASSIGN: access.write(self, lua_tonumber(L, b)); return;
    case Reflection::OP_NEGATE: lua_pushnumber(L, -value); return;
    case Reflection::OP_TOSTRING: {
      // "%f" writes the largest double with 309 digits before the point and 6 after it, 317
      // characters with sign and point, so 512 is enough.
      char text[512];
      std::snprintf(text, sizeof text, "%f", value);
      lua_pushstring(L, text);
      return;
    }
    case Reflection::OP_ADD: case Reflection::OP_SUBTRACT: case Reflection::OP_MULTIPLY:
    case Reflection::OP_DIVIDE: case Reflection::OP_EQUAL: case Reflection::OP_LESSTHAN:
    case Reflection::OP_LESSTHANEQUAL: {
      // The handler isn't told which side it is on, so it looks whether the left operand is an
      // instance. For 2 - x with x at 5, index 1 holds a plain number: left becomes 2, right
      // becomes 5 and the result is -3.
      const bool selfLeft = Reflection::IsValue(L, a);
      const double left = selfLeft ? value : lua_tonumber(L, a);
      const double right = selfLeft ? lua_tonumber(L, b) : value;
      switch (op) {
        case Reflection::OP_ADD: lua_pushnumber(L, left + right); return;
        case Reflection::OP_SUBTRACT: lua_pushnumber(L, left - right); return;
        case Reflection::OP_MULTIPLY: lua_pushnumber(L, left * right); return;
        case Reflection::OP_DIVIDE: lua_pushnumber(L, left / right); return;
        case Reflection::OP_EQUAL: lua_pushboolean(L, left == right); return;
        case Reflection::OP_LESSTHAN: lua_pushboolean(L, left < right); return;
        default: lua_pushboolean(L, left <= right); return;
      }
    }
    default: return;
  }
}

// The narrowing writes go through Truncate first, because casting a double straight to an integer
// type it doesn't fit is undefined. After that the unsigned types wrap: 300 written to a byte
// leaves 44, and -1 written to a 32-bit unsigned leaves 4294967295.
const NumberAccess kInt{[](const Instance* i) { return static_cast<double>(*static_cast<const int*>(i->data)); },
                        [](Instance* i, double d) { *static_cast<int*>(i->data) = static_cast<int>(Truncate(d)); }};
const NumberAccess kUnsigned{
    [](const Instance* i) { return static_cast<double>(*static_cast<const unsigned int*>(i->data)); },
    [](Instance* i, double d) { *static_cast<unsigned int*>(i->data) = static_cast<unsigned int>(Truncate(d)); }};
const NumberAccess kFloat{[](const Instance* i) { return static_cast<double>(*static_cast<const float*>(i->data)); },
                          [](Instance* i, double d) { *static_cast<float*>(i->data) = ToFloat(d); }};
const NumberAccess kDouble{[](const Instance* i) { return *static_cast<const double*>(i->data); },
                           [](Instance* i, double d) { *static_cast<double*>(i->data) = d; }};
const NumberAccess kByte{
    [](const Instance* i) { return static_cast<double>(*static_cast<const unsigned char*>(i->data)); },
    [](Instance* i, double d) { *static_cast<unsigned char*>(i->data) = static_cast<unsigned char>(Truncate(d)); }};

// The other operand's text; a value without one (a boolean, an instance)
// counts as the empty text.
const char* OperandText(lua_State* L, int index) {
  // lua_isstring also accepts numbers, and lua_tostring then converts them in their stack slot, so
  // a number operand takes part as its text.
  const char* text = lua_isstring(L, index) ? lua_tostring(L, index) : nullptr;
  return text != nullptr ? text : "";
}

void StringHandler(lua_State* L, Instance* self, Operation op, int a, int b, const char* value) {
  switch (op) {
    case Reflection::OP_MEMBER:
      lua_pushstring(L, IsKey(L, a, Reflection::sExposedType) ? "String" : value);
      return;
    case Reflection::OP_VALUE: lua_pushstring(L, value); return;
    case Reflection::OP_CONCATENATE: case Reflection::OP_EQUAL: case Reflection::OP_LESSTHAN:
    case Reflection::OP_LESSTHANEQUAL: {
      // Same side test as for numbers: in "a" .. x with x holding "b", the left text comes from
      // the stack and the right from the variable, giving "ab".
      const bool selfLeft = Reflection::IsValue(L, a);
      const char* left = selfLeft ? value : OperandText(L, a);
      const char* right = selfLeft ? OperandText(L, b) : value;
      if (op == Reflection::OP_CONCATENATE) {
        lua_pushfstring(L, "%s%s", left, right);
        return;
      }
      // The three comparisons share one strcmp result, so order goes by byte values and upper case
      // sorts before lower case in ASCII.
      const int order = Reflection::StringCompare(left, right);
      lua_pushboolean(L, op == Reflection::OP_EQUAL ? order == 0 : op == Reflection::OP_LESSTHAN ? order < 0 : order <= 0);
      return;
    }
    default: (void)self; return;
  }
}

// The size counts the terminating zero, and longer text is cut to fit: "hello" into a buffer of 4
// leaves "hel".
void CopyText(char* buffer, unsigned int size, const char* text) {
  if (size == 0 || buffer == nullptr) return;
  std::snprintf(buffer, size, "%s", text);
}

}  // namespace

// --- set-up --------------------------------------------------------------------

void Reflection::CreateExpose(lua_State* L, const char* description) {
  const int top = lua_gettop(L);
  lua_newtable(L);  // the global "Exposed"
  lua_newtable(L);  // its store
  lua_pushstring(L, sExposedChildren);
  // The list of names starts as empty text rather than nil; Expose tests for that to decide
  // whether a separator is needed.
  lua_pushstring(L, "");
  lua_rawset(L, -3);
  lua_pushstring(L, sExposedDescription);
  lua_pushstring(L, description != nullptr ? description : "");
  lua_rawset(L, -3);
  // The store is on top of the outer table by now; the key is slipped under it because lua_rawset
  // wants the key below the value.
  lua_pushstring(L, sExposed);
  lua_insert(L, -2);
  lua_rawset(L, -3);
  // The outer table holds nothing but the store, so reads and writes of variable names miss it and
  // reach these two functions. A name set raw in the outer table would bypass them.
  lua_newtable(L);
  lua_pushcfunction(L, &Iterator::Create);
  lua_setfield(L, -2, "__index");
  lua_pushcfunction(L, &Iterator::Set);
  lua_setfield(L, -2, "__newindex");
  lua_setmetatable(L, -2);
  lua_setglobal(L, sExposed);
  // These are the same words Boolean gives for OP_TOSTRING, so that text is also a valid value in
  // a script.
  lua_pushboolean(L, 1);
  lua_setglobal(L, "True");
  lua_pushboolean(L, 0);
  lua_setglobal(L, "False");
  Iterator::Register(L);
  lua_settop(L, top);
}

// Builds the one metatable shared by stored instances and script copies. As __index and __newindex
// are functions here, each member access on a userdata runs C code.
void Reflection::Iterator::Register(lua_State* L) {
  static const luaL_Reg kMethods[] = {
      {"__call", &Call},           {"__newindex", &NewIndex},        {"__index", &Index},
      {"__add", &BinaryAdd},       {"__sub", &BinarySubtract},       {"__mul", &BinaryMultiply},
      {"__div", &BinaryDivide},    {"__pow", &BinaryPower},          {"__unm", &UnaryNegate},
      {"__concat", &BinaryConcatonate}, {"__tostring", &UnaryToString}, {"__eq", &BinaryEqual},
      {"__le", &BinaryLessThanEqual},   {"__lt", &BinaryLessThan},
  };
  lua_newtable(L);
  for (const luaL_Reg& m : kMethods) {
    lua_pushcfunction(L, m.func);
    lua_setfield(L, -2, m.name);
  }
  lua_setfield(L, LUA_REGISTRYINDEX, sExposedIterator);
}

// The name is copied into Lua, but the data and description pointers are kept as they are, so both
// must outlive the state's use of them. The return value is 0 in each case, also when there is no
// state, name or store and nothing was recorded.
int Reflection::Expose(const char* name, void* data, unsigned int size, Handler handler, const char* description,
                       bool readOnly) {
  lua_State* L = LuaState();
  if (L == nullptr || name == nullptr) return 0;
  const int top = lua_gettop(L);
  PushStore(L);
  if (lua_istable(L, -1)) {
    const int store = lua_gettop(L);
    const Instance record{kInstanceTag, handler, data, size, description, readOnly};
    PushInstanceCopy(L, record);
    lua_setfield(L, store, name);
    lua_pushstring(L, sExposedChildren);
    lua_rawget(L, store);
    // This pointer belongs to the old list string, which has to stay on the stack until the new
    // list is built. With "speed" in the list, exposing "name" gives "speed, name".
    const char* children = lua_tostring(L, -1);
    if (children == nullptr || children[0] == '\0')
      lua_pushstring(L, name);
    else
      lua_pushfstring(L, "%s%s%s", children, sExposedSeparator, name);
    lua_pushstring(L, sExposedChildren);
    lua_insert(L, -2);
    lua_rawset(L, store);
  }
  lua_settop(L, top);
  return 0;
}

// --- helpers -------------------------------------------------------------------

const char* Reflection::ToString(lua_State* L, int index) { return lua_tostring(L, index); }
int Reflection::StringCompare(const char* a, const char* b) { return std::strcmp(a, b); }
// Upvalues count from 1. The tag isn't checked here, unlike in ToInstance; a value that isn't a
// userdata gives null.
Reflection::Instance* Reflection::FromUpValue(lua_State* L, int n) {
  return static_cast<Instance*>(lua_touserdata(L, lua_upvalueindex(n)));
}
void* Reflection::NewUserData(lua_State* L, size_t size) { return lua_newuserdata(L, size); }
void Reflection::PushBoolean(lua_State* L, bool value) { lua_pushboolean(L, value ? 1 : 0); }
void Reflection::PushString(lua_State* L, const char* text) { lua_pushstring(L, text); }
// Pushes a light userdata: a bare pointer that Lua neither owns nor frees, and that ToInstance
// doesn't accept as an instance.
void Reflection::PushMember(lua_State* L, void* pointer) { lua_pushlightuserdata(L, pointer); }
bool Reflection::CheckCallStack(lua_State* L, int n) { return lua_checkstack(L, n) != 0; }

// Tells an instance from any other value. The size is checked before the tag is read, so a smaller
// userdata from elsewhere isn't read past its end.
Reflection::Instance* Reflection::Iterator::ToInstance(lua_State* L, int index) {
  if (index == 0 || lua_type(L, index) != LUA_TUSERDATA || lua_objlen(L, index) < sizeof(Instance)) return nullptr;
  auto* instance = static_cast<Instance*>(lua_touserdata(L, index));
  return instance->tag == kInstanceTag ? instance : nullptr;
}

bool Reflection::IsValue(lua_State* L, int index) { return Iterator::ToInstance(L, index) != nullptr; }

void Reflection::ToValue(lua_State* L, int index) {
  Instance* instance = Iterator::ToInstance(L, index);
  if (instance == nullptr || instance->handler == nullptr) return;
  // A negative index would shift with each push, so it is made absolute first: with 5 values on
  // the stack, -1 becomes 5.
  const int at = index > 0 ? index : lua_gettop(L) + index + 1;
  const int top = lua_gettop(L);
  instance->handler(L, instance, OP_VALUE, 0, at);
  // Only the first result is kept and moved into the instance's slot, leaving the stack height
  // unchanged. If the handler pushes nothing, the instance stays where it is.
  if (lua_gettop(L) > top) {
    lua_settop(L, top + 1);
    lua_replace(L, at);
  }
}

// --- members -------------------------------------------------------------------

void Reflection::Member(lua_State* L, Instance* instance, bool* value, unsigned int size, int index) {
  // Like the other overloads, this fills in data, size and handler only; tag, description and
  // readOnly stay as the caller had them.
  instance->data = value, instance->size = size, instance->handler = &BasicType::Boolean;
  if (index != 0 && lua_isboolean(L, index)) *value = lua_toboolean(L, index) != 0;
}
void Reflection::Member(lua_State* L, Instance* instance, int* value, unsigned int size, int index) {
  instance->data = value, instance->size = size, instance->handler = &BasicType::NumberInt;
  // The data pointer has to be set before this, since the write goes through the instance. A
  // string such as "5" isn't a LUA_TNUMBER and leaves the variable alone.
  if (index != 0 && lua_type(L, index) == LUA_TNUMBER) kInt.write(instance, lua_tonumber(L, index));
}
void Reflection::Member(lua_State* L, Instance* instance, unsigned int* value, unsigned int size, int index) {
  instance->data = value, instance->size = size, instance->handler = &BasicType::NumberUnsigned;
  if (index != 0 && lua_type(L, index) == LUA_TNUMBER) kUnsigned.write(instance, lua_tonumber(L, index));
}
void Reflection::Member(lua_State* L, Instance* instance, float* value, unsigned int size, int index) {
  instance->data = value, instance->size = size, instance->handler = &BasicType::NumberFloat;
  if (index != 0 && lua_type(L, index) == LUA_TNUMBER) kFloat.write(instance, lua_tonumber(L, index));
}
void Reflection::Member(lua_State* L, Instance* instance, double* value, unsigned int size, int index) {
  instance->data = value, instance->size = size, instance->handler = &BasicType::NumberDouble;
  if (index != 0 && lua_type(L, index) == LUA_TNUMBER) kDouble.write(instance, lua_tonumber(L, index));
}
void Reflection::Member(lua_State* L, Instance* instance, unsigned char* value, unsigned int size, int index) {
  instance->data = value, instance->size = size, instance->handler = &BasicType::NumberByte;
  if (index != 0 && lua_isstring(L, index)) kByte.write(instance, lua_tonumber(L, index));
}
void Reflection::Member(lua_State*, Instance* instance, const char* value, unsigned int size, int) {
  // The const is cast away only to fit the shared field; ConstString returns on OP_ASSIGN and
  // never writes through it.
  instance->data = const_cast<char*>(value), instance->size = size, instance->handler = &BasicType::ConstString;
}
void Reflection::Member(lua_State* L, Instance* instance, char* value, unsigned int size, int index) {
  instance->data = value, instance->size = size, instance->handler = &BasicType::String;
  if (index != 0 && lua_type(L, index) == LUA_TSTRING) CopyText(value, size, lua_tostring(L, index));
}

// --- metamethods ---------------------------------------------------------------

int Reflection::Iterator::Create(lua_State* L) {
  // Runs as __index of the global table, with the table at 1 and the name at 2. Raw reads keep it
  // from calling itself.
  lua_pushstring(L, sExposed);
  lua_rawget(L, 1);
  if (!lua_istable(L, -1)) {
    lua_pushnil(L);
    return 1;
  }
  lua_pushvalue(L, 2);
  lua_rawget(L, -2);
  // An instance is answered with a fresh copy on top. Other entries, such as the list of names, go
  // back as they are, and an unknown name gives nil.
  if (const Instance* found = ToInstance(L, -1)) PushInstanceCopy(L, *found);
  return 1;
}

int Reflection::Iterator::Set(lua_State* L) {
  // Fixes table, name and value at 1, 2 and 3, the indexes the handler is given below.
  lua_settop(L, 3);
  lua_pushstring(L, sExposed);
  lua_rawget(L, 1);
  if (!lua_istable(L, -1)) return 0;
  lua_pushvalue(L, 2);
  lua_rawget(L, -2);
  // The stored instance itself is used here, with no copy. A name that was never exposed, or an
  // entry that is plain text, yields null and the assignment has no effect, so scripts can't add
  // names this way.
  Instance* instance = ToInstance(L, -1);
  if (instance != nullptr && instance->handler != nullptr) instance->handler(L, instance, OP_ASSIGN, 2, 3);
  return 0;
}

int Reflection::Iterator::Index(lua_State* L) {
  lua_settop(L, 2);
  Instance* instance = ToInstance(L, 1);
  if (instance == nullptr) return 0;
  if (IsKey(L, 2, sExposedChildren)) {
    // The handler pushes each name followed by a separator. The last separator is popped and the
    // rest joined: "a", ", ", "b", ", " is 4 values, of which 3 become "a, b". With nothing
    // pushed, lua_concat of 0 values leaves an empty string.
    const int pushed = Dispatch(L, instance, OP_CHILDREN, 2, 0);
    if (pushed > 0) lua_pop(L, 1);
    lua_concat(L, pushed > 0 ? pushed - 1 : 0);
    return 1;
  }
  if (IsKey(L, 2, sExposedDescription)) {
    lua_pushstring(L, instance->description != nullptr ? instance->description : "");
    return 1;
  }
  if (IsKey(L, 2, sExposedReadOnly)) {
    lua_pushboolean(L, instance->readOnly ? 1 : 0);
    return 1;
  }
  // Remaining keys, the type name among them, are the handler's to answer; settop keeps just its
  // first result, in slot 3.
  const int pushed = Dispatch(L, instance, OP_MEMBER, 2, 0);
  if (pushed > 0) {
    lua_settop(L, 3);
    return 1;
  }
  // A handler may push nothing and instead repoint the instance, for example with Member.
  // Returning the same userdata then lets the script go on from the member.
  lua_pushvalue(L, 1);
  return 1;
}

// The key goes along at index 2, but the basic handlers look only at the value at 3, so assigning
// to any member name of such a variable writes the variable itself.
int Reflection::Iterator::NewIndex(lua_State* L) {
  lua_settop(L, 3);
  Dispatch(L, ToInstance(L, 1), OP_ASSIGN, 2, 3);
  return 0;
}

int Reflection::Iterator::Call(lua_State* L) {
  Instance* instance = ToInstance(L, 1);
  if (instance == nullptr) return 0;
  // Moves the instance from the bottom to the top so that the arguments start at 1, and keeps it
  // on the stack while the handler runs. For x(5, 6) the stack becomes 5, 6, x, and the handler
  // gets a = 2, the argument count.
  lua_pushvalue(L, 1);
  lua_remove(L, 1);
  const int iterator = lua_gettop(L);
  Instance* moved = ToInstance(L, iterator);
  return Dispatch(L, moved, OP_CALL, iterator - 1, 0);
}

int Reflection::Iterator::BinaryAdd(lua_State* L) { return Binary(L, OP_ADD); }
int Reflection::Iterator::BinarySubtract(lua_State* L) { return Binary(L, OP_SUBTRACT); }
int Reflection::Iterator::BinaryMultiply(lua_State* L) { return Binary(L, OP_MULTIPLY); }
int Reflection::Iterator::BinaryDivide(lua_State* L) { return Binary(L, OP_DIVIDE); }
int Reflection::Iterator::BinaryPower(lua_State* L) { return Binary(L, OP_POWER); }
int Reflection::Iterator::BinaryConcatonate(lua_State* L) { return Binary(L, OP_CONCATENATE); }
int Reflection::Iterator::BinaryEqual(lua_State* L) { return Binary(L, OP_EQUAL); }
int Reflection::Iterator::BinaryLessThan(lua_State* L) { return Binary(L, OP_LESSTHAN); }
int Reflection::Iterator::BinaryLessThanEqual(lua_State* L) { return Binary(L, OP_LESSTHANEQUAL); }
int Reflection::Iterator::UnaryNegate(lua_State* L) { return Dispatch(L, ToInstance(L, 1), OP_NEGATE, 1, 0); }
int Reflection::Iterator::UnaryToString(lua_State* L) { return Dispatch(L, ToInstance(L, 1), OP_TOSTRING, 1, 0); }

// --- basic handlers ------------------------------------------------------------

void Reflection::BasicType::Boolean(lua_State* L, Instance* self, Operation op, int a, int b) {
  // The reference is bound before the switch, so data must point at a live bool for every
  // operation.
  bool& value = *static_cast<bool*>(self->data);
  switch (op) {
    case OP_MEMBER:
      if (IsKey(L, a, sExposedType)) {
        lua_pushstring(L, "Boolean");
        return;
      }
      lua_pushboolean(L, value ? 1 : 0);
      return;
    case OP_VALUE: lua_pushboolean(L, value ? 1 : 0); return;
    // Lua's truth rule applies: only nil and false store false, so assigning 0 stores true. Member
    // is stricter and takes real booleans only.
    case OP_ASSIGN: value = lua_toboolean(L, b) != 0; return;
    case OP_NEGATE: lua_pushboolean(L, value ? 0 : 1); return;
    case OP_TOSTRING: lua_pushstring(L, value ? "True" : "False"); return;
    case OP_EQUAL: case OP_LESSTHAN: case OP_LESSTHANEQUAL: {
      const bool selfLeft = IsValue(L, a);
      const bool left = selfLeft ? value : lua_toboolean(L, a) != 0;
      const bool right = selfLeft ? lua_toboolean(L, b) != 0 : value;
      // False sorts before true: less-than holds only for false against true, and less-or-equal
      // fails only for true against false.
      lua_pushboolean(L, op == OP_EQUAL ? left == right : op == OP_LESSTHAN ? (!left && right) : (!left || right));
      return;
    }
    default: return;
  }
}

void Reflection::BasicType::NumberInt(lua_State* L, Instance* self, Operation op, int a, int b) {
  NumberHandler(L, self, op, a, b, kInt);
}
void Reflection::BasicType::NumberUnsigned(lua_State* L, Instance* self, Operation op, int a, int b) {
  NumberHandler(L, self, op, a, b, kUnsigned);
}
void Reflection::BasicType::NumberFloat(lua_State* L, Instance* self, Operation op, int a, int b) {
  NumberHandler(L, self, op, a, b, kFloat);
}
void Reflection::BasicType::NumberDouble(lua_State* L, Instance* self, Operation op, int a, int b) {
  NumberHandler(L, self, op, a, b, kDouble);
}
void Reflection::BasicType::NumberByte(lua_State* L, Instance* self, Operation op, int a, int b) {
  NumberHandler(L, self, op, a, b, kByte);
}

void Reflection::BasicType::ConstString(lua_State* L, Instance* self, Operation op, int a, int b) {
  const char* value = self->data != nullptr ? static_cast<const char*>(self->data) : "";
  if (op == OP_ASSIGN) return;
  StringHandler(L, self, op, a, b, value);
}

// Assignment is handled here because it needs the buffer's size, which StringHandler isn't given.
// Numbers are accepted as text, other types leave the buffer unchanged, and a null or zero-sized
// buffer reads as empty text.
void Reflection::BasicType::String(lua_State* L, Instance* self, Operation op, int a, int b) {
  char* buffer = static_cast<char*>(self->data);
  if (op == OP_ASSIGN) {
    if (lua_isstring(L, b)) CopyText(buffer, self->size, lua_tostring(L, b));
    return;
  }
  StringHandler(L, self, op, a, b, buffer != nullptr && self->size > 0 ? buffer : "");
}

}  // namespace Vorn::Exhibra
