/*
 * Drives that walk a kid to its point of interest and then use it or pass through it. Initialize
 * ties a drive to its point and interpreter and must come before Activate, which fixes the pace,
 * the wait time and whether the point is used. Think runs through stages (frustration, use,
 * approach, group wait, own wait, start of use) and returns true when it has written an order into
 * mEdict. The interpreter's current point is the shared state: once it is no longer mPoI, Think
 * does nothing and HasExpired ends the drive.
 */
#include "world/ai/poicompulsion.h"

#include <cmath>
#include <initializer_list>

#include "engine/physics/physicsmanager.h"
#include "world/ai/aientity.h"
#include "world/ai/aiworld.h"
#include "world/ai/poi.h"
#include "world/ai/poiinterpreter.h"
#include "world/ai/zizizurevor.h"
#include "world/character.h"

namespace {

const ZizizurEvor::CompulsionSizeTracker kActionSize(sizeof(ActionPoICompulsion));
const ZizizurEvor::CompulsionSizeTracker kTalkSize(sizeof(TalkPoICompulsion));

// Ground distances. A chain point that is only passed through counts as reached from five times
// farther away, so the kid need not settle on the exact spot.
constexpr float kArrivedRadius = 0.05f;
constexpr float kPassThroughRadius = 0.25f;
constexpr float kMaxLookAhead = 0.6f;

bool LooksAround(int t) { return t != Enums::AI_WANDER_SKIP && t != Enums::AI_WANDER_SNEAK; }

float HorizontalDistance(const hmVector3& a, const hmVector3& b) {
  const float dx = a.x - b.x, dz = a.z - b.z;
  return std::sqrt(dx * dx + dz * dz);
}

hmVector3 Raised(const hmVector3& p) { return hmVector3(p.x, p.y + AIEntity::kLookAtHeight, p.z); }

}  // namespace

const AnimationStateGraph::AnimStates PoICompulsion::kWaitIdles[kNumIdles] = {
    AnimationStateGraph::ANIM_AI_NOSEPICK, AnimationStateGraph::ANIM_AI_SHOETIE, AnimationStateGraph::ANIM_AI_LOOKSKY,
    AnimationStateGraph::ANIM_AI_HEADSCRATCH, AnimationStateGraph::ANIM_AI_SCRAPESHOE};

// Think may have left head tracking on, so the drive takes the wish back when it goes away.
PoICompulsion::~PoICompulsion() {
  if (mOwner != nullptr) mOwner->SetHeadTrackingWanted(false);
}

hmVector3 PoICompulsion::KidPosition() const {
  const Character* c = mOwner != nullptr ? mOwner->GetCharacter() : nullptr;
  return c != nullptr ? c->GetPosition() : hmVector3(0.0f, 0.0f, 0.0f);
}

// A speed of -1 in the point's data means a random pace. mUseIt is asked once and kept, because
// Think reads it for both the arrival radius and the use step, and the two must agree.
void PoICompulsion::Activate() {
  mWanderType = mPoI != nullptr ? mPoI->GetDatabaseEnum(PoI::kSpeed) : -1;
  if (mWanderType == -1) mWanderType = GetRandomAIWanderType();
  ChooseIdleAnimation();
  mUseIt = ShouldUsePoI();
  mWaitTime = mPoI != nullptr ? mPoI->GetRandomWaitTime() : 0;
  Compulsion::Activate();
}

// Reports the point finished however the drive ends. If the interpreter has already moved on to
// another point, it ignores the report.
void PoICompulsion::Deactivate() {
  if (mInterpreter != nullptr) mInterpreter->SetPoIFinished(mPoI);
  Compulsion::Deactivate();
}

void PoICompulsion::ChooseIdleAnimation() {
  mIdleTimeLeft = AIRand(2500, 7500);
  mIdleAnimation = kWaitIdles[AIRand(0, kNumIdles - 1)];
}

// mEverFrustrated is not cleared again, so a drive shows frustration at most once. Think counts
// mFrustrationLeft down, whatever the length of the animation.
void PoICompulsion::SetFrustration() {
  mFrustrated = mEverFrustrated = true;
  mFrustrationLeft = AIRand(3000, 5000);
  mEdict.SetAnimationInfo(kFrustrationAnimation, -1, nullptr, -1.0f);
}

// Stopping is a move order to the place where the kid already stands, with its present facing, so
// it replaces an earlier walk order without turning the kid.
void PoICompulsion::StandStill() {
  const Character* c = mOwner->GetCharacter();
  const hmVector3 here = KidPosition();
  const hmAngle facing = c != nullptr ? c->mState.mFacingAngle : hmAngle();
  const hmTagPoint stay(&here, &facing);
  mEdict.SetMovementInfo(&stay, kArrivedRadius, static_cast<Enums::AIWanderType>(mWanderType), false);
}

