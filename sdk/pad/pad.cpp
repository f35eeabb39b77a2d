/*
 * Turns the host's controller frames into PADStatus records, gated by the driver state that D()
 * holds. PADInit starts host input, registers OnStep and enables the ports that have a controller.
 * On later sampling steps OnStep withdraws a port whose controller is gone, and PADRead reports
 * data only for ports still enabled, until PADReset enables others. Outside OnStep, that state is
 * touched with interrupts disabled.
 */
#include "sdk/pad/pad.h"

#include <cstdlib>
#include <cstring>

#include "sdk/host/input/hostinput.h"

namespace {

struct Driver {
  bool initialised = false;
  bool enabled[PAD_MAX_CONTROLLERS] = {};  // reset since the controller came in
  PADSamplingCallback callback = nullptr;
};

Driver& D() {
  static Driver driver;
  return driver;
}

void OnStep(const HostInputFrame& frame) {
  Driver& d = D();
  if (!d.initialised) return;
  // A controller pulled out must be reset again when it comes back.
  for (int p = 0; p < PAD_MAX_CONTROLLERS; ++p) {
    if (!frame.gc[p].connected) d.enabled[p] = false;
  }
  if (d.callback != nullptr) d.callback();
}

// Dead zone at the centre, then at most `limit` from it.
int8_t ClampAxis(int8_t v, int deadZone, int limit) {
  // Widened to int first, since -128 has no positive int8_t. With dead zone 15 and limit 72, 40
  // gives 25 and -100 gives -72.
  int a = std::abs(int(v));
  a = a <= deadZone ? 0 : a - deadZone;
  if (a > limit) a = limit;
  return int8_t(v < 0 ? -a : a);
}

uint8_t ClampTrigger(uint8_t v) {
  constexpr int kMin = 30, kMax = 180;
  // The result starts from 0 just past the dead zone: 31 gives 1, and 180 or more gives 150.
  if (v <= kMin) return 0;
  return uint8_t((v > kMax ? kMax : v) - kMin);
}

}  // namespace

BOOL PADInit() {
  HostInputInit();
  const BOOL level = OSDisableInterrupts();
  Driver& d = D();
  const bool first = !d.initialised;
  d.initialised = true;
  OSRestoreInterrupts(level);
  // Only the call that found the driver uninitialised registers the listener, so repeated calls do
  // not make OnStep run twice per step.
  if (first) {
    HostInputAddStepListener(&OnStep);
    PADReset(0xF0000000u);
  }
  return 1;
}

uint32_t PADRead(PADStatus* status) {
  if (status == nullptr) return 0;
  // The poll can run a sampling step, and OnStep with it, so the enabled flags are looked at only
  // afterwards.
  const HostInputFrame& frame = HostInputPoll();
  const BOOL level = OSDisableInterrupts();
  const Driver& d = D();
  for (int p = 0; p < PAD_MAX_CONTROLLERS; ++p) {
    PADStatus& s = status[p];
    std::memset(&s, 0, sizeof s);
    const HostGCState& g = frame.gc[p];
    if (!d.initialised || !g.connected || !d.enabled[p]) {
      s.error = PAD_ERR_NO_CONTROLLER;
      continue;
    }
    s.buttons = g.buttons;
    s.stickX = g.stick[0];
    s.stickY = g.stick[1];
    s.cStickX = g.cstick[0];
    s.cStickY = g.cstick[1];
    s.triggerLeft = g.trigger[0];
    s.triggerRight = g.trigger[1];
    s.analogA = g.analogA;
    s.analogB = g.analogB;
    s.error = PAD_ERR_NONE;
  }
  OSRestoreInterrupts(level);
  return 0;
}

// Works in place, so call it once per reading: a stick at 40 becomes 25, and a second pass would
// make it 10.
void PADClamp(PADStatus* status) {
  if (status == nullptr) return;
  for (int p = 0; p < PAD_MAX_CONTROLLERS; ++p) {
    PADStatus& s = status[p];
    if (s.error != PAD_ERR_NONE) continue;
    s.stickX = ClampAxis(s.stickX, 15, 72);
    s.stickY = ClampAxis(s.stickY, 15, 72);
    s.cStickX = ClampAxis(s.cStickX, 15, 59);
    s.cStickY = ClampAxis(s.cStickY, 15, 59);
    s.triggerLeft = ClampTrigger(s.triggerLeft);
    s.triggerRight = ClampTrigger(s.triggerRight);
  }
}

BOOL PADReset(uint32_t mask) {
  const HostInputFrame& frame = HostInputCurrent();
  const BOOL level = OSDisableInterrupts();
  for (int p = 0; p < PAD_MAX_CONTROLLERS; ++p) {
    // A port in the mask without a controller is disabled; ports outside the mask keep their flag.
    if (mask & (PAD_CHAN0_BIT >> p)) D().enabled[p] = frame.gc[p].connected;
  }
  OSRestoreInterrupts(level);
  return 1;
}

PADSamplingCallback PADSetSamplingCallback(PADSamplingCallback callback) {
  const BOOL level = OSDisableInterrupts();
  PADSamplingCallback old = D().callback;
  D().callback = callback;
  OSRestoreInterrupts(level);
  return old;
}

void PADHostReset() {
  const BOOL level = OSDisableInterrupts();
  D() = Driver{};
  OSRestoreInterrupts(level);
}
