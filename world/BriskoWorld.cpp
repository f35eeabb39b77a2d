// Minimal form, to be replaced when the world subsystem lands.
#include "world/BriskoWorld.h"

int BriskoWorld::CheckForNewGateUnlocks() {
  ++mGateChecks;
  return mGateUnlockResult;
}
