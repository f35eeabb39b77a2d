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
  // A last release frees a function at once, and any value when the deferred
  // list is full: then the count only drops to 0, as for a value just made, and
  // the caller's own reference (or the collector) decides.
  const bool freedAtOnce = !value->GetAllowDelayedDeletion() ||
                           (!value->IsReleaseAtEnd() && (gpValuesToRelease == nullptr || !gpValuesToRelease->HasRoom()));
  if (value->GetRefCount() == 1 && !value->IsSticky() && freedAtOnce) {
    value->DecrementVizoValue();
    return;
  }
  value->Release();
}
