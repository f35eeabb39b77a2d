/*
 * Turns queued controller commands into a move speed and a facing once per Update, which then
 * empties the queue. Analog moves act straight from the loop; digital ones only set a target that
 * mDigitalStick eases toward across updates, applied after the loop. Turning happens in the
 * stick's frame: camera rotation and pi come off the facing, Steer turns it, then both go back on.
 * Commands are accepted only while a hold is counted, so IncRefCount must come first.
 */
#include "world/localcharactercontrol.h"

#include <cmath>

#include "engine/cameras/camera.h"
#include "engine/cameras/cameramanager.h"
#include "world/charactermovement.h"
#include "world/characterstate.h"

float gTurnRate = 1.0f;
float gTurnRateFast = 2.0f;
float gTurnRateDigital = 0.1f;
int gLocalCharacterControlStopTimeBeforeAbsoluteMovement = 100;
int gDigitalTransitionTime = 150;

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kDegToRad = kPi / 180.0f;

bool OutsideDeadZone(float x, float y) {
  // The axes are tested one by one, so the zone is a square: (0.08, 0.08) is inside it although
  // its length is about 0.11.
  return std::fabs(x) > LocalCharacterControl::kDeadZone || std::fabs(y) > LocalCharacterControl::kDeadZone;
}

// With x first, 0 points along +y and (1, 0) gives pi/2.
float StickAngle(float x, float y) { return hmAngle(std::atan2(x, y)).GetValue(); }

}  // namespace

void LocalCharacterControl::Queue(int kind, int value, float x, float y) {
  if (mHoldCount <= 0 || mQueuedCount >= kMaxCommands) return;
  mQueue[mQueuedCount++] = Command{kind, value, x, y};
}

void LocalCharacterControl::ClearHistory() {
  mQueuedCount = 0;
  mDigitalStick[0] = mDigitalStick[1] = 0.0f;
}

void LocalCharacterControl::DecRefCount() {
  --mHoldCount;
  if (mHoldCount <= 0) mQueuedCount = 0;
}

hmAngle LocalCharacterControl::SmallAngleBetween(const hmAngle& a, const hmAngle& b, bool* forward) {
  // Relies on hmAngle wrapping into 0 to two pi: from 6.0 to 0.5, -5.5 becomes about 0.78 and
  // counts as increasing; the reverse gives 5.5, returned as 0.78 with forward false.
  const float up = hmAngle(b.GetValue() - a.GetValue()).GetValue();
  const bool increasing = up <= kPi;
  if (forward != nullptr) *forward = increasing;
  return hmAngle(increasing ? up : kHmTwoPi - up);
}

float LocalCharacterControl::CameraRotation() {
  CameraManager* cm = CameraManager::Get();
  const Camera* camera = cm != nullptr ? cm->GetCamera(0) : nullptr;
  return camera != nullptr ? camera->GetTotalCameraRotation() * kDegToRad : 0.0f;
}

float LocalCharacterControl::Steer(float t, float c, float rate, bool snap, const CharacterState* state) const {
  const float s = hmAngle(state->mFacingAngle.GetValue() - c - kPi).GetValue();
  return (snap ? t : CharacterMovement::TurnToward(s, t, rate)) + c + kPi;
}

void LocalCharacterControl::Update(int ms, CharacterMovement* movement, CharacterState* state) {
  const float c = CameraRotation();
  bool moved = false;
  bool digitalInput = false;
  float target[2] = {0.0f, 0.0f};
  const bool idle = mIdleTime > gLocalCharacterControlStopTimeBeforeAbsoluteMovement;
  for (int i = 0; i < mQueuedCount; ++i) {
    // The remaining commands are dropped, not postponed, since the queue is emptied below.
    if (state->mCountdown > 0) break;
    const Command& cmd = mQueue[i];
    switch (cmd.mKind) {
      case CMD_ANALOG_MOVE:
        if (OutsideDeadZone(cmd.mX, cmd.mY)) {
          movement->SetMoveSpeed(std::sqrt(cmd.mX * cmd.mX + cmd.mY * cmd.mY) * state->mRunSpeed);
          const float t = StickAngle(cmd.mX, cmd.mY);
          mStickAngle = t;
          const float s = hmAngle(state->mFacingAngle.GetValue() - c - kPi).GetValue();
          const float arc = SmallAngleBetween(s, t, nullptr);
          state->SetRot(Steer(t, c, arc > kPi / 2 ? gTurnRateFast : gTurnRate, idle, state));
          moved = true;
        } else {
          movement->SetMoveSpeed(0.0f);
        }
        break;
      case CMD_DIGITAL_MOVE:
        if (OutsideDeadZone(cmd.mX, cmd.mY)) {
          target[0] = cmd.mX;
          target[1] = cmd.mY;
          digitalInput = true;
        }
        break;
      case CMD_STOP: movement->SetMoveSpeed(0.0f); break;
      case CMD_FACE:
        state->SetRot(StickAngle(cmd.mX, cmd.mY) + c + kPi);
        movement->SetMoveSpeed(0.0f);
        break;
      default: break;
    }
  }

  bool changed = false;
  // A full deflection takes gDigitalTransitionTime: with 150, a 30 ms update moves each axis by
  // 0.2.
  const float step = static_cast<float>(ms) / static_cast<float>(gDigitalTransitionTime);
  for (int k = 0; k < 2; ++k) {
    const float d = target[k] - mDigitalStick[k];
    if (d == 0.0f) continue;
    mDigitalStick[k] = std::fabs(d) <= step ? target[k] : mDigitalStick[k] + (d > 0.0f ? step : -step);
    changed = true;
  }
  // Also runs while the stick eases back after release; at rest it is skipped, or it would zero
  // the speed an analog move just set.
  if (changed || digitalInput) {
    const float x = mDigitalStick[0];
    const float y = mDigitalStick[1];
    if (OutsideDeadZone(x, y)) {
      movement->SetMoveSpeed(std::sqrt(x * x + y * y) * state->mRunSpeed);
      const float t = StickAngle(x, y);
      mStickAngle = t;
      const float s = hmAngle(state->mFacingAngle.GetValue() - c - kPi).GetValue();
      // A turn of more than 90 degrees, or one begun after a long enough pause, skips the gradual
      // turn.
      const bool snap = SmallAngleBetween(s, t, nullptr) > kPi / 2 || idle;
      state->SetRot(Steer(t, c, gTurnRateDigital, snap, state));
      moved = true;
    } else {
      movement->SetMoveSpeed(0.0f);
    }
  }
  mIdleTime = moved ? 0 : mIdleTime + ms;
  mQueuedCount = 0;
}
