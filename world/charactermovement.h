// Turns what a control asks for (a speed, waypoints, a facing, a direction)
// into commands for the kid's physics body and the matching movement
// animation. Updated once a frame after the kid's control.
#pragma once

#include "engine/animstate/animationstategraph.h"
#include "foundation/math/hmangle.h"
#include "foundation/math/mat4math.h"

class AnimationState;
class Character;
class CharacterState;
class PhysicsCharacter;

namespace Enums {
enum AIWanderType : int {
  AI_WANDER_NONE = -1,
  AI_WANDER_WALK = 0,
  AI_WANDER_RUN = 1,
  AI_WANDER_SKIP = 2,
  AI_WANDER_SNEAK = 3,
  AI_WANDER_WALK_OR_RUN = 4,
};
}  // namespace Enums

class CharacterMovement {
 public:
  using AnimStates = AnimationStateGraph::AnimStates;
  static constexpr int kMaxWaypoints = 20;
  static constexpr int kNumMappedStates = 6;
  static constexpr float kReachedDistance = 0.001f;
  // Steering: a kid within kNearDistance faces its waypoint at once; the turn
  // rate falls from kNearTurnRate to kFarTurnRate (rad per ms) over kTurnRange.
  static constexpr float kNearDistance = 0.75f;
  static constexpr float kTurnRange = 3.5f;
  static constexpr float kNearTurnRate = 0.03f;
  static constexpr float kFarTurnRate = 0.005f;

  // The animation is the owner's, which plays the movement states.
  CharacterMovement(Character* owner, AnimationState* animation);

  void SetMoveSpeed(float speed) { mSpeed = speed; }
  float GetMoveSpeed() const { return mSpeed; }
  void StopMovement() {
    mSpeed = 0.0f;
    mCurrentWaypoint = -1;
  }
  void SetWaypoints(const hmVector3* points, int count, Enums::AIWanderType type);
  int GetCurrentWaypoint() const { return mCurrentWaypoint; }
  void SetFacingAngle(const hmAngle* angle);
  void SetDirection(const hmAngle* angle);
  void SetMappedMovmentState(AnimStates from, AnimStates to);
  void ResetMappedMovmentStates();
  AnimStates GetMappedState(int slot) const { return mMappedStates[slot]; }
  Character* GetOwner() const { return mOwner; }

  void Update(int ms, CharacterState* state, PhysicsCharacter* body);

  // From s toward t by at most r, the shorter way round (t when within r).
  static float TurnToward(float s, float t, float r);

 private:
  void UpdateAnimation(const CharacterState* state);
  void Steer(int ms, CharacterState* state, PhysicsCharacter* body);

  float mSpeed = 0.0f;
  hmVector3 mWaypoints[kMaxWaypoints];
  int mCurrentWaypoint = -1;
  Enums::AIWanderType mWanderType = Enums::AI_WANDER_NONE;
  bool mFacingPending = false;
  hmAngle mDesiredFacing;
  bool mDirectionPending = false;
  hmAngle mDesiredDirection;
  AnimStates mMappedStates[kNumMappedStates];
  Character* mOwner;
  AnimationState* mAnimation;
};
