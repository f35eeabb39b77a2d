// Interrupt masking as one process-wide lock. The console keeps one "enabled"
// flag per processor, not a count: disabling twice and restoring the first call's
// level once enables again. Here the flag is per thread and disabling takes the
// lock, so masking on any thread excludes every interrupt-level callback, which all
// run holding it.
#include <atomic>
#include <mutex>

#include "sdk/os/internal.h"

namespace {

std::mutex& Lock() {
  static std::mutex* m = new std::mutex;
  return *m;
}

std::atomic<int> gWaiters{0};
thread_local bool tHeld = false;

void Take() {
  gWaiters.fetch_add(1);
  Lock().lock();
  gWaiters.fetch_sub(1);
  tHeld = true;
}

void Give() {
  tHeld = false;
  Lock().unlock();
}

}  // namespace

namespace osi {

bool HoldsInterrupts() { return tHeld; }
int InterruptLockWaiters() { return gWaiters.load(); }

}  // namespace osi

BOOL OSDisableInterrupts() {
  const BOOL wasEnabled = !tHeld;
  if (wasEnabled) Take();
  return wasEnabled;
}

BOOL OSRestoreInterrupts(BOOL level) {
  const BOOL wasEnabled = !tHeld;
  if (level && tHeld) Give();
  if (!level && !tHeld) Take();
  return wasEnabled;
}

BOOL OSEnableInterrupts() { return OSRestoreInterrupts(1); }
