// Minimal form, to be replaced when the input subsystem's controllers land.
#include "input/controller.h"

#include "input/gestures/zemba.h"
#include "input/pad.h"
#include "input/zembafeed.h"

namespace {
Controller gControllers[Controller::kMaxPlayers];
constexpr uint16_t kRemoteA = 0x0800;  // the console's remote button layout
const uint8_t kNotFired[4] = {0, 0, 0, 0};
}  // namespace

void Controller::Create(int) {
  for (Controller& c : gControllers) c.Reset();
}

void Controller::Destroy() {
  for (Controller& c : gControllers) c.Reset();
}

Controller* Controller::Get(int player) {
  if (player < 0 || player >= kMaxPlayers) return nullptr;
  return &gControllers[player];
}

void Controller::Update(int ms) {
  PAD_update();
  mLastUpdateMs = ms;
  ++mUpdates;
  for (int i = 0; i < kMaxPlayers; ++i) {
    const _WiiPadStatus* pad = PAD_getdataptr(i);
    const bool a = pad != nullptr && (pad->wpad.buttons & kRemoteA) != 0;
    gControllers[i].mHeldButtons = a ? kHeldA : 0;
    // Each remote feeds its channel of the gesture recogniser.
    Vorn::Zemba::Input input;
    if (pad != nullptr && PAD_active(i) && FillZembaInput(*pad, input)) Vorn::Zemba::Update(i, input);
  }
}

const uint8_t* Controller::GetEventState(int event) const {
  if (event < 0 || event >= kNumEvents) return kNotFired;
  return &mEvents[event];
}

void Controller::SetEventFired(int event, bool fired) {
  if (event >= 0 && event < kNumEvents) mEvents[event] = fired;
}

float Controller::GetControllerAnalogScale(unsigned char value) const {
  const int d = static_cast<int>(value) - 128;
  const int m = d < 0 ? -d : d;
  if (m <= 50) return 0.0f;
  const float f = static_cast<float>((m > 108 ? 108 : m) - 50) / 58.0f;
  return d < 0 ? -f : f;
}

float Controller::GetControllerAnalogScaleNoDeadZone(unsigned char value) const {
  const int d = static_cast<int>(value) - 128;
  const float f = static_cast<float>(d) / 108.0f;
  return f > 1.0f ? 1.0f : (f < -1.0f ? -1.0f : f);
}

void Controller::SetCurrentControllerState(int state) {
  // A full stack keeps its top up to date rather than losing the newest state.
  if (mDepth < kMaxStates) ++mDepth;
  mStates[mDepth - 1] = state;
}

void Controller::PopState() {
  if (mDepth > 1) --mDepth;
}

void Controller::Reset() {
  mDepth = 1;
  mStates[0] = 0;
  mFrontEndInput = true;
  mHeldButtons = 0;
  mStick[0] = mStick[1] = 128;
  for (uint8_t& e : mEvents) e = 0;
}
