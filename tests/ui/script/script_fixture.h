// Calls the script classes' members the way the interpreter does: a member
// lookup on the object (then its own table), the arguments on the value stack.
#pragma once

#include <string>
#include <vector>

#include "tests/ui/player/player_fixture.h"
#include "ui/player/VizoArray.h"
#include "ui/player/VizoGlobals.h"
#include "ui/player/VizoNumber.h"
#include "ui/player/VizoString.h"

class ScriptTest : public PlayerTest {
 protected:
  static VizoValue* I(int n) { return VizoInteger::Create(n); }
  static VizoValue* F(float f) { return VizoFloat::Create(f); }
  static VizoValue* S(const char* t) { return VizoString::Create(t); }
  static VizoValue* U() { return gpUndefinedValue; }

  // What a member read gives: the object's own answer, else its member table.
  static VizoValue* Get(VizoValue* object, const char* name) {
    const VornStringC n(name);
    VizoValue* v = object->objectMemberLookup(object, &n);
    if (v == nullptr && object->ContainsNativeHashVirtual()) v = object->GetNativeHashVirtual()->Lookup(&n);
    return v;
  }
  // A member store as the interpreter does it: the object first, then its table.
  static void Put(VizoValue* object, const char* name, VizoValue* value) {
    const VornStringC n(name);
    if (object->objectMemberSet(object, &n, value) == 0 && object->ContainsNativeHashVirtual()) {
      object->GetNativeHashVirtual()->Set(&n, value);
    }
  }
  static VizoValue* Invoke(VizoValue* object, const char* method, std::initializer_list<VizoValue*> args) {
    VizoValue* f = Get(object, method);
    EXPECT_NE(f, nullptr) << method;
    return f != nullptr ? Call(object, f, args) : gpUndefinedValue;
  }
  // Text form, "undefined" for the undefined value and "<none>" for no member.
  static std::string Show(const VizoValue* v) {
    if (v == nullptr) return "<none>";
    if (!v->IsDefined()) return "undefined";
    VornStringC s;
    v->toString(s);
    return s.c_str();
  }
  static VizoArray* Array(std::initializer_list<VizoValue*> values) {
    VizoArray* a = VizoArray::Create();
    for (VizoValue* v : values) a->set(a->GetCount(), v);
    return a;
  }
  // Pushes the arguments of a constructor (the first ends on top), builds, pops.
  template <typename Make> static auto Construct(Make make, std::initializer_list<VizoValue*> args) {
    for (auto it = args.end(); it != args.begin();) gVizoActionInterpreter.stackPush(*--it);
    auto* made = make(static_cast<int>(args.size()));
    for (size_t i = 0; i < args.size(); ++i) gVizoActionInterpreter.stackPop();
    return made;
  }
};