// A point that goes inactive ends the drive before use, but a use already begun may run out. A
// finite use needs both an accomplished edict and no time left: with 200 ms to go, an accomplished
// animation still holds the drive. A duration of -1 is below zero from the start, so then
// mAccomplished alone decides.
bool PoICompulsion::HasExpired(AIThinkLoD) {
  if (mPoI == nullptr || mInterpreter == nullptr || mInterpreter->GetCurrentPoI() != mPoI) return true;
  if (!mUsing && !mPoI->mActive) return true;
  return mUsing && !mInfiniteUse && mEdict.mAccomplished && mUseTimeLeft <= 0;
}

bool PoICompulsion::Think(int ms) {
  if (mPoI == nullptr || mInterpreter == nullptr || mInterpreter->GetCurrentPoI() != mPoI) return false;
  const auto type = static_cast<Enums::AIWanderType>(mWanderType);

  // Frustration holds back the later stages until its time is up; the same pass then falls through
  // and gives a new order.
  if (mFrustrated) {
    mFrustrationLeft -= ms;
    if (mFrustrationLeft <= 0) {
      mFrustrated = false;
    } else {
      // When the animation ends early, the kid spends the rest of the time looking at its blocker,
      // which is the one found before the frustration began.
      if (mEdict.mAccomplished) {
        if (mBlocker != nullptr) {
          const hmVector3 at = Raised(mBlocker->GetPosition());
          mOwner->ForceHeadTracking(&at);
        } else {
          mOwner->SetHeadTrackingWanted(true);
        }
      } else {
        mOwner->SetHeadTrackingWanted(false);
      }
      return false;
    }
  }

  const PoIGroup* group = mPoI->mGroup;
  const bool satisfied = group == nullptr || group->IsSatisfied();
  const bool ready = group == nullptr || group->IsEveryoneReady();

  bool reorder = false;
  if (mUsing) {
    // A group that falls apart stops the use unless it forces the finish. Clearing mUsing sends
    // the next Think back to the approach and waiting stages.
    if ((!satisfied || !ready) && !(group != nullptr && group->mForceFinish)) {
      mEdict.SetAnimationInfo(AnimationStateGraph::ANIM_IDLE, -1, nullptr, -1.0f);
      mUsing = mIdlePlaying = false;
      return true;
    }
    hmAngle angle;
    // The facing is worked out again from where the kid stands now; a conversation keeps the
    // facing it started with.
    if (mEdict.mKind == Edict::kAnimation) {
      const hmVector3 here = KidPosition();
      if (mPoI->GetRelativeDirection(&here, &angle)) mEdict.SetAnimationDirection(&angle);
    }
    // An endless use whose edict is accomplished runs through the stages below to order a fresh
    // one. With the group still complete, mTimeWaited has already reached mWaitTime, so the wait
    // is not served twice.
    if (mInfiniteUse && mEdict.mAccomplished) {
      reorder = true;
    } else {
      mUseTimeLeft -= ms;
      return false;
    }
  }
  if (!reorder && mIdlePlaying) {
    if (mEdict.mAccomplished) mIdlePlaying = false;
    // An idle plays to its end while the group is incomplete, but is cut short as soon as everyone
    // is ready.
    if (mIdlePlaying && !(satisfied && ready)) return false;
  }

  const hmTagPoint use = mPoI->GetUsePosition();
  const hmVector3 here = KidPosition();
  // Must be read before the next line overwrites mBlocker.
  const bool wasBlocked = mBlocker != nullptr;
  mBlocker = IsHigherPriorityCharacterInPath(&here, &use.GetPos(), wasBlocked);
  const float radius = mPoI->mChained && !mUseIt ? kPassThroughRadius : kArrivedRadius;
  const float d = HorizontalDistance(here, use.GetPos());

  if (d > radius) {
    if (mBlocker != nullptr) {
      // Rolled only on the pass where the blocker first appears, so a long block does not pile up
      // chances.
      if (!wasBlocked && !mEverFrustrated && AIRand(0, 99) < 5) {
        SetFrustration();
        mOwner->SetHeadTrackingWanted(false);
        return true;
      }
      StandStill();
      const hmVector3 at = Raised(mBlocker->GetPosition());
      mOwner->ForceHeadTracking(&at);
      return true;
    }
    hmVector3 waypoint;
    // Passing the distance left keeps the rays from reaching past the point, so a wall behind it
    // is no obstacle.
    if (MoveWithObstacleAvoidance(d, &use.GetPos(), &waypoint)) {
      hmTagPoint to = use;
      to.SetPos(&waypoint);
      mEdict.SetMovementInfo(&to, kArrivedRadius, type, false);
      mOwner->SetHeadTrackingWanted(LooksAround(type));
      return true;
    }
    if (!mEverFrustrated) {
      SetFrustration();
      mOwner->SetHeadTrackingWanted(false);
    } else {
      StandStill();
      mOwner->SetHeadTrackingWanted(LooksAround(type));
    }
    return true;
  }

  if (!satisfied || !ready) {
    mIdleTimeLeft -= ms;
    if (mIdleTimeLeft < 0) {
      // The idle drawn earlier is ordered first, since ChooseIdleAnimation overwrites it with the
      // next one.
      mEdict.SetAnimationInfo(mIdleAnimation, -1, nullptr, -1.0f);
      ChooseIdleAnimation();
      mOwner->SetHeadTrackingWanted(false);
      mIdlePlaying = true;
    } else {
      mEdict.SetMovementInfo(&use, kArrivedRadius, type, false);
      mOwner->SetHeadTrackingWanted(LooksAround(type));
    }
    // The point's own wait starts from zero once the group is complete.
    mTimeWaited = 0;
    return true;
  }
  // With a wait of 1000 ms and passes of 400 ms, the count goes 400, 800, 1200 and the fourth pass
  // starts the use.
  if (mTimeWaited < mWaitTime) {
    mTimeWaited += ms;
    mEdict.SetMovementInfo(&use, kArrivedRadius, type, false);
    mOwner->SetHeadTrackingWanted(LooksAround(type));
    return true;
  }

  // Must come before SetPoIFinished below: it marks the root as used, which gives it boredom and
  // recharge if the chain ends here.
  mInterpreter->SetUsingPoI(mPoI);
  mUsing = true;
  if (mUseIt) {
    mUseTimeLeft = SetPoIEdict();
    mInfiniteUse = mPoI->GetDatabaseBool(PoI::kDurationInfinite);
    mOwner->SetHeadTrackingWanted(false);
    return true;
  }
  // A chain point passed through: the interpreter moves on, so this drive
  // expires and the next point's drive takes over.
  const PoI* next = mInterpreter->SetPoIFinished(mPoI);
  // Heading straight for the next point avoids a stop between the two drives.
  const hmTagPoint to = next != nullptr ? next->GetUsePosition() : use;
  mEdict.SetMovementInfo(&to, kArrivedRadius, type, false);
  mUseTimeLeft = 0;
  mOwner->SetHeadTrackingWanted(LooksAround(type));
  return true;
}

