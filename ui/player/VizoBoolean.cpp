/*
 * Creates and destroys the pair of shared booleans; Initialize has to run before Get, which
 * otherwise hands out null.
 */
#include "ui/player/VizoBoolean.h"

#include <initializer_list>

VizoBoolean* VizoBoolean::spBooleanFalse = nullptr;
VizoBoolean* VizoBoolean::spBooleanTrue = nullptr;

VizoBoolean::VizoBoolean(bool value) : VizoValueNoGC(kBoolean), mValue(value ? 1 : 0) {
  setIsDefined(true);
  // The count is pinned at its maximum and the value marked as uncounted.
  setRefCount(kMaxRefCount);
  MarkUncounted();
}

bool VizoBoolean::Initialize() {
  // Just the missing one is made, so repeated calls are harmless.
  if (spBooleanFalse == nullptr || spBooleanTrue == nullptr) {
    if (spBooleanFalse == nullptr) spBooleanFalse = new VizoBoolean(false);
    if (spBooleanTrue == nullptr) spBooleanTrue = new VizoBoolean(true);
  }
  return spBooleanFalse != nullptr && spBooleanTrue != nullptr;
}

void VizoBoolean::Shutdown() {
  for (VizoBoolean** b : {&spBooleanFalse, &spBooleanTrue}) {
    // Release does nothing here, so deletion has to be forced.
    if (*b != nullptr) (*b)->ForceDelete();
    *b = nullptr;
  }
}
