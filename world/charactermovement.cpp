/*
 * Moves a kid along its waypoints and picks the animation that fits its speed. Requests for speed,
 * path, facing and direction are stored until Update, which chooses the animation first, then
 * steers or passes speed and orientation to the body, and applies a requested facing last.
 * Waypoints are walked by counting an index down to -1, which means no path. Animations go through
 * a table of mapped states, so a kid can have its own walk or idle.
 */
#include "world/charactermovement.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "engine/animstate/animationstate.h"
#include "engine/physics/physicscharacter.h"
#include "world/characterstate.h"

namespace {

using AS = AnimationStateGraph;
constexpr float kPi = 3.14159265f;

float HorizontalDistance(const hmVector3& a, const hmVector3& b) {
  const float dx = a.x - b.x;
  const float dz = a.z - b.z;
  return std::sqrt(dx * dx + dz * dz);
}

}  // namespace

CharacterMovement::CharacterMovement(Character* owner, AnimationState* animation)
    : mOwner(owner), mAnimation(animation) {
  ResetMappedMovmentStates();
}

// Only the first kMaxWaypoints points are kept, and a count of zero or less ends the path. The
// speed is left as it was.
void CharacterMovement::SetWaypoints(const hmVector3* points, int count, Enums::AIWanderType type) {
  count = std::clamp(count, 0, kMaxWaypoints);
  // Last-first, so the current target always has the highest used index.
  for (int i = 0; i < count; ++i) mWaypoints[count - 1 - i] = points[i];
  mCurrentWaypoint = count - 1;
  mWanderType = type;
}

void CharacterMovement::SetFacingAngle(const hmAngle* angle) {
  mDesiredFacing.Set(angle->GetValue());
  mFacingPending = true;
}

void CharacterMovement::SetDirection(const hmAngle* angle) {
  mDesiredDirection.Set(angle->GetValue());
  mDirectionPending = true;
}

void CharacterMovement::SetMappedMovmentState(AnimStates from, AnimStates to) {
  if (from < 0 || from >= kNumMappedStates) return;
  const AnimStates before = mMappedStates[from];
  mMappedStates[from] = to;
  AnimationState* anim = mAnimation;
  // Switches at once if the old mapping is playing. UpdateAnimation leaves a standing kid's idle
  // alone, so a new idle would otherwise not start.
  if (anim != nullptr && anim->GetCurrentState() == before) anim->SetNextAnimState(to, false, 0);
}

void CharacterMovement::ResetMappedMovmentStates() {
  for (int i = 0; i < kNumMappedStates; ++i) mMappedStates[i] = static_cast<AnimStates>(i);
}

void CharacterMovement::UpdateAnimation(const CharacterState* state) {
  AnimationState* anim = mAnimation;
  if (anim == nullptr || !state->mMovementAnimations) return;
  int slot = -1;
  if (mSpeed > 0.0f) {
    switch (mWanderType) {
      case Enums::AI_WANDER_SKIP: slot = AS::ANIM_SKIP; break;
      case Enums::AI_WANDER_SNEAK: slot = AS::ANIM_SNEAK; break;
      case Enums::AI_WANDER_RUN: slot = AS::ANIM_RUN; break;
      // The other wander types go by speed; the small margin keeps a kid at exactly its walk speed
      // walking.
      default: slot = mSpeed > state->mWalkSpeed + 0.001f ? AS::ANIM_RUN : AS::ANIM_WALK; break;
    }
  } else if (mSpeed < 0.0f) {
    slot = AS::ANIM_WALK_BACK;
  } else {
    // Idle replaces only a movement animation, so any other state a standing kid plays is not
    // interrupted.
    const AnimStates now = anim->GetCurrentState();
    for (int moving : {AS::ANIM_WALK, AS::ANIM_RUN, AS::ANIM_SKIP, AS::ANIM_SNEAK, AS::ANIM_WALK_BACK})
      if (now == mMappedStates[moving]) slot = AS::ANIM_IDLE;
  }
  if (slot >= 0) anim->SetNextAnimState(mMappedStates[slot], false, 0);
}

void CharacterMovement::Steer(int ms, CharacterState* state, PhysicsCharacter* body) {
  // Several close waypoints can be passed in one frame.
  while (mCurrentWaypoint >= 0 &&
         HorizontalDistance(mWaypoints[mCurrentWaypoint], state->mPosition) < kReachedDistance)
    --mCurrentWaypoint;
  if (mCurrentWaypoint < 0) {
    // The body gets no speed this frame and so stops.
    mSpeed = 0.0f;
    // The animation was already chosen this frame, so the change to idle comes with the next
    // Update.
    return;
  }
  const hmVector3& target = mWaypoints[mCurrentWaypoint];
  const float d = HorizontalDistance(target, state->mPosition);
  const hmAngle wanted(std::atan2(target.x - state->mPosition.x, target.z - state->mPosition.z));
  // At distance 2.5, s is 0.5 and the rate 0.0175 rad per ms, so a 16 ms frame turns at most 0.28
  // rad.
  const float s = std::clamp((d - kNearDistance) / kTurnRange, 0.0f, 1.0f);
  hmAngle facing = state->mFacingAngle;
  if (s == 0.0f) {
    facing = wanted;
  } else {
    const float step = static_cast<float>(ms) * (kNearTurnRate + (kFarTurnRate - kNearTurnRate) * s);
    facing = TurnToward(facing, wanted, step);
  }
  state->SetRot(facing);
  if (body != nullptr) {
    body->SetDestination(&target);
    body->SetOrientation(state->mFacingAngle);
    body->SetSpeed(mSpeed);
  }
}

float CharacterMovement::TurnToward(float s, float t, float r) {
  // Relies on hmAngle wrapping into 0 to two pi: from 0.1 to 6.2 is 6.1 ahead but only about 0.18
  // back, so the turn goes back.
  const float ahead = hmAngle(t - s).GetValue();
  if (ahead < kPi) return ahead <= r ? hmAngle(t).GetValue() : hmAngle(s + r).GetValue();
  return kHmTwoPi - ahead <= r ? hmAngle(t).GetValue() : hmAngle(s - r).GetValue();
}

void CharacterMovement::Update(int ms, CharacterState* state, PhysicsCharacter* body) {
  // Pending requests survive the countdown, which CharacterState::Update runs down.
  if (state->mCountdown > 0) return;
  UpdateAnimation(state);
  if (mCurrentWaypoint >= 0) {
    Steer(ms, state, body);
  } else if (body != nullptr) {
    float orientation = state->mFacingAngle;
    // A direction turns only the body, for one update; the kid's own facing stays.
    if (mDirectionPending) {
      orientation = mDesiredDirection;
      mDirectionPending = false;
    }
    body->SetOrientation(orientation);
    body->SetSpeed(mSpeed);
  } else {
    mDirectionPending = false;
  }
  // Comes after steering, so a requested facing overrides this frame's turn; the body gets it at a
  // later Update.
  if (mFacingPending) {
    state->SetRot(mDesiredFacing);
    mFacingPending = false;
  }
}