// Only the player has priority over a kid. The test measures how far the player lies along the
// path (f) and to its side (s), and reports a hit inside a corridor around the first stretch.
Character* PoICompulsion::IsHigherPriorityCharacterInPath(const hmVector3* from, const hmVector3* to,
                                                          bool wasBlocked) const {
  if (aiworld::Characters() == nullptr) return nullptr;
  Character* player = aiworld::Player();
  if (player == nullptr || from == nullptr || to == nullptr) return nullptr;
  const Character* self = mOwner->GetCharacter();
  if (player == self) return nullptr;
  const float vx = to->x - from->x, vz = to->z - from->z;
  const float len = std::sqrt(vx * vx + vz * vz);
  float ahead = len < kMaxLookAhead ? len : kMaxLookAhead;
  float width = (self != nullptr ? self->mState.mPersonalSpace : 0.0f) + player->mState.mPersonalSpace + 0.05f;
  // Once blocked, the corridor grows, so a player at its edge does not make the kid stop and
  // start. With personal spaces of 0.3 each, the half width goes from 0.65 to 1.15 and the full
  // reach from 1.25 to 2.75.
  if (wasBlocked) {
    ahead += 1.0f;
    width += 0.5f;
  }
  const hmVector3 dir = hmAngle(std::atan2(vx, vz)).AsDir();
  const float rx = player->GetPosition().x - from->x, rz = player->GetPosition().z - from->z;
  const float f = rx * dir.x + rz * dir.z;
  const float s = rx * dir.z - rz * dir.x;
  return f > 0.0f && f < ahead + width && s > -width && s < width ? player : nullptr;
}

// Without physics, no path counts as blocked.
bool PoICompulsion::IsRayBlocked(const hmVector3& from, const hmVector3& to) const {
  PhysicsManager* physics = aiworld::Physics();
  float fraction = 1.0f;
  return physics != nullptr && physics->CastRay(&from, &to, 1, &fraction);
}

