#include "ui/player/VizoNativeArgs.h"

#include "ui/player/VizoActionInterpreter.h"
#include "ui/player/VizoGlobals.h"

VizoValue* VizoNativeArg(int index, int argumentCount) {
  if (index < 0 || index >= argumentCount) return nullptr;
  VizoValue* v = gVizoActionInterpreter.stackPeek(index);
  return v != nullptr ? v : gpUndefinedValue;
}

void VizoReleaseToCaller(VizoValue* value) {
  if (value == nullptr) return;
  if (value->GetRefCount() > 1 || value->IsSticky() || value->IsReleaseAtEnd()) {
    value->Release();
    return;
  }
  // With the list full the reference is kept: a value freed under the caller
  // would be worse than one the collector or shut-down frees later.
  if (gpValuesToRelease == nullptr || !gpValuesToRelease->HasRoom()) return;
  value->DecrementVizoValue();
  value->SetReleaseAtEnd();
  gpValuesToRelease->PushValue(value);
}
