// The reset and power buttons. Their callbacks are interrupt-level: they run
// holding the interrupt lock.
#include <atomic>

#include "sdk/os/os.h"

namespace {

std::atomic<OSResetCallback> gResetCallback{nullptr};
std::atomic<OSPowerCallback> gPowerCallback{nullptr};
std::atomic<bool> gResetPressed{false};

void RunInterruptLevel(void (*callback)()) {
  if (!callback) return;
  const BOOL level = OSDisableInterrupts();
  callback();
  OSRestoreInterrupts(level);
}

}  // namespace

OSResetCallback OSSetResetCallback(OSResetCallback callback) {
  return gResetCallback.exchange(callback);
}

OSPowerCallback OSSetPowerCallback(OSPowerCallback callback) {
  return gPowerCallback.exchange(callback);
}

BOOL OSGetResetButtonState() { return gResetPressed.load(); }

void OSHostSetResetButton(BOOL pressed) {
  const bool wasPressed = gResetPressed.exchange(pressed != 0);
  if (pressed && !wasPressed) RunInterruptLevel(gResetCallback.load());
}

// Without a callback the console switches itself off, as it does before a
// program has set one.
void OSHostPressPowerButton() {
  const OSPowerCallback callback = gPowerCallback.load();
  if (callback == nullptr) OSShutdownSystem();
  RunInterruptLevel(callback);
}
