// Minimal form of the byte-code interpreter: only the state the value model reads
// (the value stack that carries native-method arguments, the context and
// call-target stacks of `this` and `super`, the running script function) and the
// native callbacks the value start-up wraps. The interpreter replaces this file
// whole when it lands.
#pragma once

#include "ui/player/VizoValue.h"

class VizoActionInterpreter {
 public:
  static constexpr int kStackCapacity = 256;

  // Adds a reference; false (nothing pushed) when the stack is full.
  bool stackPush(VizoValue* value);
  // Pops and releases the top.
  void stackPop();
  // The entry depth entries below the top (0 = the top), or null.
  VizoValue* stackPeek(int depth) const;
  int GetStackCount() const { return mStackCount; }
  // Calls a native function with argumentCount arguments on the stack and leaves
  // the result in their place (with a reference). Script functions are not run here.
  VizoValue* callFunction(VizoValue* thisObject, VizoValue* function, int argumentCount);

  void PushContext(VizoValue* v);
  void PopContext();
  VizoValue* TopContext() const { return mContextCount > 0 ? mContext[mContextCount - 1] : nullptr; }
  void PushCallTarget(VizoValue* v);
  void PopCallTarget();
  VizoValue* TopCallTarget() const { return mCallTargetCount > 0 ? mCallTarget[mCallTargetCount - 1] : nullptr; }
  int GetCallTargetCount() const { return mCallTargetCount; }

  // The four words the value start-up clears.
  void ClearState();
  // Releases whatever the value stack still holds.
  void Reset();

  VizoValue* mpRunningFunction = nullptr;  // the script function whose code runs
  bool mbShuttingDown = false;

 private:
  VizoValue* mStack[kStackCapacity] = {};
  int mStackCount = 0;
  VizoValue* mContext[kStackCapacity] = {};
  int mContextCount = 0;
  VizoValue* mCallTarget[kStackCapacity] = {};
  int mCallTargetCount = 0;
};

extern VizoActionInterpreter gVizoActionInterpreter;

// Global functions the start-up wraps into native function values (isNaN, escape,
// unescape, Boolean and the property-flags function live in VizoGlobalFunctions).
VizoValue* cbCallMethod_setInterval(VizoValue* self, int argc);
VizoValue* cbCallMethod_clearInterval(VizoValue* self, int argc);
VizoValue* cbCallMethod_isNaN(VizoValue* self, int argc);
VizoValue* cbCallMethod_unescape(VizoValue* self, int argc);
VizoValue* cbCallMethod_escape(VizoValue* self, int argc);
VizoValue* cbCallMethod_boolean(VizoValue* self, int argc);
VizoValue* cbCallMethod_ASSetPropFlags(VizoValue* self, int argc);
