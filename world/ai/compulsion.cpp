/*
 * Fills in the orders that drives publish and rolls the gait for wandering.
 */
#include "world/ai/compulsion.h"

#include "world/ai/aientity.h"
#include "world/character.h"

// A null target keeps the one set before. Clearing mAccomplished makes this a fresh order, as
// drives read that flag to learn that the last one is done.
void Edict::SetMovementInfo(const hmTagPoint* target, float tolerance, Enums::AIWanderType type,
                            bool faceWhileMoving) {
  mKind = kMovement;
  if (target != nullptr) mMovement.mTarget = *target;
  mMovement.mTolerance = tolerance;
  mMovement.mWanderType = type;
  mMovement.mFaceWhileMoving = faceWhileMoving;
  mAccomplished = false;
}

void Edict::SetAnimationInfo(int animState, int durationMs, const hmAngle* direction, float startTime) {
  mKind = kAnimation;
  mAnimation.mState = static_cast<AnimationStateGraph::AnimStates>(animState);
  mAnimation.mDurationMs = durationMs;
  mAnimation.mStartTime = startTime;
  SetAnimationDirection(direction);
  mAccomplished = false;
}

void Edict::SetAnimationDirection(const hmAngle* direction) {
  mAnimation.mHasDirection = direction != nullptr;
  mAnimation.mDirection = direction != nullptr ? hmAngle(direction->GetValue()) : hmAngle();
}

// One roll is split into three bands. With skip 10 and walk 60, 0 to 9 skips, 10 to 69 walks and
// 70 to 99 runs. Without a kid it is half walking, half running.
Enums::AIWanderType Compulsion::GetRandomAIWanderType() const {
  const int r = AIRand(0, 99);
  const Character* c = mOwner != nullptr ? mOwner->GetCharacter() : nullptr;
  const int walk = c != nullptr ? c->mState.mWanderWalkPercentage : 50;
  const int skip = c != nullptr ? c->mState.mWanderSkipPercentage : 0;
  if (r < skip) return Enums::AI_WANDER_SKIP;
  if (r - skip < walk) return Enums::AI_WANDER_WALK;
  return Enums::AI_WANDER_RUN;
}
