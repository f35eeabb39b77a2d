/*
 * Carries out the edicts of a kid's brain through its movement and animation. On each update the
 * brain thinks first; then a new edict is taken up, or the present one is tested and reported back
 * once accomplished. An edict still in force is processed again every update, so the Process
 * methods must tolerate repeated calls and use mStartedAnimation and mTalking to start an
 * animation once. The control holds the brain and destroys it through the AI system when another
 * replaces it.
 */
#include "world/aicharactercontrol.h"

#include <cmath>

#include "engine/animstate/animationstate.h"
#include "world/ai/aientity.h"
#include "world/ai/compulsion.h"
#include "world/ai/zizizurevor.h"
#include "world/character.h"
#include "world/charactermovement.h"
#include "world/characterstate.h"

namespace {

constexpr float kPi = 3.14159265f;
constexpr AnimationStateGraph::AnimStates kNoAnim = static_cast<AnimationStateGraph::AnimStates>(-1);

// Measured on the ground plane; height is ignored, so a target above or below the kid still counts
// as reached.
float DistanceSq(const hmVector3& a, const hmVector3& b) {
  const float dx = a.x - b.x, dz = a.z - b.z;
  return dx * dx + dz * dz;
}

}  // namespace

const AICharacterControl::AnimStates AICharacterControl::kConversationEdictAnimations[kNumConversationAnimations] = {
    AnimationStateGraph::ANIM_AI_CONV01, AnimationStateGraph::ANIM_AI_CONV02, AnimationStateGraph::ANIM_AI_CONV03,
    AnimationStateGraph::ANIM_AI_CONV04, AnimationStateGraph::ANIM_AI_CONV05, AnimationStateGraph::ANIM_AI_CONV06};

AICharacterControl::~AICharacterControl() { DestroyAIEntity(); }

AnimationState* AICharacterControl::Animation() const {
  return mCharacter != nullptr && mCharacter->mAnimationReady ? mCharacter->mAnimation : nullptr;
}

void AICharacterControl::SetAIEntity(AIEntity* entity) {
  // The edict came from the old brain, so the pointer is dropped before that brain is destroyed.
  // Passing the same brain again keeps it but forgets the edict.
  mEdict = nullptr;
  if (mEntity != nullptr && mEntity != entity)
    if (ZizizurEvor* ai = ZizizurEvor::Get()) ai->DestroyAIEntity(mEntity);
  mEntity = entity;
}

void AICharacterControl::Update(int ms, CharacterMovement* movement, CharacterState* state) {
  if (mEntity == nullptr) {
    if (movement != nullptr) movement->StopMovement();
    return;
  }
  mEntity->Think(ms, AI_DEPTH_EVALUATE);
  if (mEntity->HasNewEdict()) {
    // A new edict is not tested in the update that brings it; it is processed first, which sets
    // the durations and limits that later tests read.
    SetCurrentEdict(mEntity->GetEdict());
  } else if (IsEdictAccomplished(ms, mEdict, movement, state)) {
    mEntity->SetEdictAccomplished(mEdict);
    return;
  }
  if (!gEnableAI) {
    if (movement != nullptr) movement->StopMovement();
    return;
  }
  ProcessEdict(mEdict, movement, state);
}

void AICharacterControl::SetCurrentEdict(const Edict* e) {
  // With no started animation, the next ProcessAnimation starts one, even if the new edict asks
  // for the same state as the last.
  mStartedAnimation = kNoAnim;
  mAnimationElapsed = 0;
  mEdict = e;
  if (e != nullptr && e->mKind == Edict::kConversation) {
    mConversationTime = 0;
    PickRandomConversationAnimation();
  }
}

// Also advances the animation and conversation timers, so it must run just once per update or the
// times run fast.
bool AICharacterControl::IsEdictAccomplished(int ms, const Edict* e, CharacterMovement*, CharacterState* state) {
  if (e == nullptr) return false;
  switch (e->mKind) {
    case Edict::kNone: return true;
    case Edict::kMovement: {
      const float tol = e->mMovement.mTolerance;
      // Both sides are squared to avoid a root: a tolerance of 0.5 accepts squared distances below
      // 0.25. The kid must also face the target's heading, if it has one.
      return state != nullptr && DistanceSq(state->mPosition, e->mMovement.mTarget.GetPos()) < tol * tol &&
             IsFacingDirection(state->mFacingAngle, &e->mMovement.mTarget);
    }
    case Edict::kAnimation: {
      // The graph leaving the started state marks the end. Without an animation the time is
      // counted instead, and an edict with no duration is done at the first test.
      if (AnimationState* anim = Animation()) return anim->GetCurrentState() != mStartedAnimation;
      mAnimationElapsed += ms;
      return mAnimationDuration <= 0 || mAnimationElapsed >= mAnimationDuration;
    }
    case Edict::kConversation:
      mConversationTime += ms;
      mWait -= ms;
      // A limit of -1 means no end: the conversation lasts until the brain gives another edict.
      return mConversationLimit != -1 && mConversationTime >= mConversationLimit;
    default: return false;
  }
}

