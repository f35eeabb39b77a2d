#include "ui/player/VizoActionInterpreter.h"

#include "ui/player/VizoGlobals.h"

VizoActionInterpreter gVizoActionInterpreter;

bool VizoActionInterpreter::stackPush(VizoValue* value) {
  if (value == nullptr || mStackCount >= kStackCapacity) return false;
  value->AddRef();
  mStack[mStackCount++] = value;
  return true;
}

void VizoActionInterpreter::stackPop() {
  if (mStackCount == 0) return;
  VizoValue* v = mStack[--mStackCount];
  mStack[mStackCount] = nullptr;
  v->Release();
}

VizoValue* VizoActionInterpreter::stackPeek(int depth) const {
  return (depth >= 0 && depth < mStackCount) ? mStack[mStackCount - 1 - depth] : nullptr;
}

VizoValue* VizoActionInterpreter::callFunction(VizoValue* thisObject, VizoValue* function, int argumentCount) {
  if (argumentCount < 0) argumentCount = 0;
  if (argumentCount > mStackCount) argumentCount = mStackCount;
  VizoValue* result = gpUndefinedValue;
  if (function != nullptr && function->GetKind() == VizoValue::kNativeFunction && function->IsDefined()) {
    VizoValue* r = static_cast<VizoNativeFunction*>(function)->GetEntry()(thisObject, argumentCount);
    if (r != nullptr) result = r;
  }
  // The result is held across the pops, which may free the arguments.
  result->AddRef();
  for (int i = 0; i < argumentCount; ++i) stackPop();
  stackPush(result);
  result->Release();
  return result;
}

void VizoActionInterpreter::PushContext(VizoValue* v) {
  if (mContextCount < kStackCapacity) mContext[mContextCount++] = v;
}
void VizoActionInterpreter::PopContext() {
  if (mContextCount > 0) mContext[--mContextCount] = nullptr;
}
void VizoActionInterpreter::PushCallTarget(VizoValue* v) {
  if (mCallTargetCount < kStackCapacity) mCallTarget[mCallTargetCount++] = v;
}
void VizoActionInterpreter::PopCallTarget() {
  if (mCallTargetCount > 0) mCallTarget[--mCallTargetCount] = nullptr;
}

void VizoActionInterpreter::ClearState() {
  mContextCount = 0;
  mCallTargetCount = 0;
  mpRunningFunction = nullptr;
  mbShuttingDown = false;
}

void VizoActionInterpreter::Reset() {
  while (mStackCount > 0) stackPop();
  ClearState();
}

// The interval timers belong to the stage runtime; until it lands they answer undefined.
VizoValue* cbCallMethod_setInterval(VizoValue*, int) { return gpUndefinedValue; }
VizoValue* cbCallMethod_clearInterval(VizoValue*, int) { return gpUndefinedValue; }
