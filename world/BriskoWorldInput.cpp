// Controller 0's action events turned into the player kid's movement: the
// stick moves it by its analog values, the direction pad by unit steps (a
// diagonal of length 1), and nothing held stops it.
#include "input/controller.h"
#include "world/BriskoWorld.h"
#include "world/character.h"
#include "world/localcharactercontrol.h"

namespace {

constexpr float kDiagonal = 0.707107f;

bool Fired(const Controller& c, EActionEvent action) { return c.GetEventState(action).mFired != 0; }

}  // namespace

void BriskoWorld::HandleActions(int ms) {
  if (mPaused) return;
  Character* kid = PlayerKid();
  LocalCharacterControl* control = kid != nullptr ? kid->GetLocalControl() : nullptr;
  const Controller* pad = Controller::Get(0);
  if (control == nullptr || pad == nullptr) return;
  if (Fired(*pad, EVENT_PLAYER_JUMP)) control->Jump(ms, 0.0f, 0.0f);
  const bool forward = Fired(*pad, EVENT_PLAYER_MOVE_FORWARD), backward = Fired(*pad, EVENT_PLAYER_MOVE_BACKWARD);
  const bool left = Fired(*pad, EVENT_PLAYER_MOVE_LEFT), right = Fired(*pad, EVENT_PLAYER_MOVE_RIGHT);
  if (Fired(*pad, EVENT_PLAYER_MOVE)) {
    control->Move(ms, Controller::GetControllerAnalogScale(pad->mStick[0]),
                  Controller::GetControllerAnalogScale(pad->mStick[1]), false);
  } else if (forward || backward || left || right) {
    float y = forward ? -1.0f : backward ? 1.0f : 0.0f;
    float x = left ? -1.0f : right ? 1.0f : 0.0f;
    if (x != 0.0f && y != 0.0f) {
      x *= kDiagonal;
      y *= kDiagonal;
    }
    control->Move(ms, x, y, true);
  } else {
    control->StopMovement();
  }
  if (Fired(*pad, EVENT_PLAYER_FACEDIRECTION))
    control->FaceDirection(ms, Controller::GetControllerAnalogScaleNoDeadZone(pad->mStick[0]),
                           Controller::GetControllerAnalogScaleNoDeadZone(pad->mStick[1]));
}