bool AICharacterControl::IsFacingDirection(float angle, const hmTagPoint* target) {
  if (target == nullptr || !target->HasHeading()) return true;
  float d = std::fabs(target->GetHeading().GetValue() - angle);
  // Takes the short way round the circle. For a target of 6.2 and an angle of 0.1 the difference
  // 6.1 exceeds pi and becomes about 0.18. This needs both angles within the same single turn.
  if (d > kPi) d = std::fabs(d - kHmTwoPi);
  return d <= kFacingTolerance;
}

void AICharacterControl::ProcessEdict(const Edict* e, CharacterMovement* movement, CharacterState* state) {
  if (movement == nullptr) return;
  if (e == nullptr) {
    movement->StopMovement();
    return;
  }
  switch (e->mKind) {
    case Edict::kMovement: ProcessMovement(e->mMovement, movement, state); break;
    case Edict::kAnimation: ProcessAnimation(e->mAnimation, movement); break;
    case Edict::kConversation: ProcessConversation(e->mConversation, movement); break;
    default: break;
  }
}

void AICharacterControl::ProcessMovement(const EdictMovementInfo& part, CharacterMovement* movement,
                                         CharacterState* state) {
  const hmTagPoint& target = part.mTarget;
  const float d2 = DistanceSq(state->mPosition, target.GetPos());
  // Same distance test as in IsEdictAccomplished, so a kid that has arrived stands and turns until
  // the facing test passes too.
  if (d2 < part.mTolerance * part.mTolerance) {
    if (target.HasHeading()) movement->SetFacingAngle(&target.GetHeading());
    movement->StopMovement();
    return;
  }
  float speed = state->mRunSpeed;
  switch (part.mWanderType) {
    case Enums::AI_WANDER_WALK: speed = state->mWalkSpeed; break;
    case Enums::AI_WANDER_RUN: speed = state->mRunSpeed; break;
    case Enums::AI_WANDER_SKIP: speed = state->mSkipSpeed; break;
    case Enums::AI_WANDER_SNEAK: speed = state->mSneakSpeed; break;
    // Runs while at least one unit away and walks the rest; the choice is made afresh on each call
    // as the distance shrinks.
    case Enums::AI_WANDER_WALK_OR_RUN: speed = d2 >= 1.0f ? state->mRunSpeed : state->mWalkSpeed; break;
    default: break;
  }
  movement->SetWaypoints(&target.GetPos(), 1, part.mWanderType);
  movement->SetMoveSpeed(speed);
  if (part.mFaceWhileMoving && target.HasHeading()) movement->SetFacingAngle(&target.GetHeading());
}

void AICharacterControl::ProcessAnimation(const EdictAnimationInfo& part, CharacterMovement* movement) {
  if (part.mHasDirection) movement->SetFacingAngle(&part.mDirection);
  // The facing above is renewed on every call, but the animation is started once; starting it
  // again would keep it from ending.
  if (mStartedAnimation != kNoAnim) return;
  mAnimationDuration = part.mDurationMs > 0 ? part.mDurationMs : -1;
  mStartedAnimation = part.mState;
  mAnimationElapsed = 0;
  if (AnimationState* anim = Animation()) {
    anim->SetNextAnimState(part.mState, true, mAnimationDuration);
    // A negative start time leaves the state's time as it is.
    if (part.mStartTime >= 0.0f) anim->SetStateTime(part.mStartTime);
  }
  movement->StopMovement();
}

void AICharacterControl::ProcessConversation(const EdictConversationInfo& part, CharacterMovement* movement) {
  mConversationLimit = part.mDurationMs > 0 ? part.mDurationMs : -1;
  movement->StopMovement();
  if (part.mHasFacing) movement->SetFacingAngle(&part.mFacing);
  AnimationState* anim = Animation();
  // Pauses and talks alternate. With a wait of 900 ms the talk starts once 900 ms have passed;
  // without an animation it ends when mWait reaches -2000, about 2900 ms after the pick. Each
  // ending picks a new animation and a new pause.
  if (mTalking) {
    // Without an animation the talk lasts until the next pause.
    const bool ended = anim != nullptr ? anim->GetCurrentState() != mTalkAnimation : mWait <= -2000;
    if (ended) PickRandomConversationAnimation();
  } else if (mWait <= 0) {
    if (anim != nullptr) anim->SetNextAnimState(mTalkAnimation, false, 0);
    mTalking = true;
  }
}

void AICharacterControl::PickRandomConversationAnimation() {
  mTalkAnimation = kConversationEdictAnimations[AIRand(0, kNumConversationAnimations - 1)];
  // The pause in milliseconds before the talk; IsEdictAccomplished counts it down and on below
  // zero.
  mWait = AIRand(200, 2500);
  mTalking = false;
}
