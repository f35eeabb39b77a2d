/*
 * Carries out three drives that all work the same way: Think writes mEdict and returns true when
 * the brain should publish it, and mOrderIssued keeps the same order from going out again.
 * Wandering ends by its own clock, the looping animation by a conversation or high five, and the
 * walk to a point stays until it is replaced. Where a kid may look around, the drive sets the
 * wanted flag on its owner.
 */
#include "world/ai/compulsions.h"

#include <cmath>

#include "engine/animstate/animationstate.h"
#include "world/ai/aientity.h"
#include "world/ai/zizizurevor.h"
#include "world/character.h"
#include "world/placeables.h"
#include "world/spawnmanager.h"

namespace {

const ZizizurEvor::CompulsionSizeTracker kWanderSize(sizeof(WanderCompulsion));
const ZizizurEvor::CompulsionSizeTracker kStaticSize(sizeof(StaticAnimCompulsion));
const ZizizurEvor::CompulsionSizeTracker kMoveSize(sizeof(MoveToPointCompulsion));

bool LooksAround(Enums::AIWanderType t) { return t != Enums::AI_WANDER_SKIP && t != Enums::AI_WANDER_SNEAK; }

}  // namespace

// The flag lives on the brain and would outlast the drive, so it is taken back here.
WanderCompulsion::~WanderCompulsion() {
  if (mOwner != nullptr) mOwner->SetHeadTrackingWanted(false);
}

void WanderCompulsion::Activate() {
  Character* c = mOwner->GetCharacter();
  const hmVector3 here = c != nullptr ? c->GetPosition() : hmVector3(0.0f, 0.0f, 0.0f);
  mDestination = here;
  // A kid without a region wanders on the spot.
  if (c != nullptr && c->mSpawnRegion != nullptr) {
    hmVector3 p;
    if (c->mSpawnRegion->GetSpawnLocation(&p, c->mState.mPersonalSpace)) mDestination = p;
  }
  // In milliseconds; HasExpired ends the drive once mElapsed passes it.
  mDuration = AIRand(500, 5000);
  mElapsed = 0;
  mLastSampled = here;
  mStuckTimer = 0;
  Compulsion::Activate();
}

bool WanderCompulsion::Think(int ms) {
  mElapsed += ms;
  // Rolled on each call; an order keeps the gait of the call that issued it.
  const Enums::AIWanderType type = GetRandomAIWanderType();
  const Character* c = mOwner->GetCharacter();
  const hmVector3 here = c != nullptr ? c->GetPosition() : mLastSampled;
  if (!mStuck) {
    mStuckTimer += ms;
    if (mStuckTimer > kStuckSampleMs) {
      const float dx = here.x - mLastSampled.x, dz = here.z - mLastSampled.z;
      const float speed = std::sqrt(dx * dx + dz * dz) / (static_cast<float>(mStuckTimer) / 1000.0f);
      // A kid that moved 0.3 m in 520 ms makes about 0.58 m/s, below 1, and counts as stuck. So
      // does one that has arrived and stands still. No more samples are taken after that.
      mStuck = speed < kStuckSpeed;
      mStuckTimer = 0;
      mLastSampled = here;
      if (mStuck) {
        // Sending the kid to where it stands replaces the order it couldn't finish.
        const hmTagPoint stay(&here, nullptr);
        mEdict.SetMovementInfo(&stay, 0.25f, type, false);
        mOrderIssued = true;
        return true;
      }
    }
  }
  if (!mOrderIssued) {
    const hmTagPoint to(&mDestination, nullptr);
    mEdict.SetMovementInfo(&to, 0.25f, type, false);
    mOrderIssued = true;
    return true;
  }
  mOwner->SetHeadTrackingWanted(LooksAround(type));
  return false;
}

StaticAnimCompulsion::~StaticAnimCompulsion() {
  if (mOwner != nullptr) mOwner->SetHeadTrackingWanted(false);
}

bool StaticAnimCompulsion::HasExpired(AIThinkLoD) {
  const Character* c = mOwner->GetCharacter();
  return c != nullptr && (c->mState.IsInConversation() || c->mState.IsDoingHighFive());
}

bool StaticAnimCompulsion::Think(int) {
  // State -1 means no animation: an empty edict goes out on every call and the kid may look
  // around.
  if (mAnimState == -1) {
    mEdict.mKind = Edict::kNone;
    mEdict.mAccomplished = false;
    mOrderIssued = false;
    mOwner->SetHeadTrackingWanted(true);
    return true;
  }
  mOwner->SetHeadTrackingWanted(false);
  // This makes the loop: a finished animation frees the order, and the same call issues it again.
  if (mOrderIssued && mEdict.mAccomplished) mOrderIssued = false;
  if (mOrderIssued) return false;
  // A placeable without animation has no time to keep in step with.
  const AnimationState* linked = mLinked != nullptr ? mLinked->GetAnimationState() : nullptr;
  // Starting at the placeable's current time brings both into step; -1 starts from the beginning.
  const float start = linked != nullptr ? linked->GetStateTime() : -1.0f;
  mEdict.SetAnimationInfo(mAnimState, -1, nullptr, start);
  mOrderIssued = true;
  return true;
}

// Think copies the destination into the edict once, so call this before the order goes out. A null
// target keeps the stored point but still lets the walk start.
void MoveToPointCompulsion::SetDestination(const hmTagPoint* target, Callback callback, void* data) {
  if (target != nullptr) mDestination = *target;
  mCallback = callback;
  mData = data;
  mHasDestination = true;
}

bool MoveToPointCompulsion::Think(int) {
  if (!mHasDestination) return false;
  if (mDone) {
    mEdict.mKind = Edict::kNone;
    mEdict.mAccomplished = false;
    return true;
  }
  if (mOrderIssued && mEdict.mAccomplished) {
    // The callback must leave this drive alive, because mDone is written after it returns. The
    // next Think then publishes an empty edict.
    if (mCallback != nullptr) mCallback(mData);
    mDone = true;
    return false;
  }
  if (!mOrderIssued) {
    mEdict.SetMovementInfo(&mDestination, 0.05f, mWanderType, false);
    mOrderIssued = true;
    return true;
  }
  return false;
}
