// The sound engine's critical section. Its lock starts as the engine's own
// re-entrant mutex and may be pointed at the sound-class registry's, so that a
// registry call and an engine call never interleave.
#pragma once

namespace Snd {

void SNDSYS_entercritical();
void SNDSYS_leavecritical();
// How deep the current holder has nested.
int SNDSYS_criticaldepth();

// Holds the critical section for a scope (it nests).
struct SndCriticalScope {
  SndCriticalScope() { SNDSYS_entercritical(); }
  ~SndCriticalScope() { SNDSYS_leavecritical(); }
  SndCriticalScope(const SndCriticalScope&) = delete;
  SndCriticalScope& operator=(const SndCriticalScope&) = delete;
};

// The section's lock and unlock: the platform's engine mutex (SNDI_mutexlock),
// or the registry's once vectored. The audio thread takes them directly.
extern void (*gMutexLockFn)();
extern void (*gMutexUnlockFn)();
void TivsMutexLock();
void TivsMutexUnlock();

namespace System {
// Shares the registry's mutex from now on; done once.
void VectorToTivsMutex();
}  // namespace System

}  // namespace Snd
