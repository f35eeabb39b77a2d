#include "audio/engine/sndcritical.h"

#include "audio/engine/tivs.h"
#include "sdk/os/os.h"

namespace Snd {
namespace {

OSMutex& EngineMutex() {
  static OSMutex mutex;
  static const bool inited = (OSInitMutex(&mutex), true);
  (void)inited;
  return mutex;
}

struct Critical {
  void (*lock)() = DefaultMutexLockFn;
  void (*unlock)() = DefaultMutexUnlockFn;
  int depth = 0;  // bookkeeping only; the lock itself allows re-entry
};

Critical& C() {
  static Critical critical;
  return critical;
}

}  // namespace

void DefaultMutexLockFn() { OSLockMutex(&EngineMutex()); }
void DefaultMutexUnlockFn() { OSUnlockMutex(&EngineMutex()); }
void TivsMutexLock() { Tivs::System::Lock(); }
void TivsMutexUnlock() { Tivs::System::Unlock(); }

void SNDSYS_entercritical() {
  C().lock();
  ++C().depth;
}

void SNDSYS_leavecritical() {
  --C().depth;
  C().unlock();
}

int SNDSYS_criticaldepth() { return C().depth; }

void System::VectorToTivsMutex() {
  Critical& c = C();
  if (c.lock == TivsMutexLock) return;
  c.lock = TivsMutexLock;
  c.unlock = TivsMutexUnlock;
}

}  // namespace Snd
