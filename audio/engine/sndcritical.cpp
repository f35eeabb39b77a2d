/*
 * Guards the engine with a lock reached through two replaceable function pointers, and counts the
 * nesting.
 */
#include "audio/engine/sndcritical.h"

#include "audio/engine/snddriver.h"
#include "audio/engine/tivs.h"

namespace Snd {

void (*gMutexLockFn)() = SNDI_mutexlock;
void (*gMutexUnlockFn)() = SNDI_mutexunlock;

namespace {

// Bookkeeping only, written under the lock; the lock itself allows re-entry.
int& Depth() {
  static int depth = 0;
  return depth;
}

}  // namespace

void TivsMutexLock() { Tivs::System::Lock(); }
void TivsMutexUnlock() { Tivs::System::Unlock(); }

void SNDSYS_entercritical() {
  gMutexLockFn();
  ++Depth();
}

void SNDSYS_leavecritical() {
  --Depth();
  gMutexUnlockFn();
}

int SNDSYS_criticaldepth() { return Depth(); }

void System::VectorToTivsMutex() {
  if (gMutexLockFn == TivsMutexLock) return;
  // Must happen while nobody is inside the section, or it would be entered with one mutex and left
  // with the other.
  gMutexLockFn = TivsMutexLock;
  gMutexUnlockFn = TivsMutexUnlock;
}

}  // namespace Snd