// Casts a fan of rays around the direction to the target and picks an open one, starting from the
// direction kept in mAvoidance by the last call. Returns false, with the kid's own position in
// out, when the chosen ray is blocked.
bool PoICompulsion::MoveWithObstacleAvoidance(float maxLength, const hmVector3* target, hmVector3* out) {
  const hmVector3 here = KidPosition();
  const hmVector3 origin(here.x, here.y + 0.4f, here.z);
  const float a = std::atan2(target->x - origin.x, target->z - origin.z);
  const Character* self = mOwner->GetCharacter();
  const float space = self != nullptr ? self->mState.mPersonalSpace : 0.0f;
  bool blocked[kNumRays];
  hmVector3 dirs[kNumRays];
  bool any = false;
  for (int i = 0; i < kNumRays; ++i) {
    dirs[i] = hmAngle(a + kRayAngles[i]).AsDir();
    float length = space + kRayDistances[i];
    if (length > maxLength) length = maxLength;
    const hmVector3 end(origin.x + dirs[i].x * length, origin.y, origin.z + dirs[i].z * length);
    blocked[i] = IsRayBlocked(origin, end);
    any = any || blocked[i];
  }
  if (!any) {
    *out = *target;
    mAvoidance = -1;
    return true;
  }
  bool nearBlocked[kNumRays];
  nearBlocked[0] = blocked[0];
  nearBlocked[kNumRays - 1] = blocked[kNumRays - 1];
  // A ray next to a blocked one counts as too close. If ray 3 alone is hit, 2, 3 and 4 are ruled
  // out and the search below settles on 5.
  for (int i = 1; i < kNumRays - 1; ++i) nearBlocked[i] = blocked[i - 1] || blocked[i] || blocked[i + 1];

  int c = mAvoidance == -1 ? kStraightAhead : mAvoidance;
  if (nearBlocked[c]) {
    // From straight ahead the smallest turns are tried first. A detour already under way turns
    // further outward on its own side, so the kid does not swing between left and right.
    if (c == kStraightAhead) {
      for (int t : {4, 2, 5, 1, 6, 0})
        if (!nearBlocked[t]) {
          c = t;
          break;
        }
    } else if (c > kStraightAhead) {
      while (nearBlocked[c] && c + 1 < kNumRays) ++c;
    } else {
      while (nearBlocked[c] && c - 1 >= 0) --c;
    }
  } else {
    // Eases back towards straight ahead while the way is open. Coming from 5 with ray 2 alone hit,
    // it moves to 4 and stops there, as 3 is too close.
    const int steps = c > kStraightAhead ? c - kStraightAhead : kStraightAhead - c;
    for (int k = 0; k < steps; ++k) {
      const int t = c < kStraightAhead ? c + 1 : c - 1;
      if (nearBlocked[t]) break;
      c = t;
    }
  }
  // Tests the ray itself and not its neighbours, so a narrow gap is still taken when nothing
  // better was found.
  if (blocked[c]) {
    *out = here;
    mAvoidance = -1;
    return false;
  }
  if (c == kStraightAhead) {
    *out = *target;
    mAvoidance = -1;
    return true;
  }
  *out = hmVector3(here.x + dirs[c].x * kDetourDistance, here.y, here.z + dirs[c].z * kDetourDistance);
  // Remembered so that the next call carries on with this detour.
  mAvoidance = c;
  return true;
}

void ActionPoICompulsion::Initialize(PoIInterpreter* interpreter, const ActionPoI* poi) {
  mAction = poi;
  mPoI = poi;
  mInterpreter = interpreter;
  const int anim = poi != nullptr ? poi->GetDatabaseAnimationIndex(PoI::kActionAnimation) : -1;
  // Rolled once here, so ShouldUsePoI gives the same answer for the whole drive. A point without
  // an animation is not used.
  mShouldUse = anim >= 0 && AIRand(0, 99) < poi->GetDatabaseUInt8(PoI::kActionAnimationChance);
}

int ActionPoICompulsion::SetPoIEdict() {
  const int duration = mAction->GetRandomDuration();
  const hmTagPoint use = mAction->GetUsePosition();
  const hmAngle heading = use.GetHeading();
  mEdict.SetAnimationInfo(mAction->GetDatabaseAnimationIndex(PoI::kActionAnimation), duration,
                          use.HasHeading() ? &heading : nullptr, -1.0f);
  return duration;
}

void TalkPoICompulsion::Initialize(PoIInterpreter* interpreter, const TalkPoI* poi) {
  mTalk = poi;
  mPoI = poi;
  mInterpreter = interpreter;
}

// Fills the edict by hand, so mAccomplished has to be reset here; left true from the walk, it
// would count the conversation as done at once.
int TalkPoICompulsion::SetPoIEdict() {
  const int duration = mTalk->GetRandomDuration();
  const hmTagPoint use = mTalk->GetUsePosition();
  mEdict.mKind = Edict::kConversation;
  mEdict.mConversation.mDurationMs = duration;
  mEdict.mConversation.mHasFacing = use.HasHeading();
  mEdict.mConversation.mFacing = use.HasHeading() ? hmAngle(use.GetHeading().GetValue()) : hmAngle();
  mEdict.mAccomplished = false;
  return duration;
}
