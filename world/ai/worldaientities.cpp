/*
 * Each brain here answers EvaluateCompulsions with one kind of drive, and only when its own fixed
 * priority is above the one passed in. The drives come from the shared compulsion pool, so null
 * can also mean that the pool is exhausted. Setters that change what a brain wants clear the
 * present compulsion, so that a later evaluation builds one from the new values.
 */
#include "world/ai/worldaientities.h"

#include "engine/physics/physicsdynamiccharacter.h"
#include "world/ai/compulsions.h"
#include "world/ai/zizizurevor.h"
#include "world/character.h"

namespace {

// These run at static initialisation, before the AI system is created and sizes its entity pool
// from the maximum. A brain class left out may be too large for the slots, and NewAIEntity then
// returns null.
const ZizizurEvor::AIEntitySizeTracker kPlaySize(sizeof(MetaWorldPlayAIEntity));
const ZizizurEvor::AIEntitySizeTracker kStaticSize(sizeof(MetaWorldStaticAIEntity));
const ZizizurEvor::AIEntitySizeTracker kMoveSize(sizeof(SimpleMovementAIEntity));

}  // namespace

bool MetaWorldPlayAICharacterListener::OverlapAddedCallback(const PhysicsUserData*) {
  if (auto* moving = dynamic_cast<PhysicsDynamicCharacter*>(mCharacter)) moving->mNoSnap = true;
  return true;
}

MetaWorldPlayAIEntity::MetaWorldPlayAIEntity(Character* character) : AIEntity(character) {
  // Only a moving proxy reports overlaps.
  if (character != nullptr)
    if (auto* moving = dynamic_cast<PhysicsDynamicCharacter*>(character->mPhysics)) mListener.emplace(moving, this);
  CreatePoIInterpreter();
}

MetaWorldPlayAIEntity::~MetaWorldPlayAIEntity() {
  DestroyPoIInterpreter();
  mListener.reset();
}

Compulsion* MetaWorldPlayAIEntity::EvaluateCompulsions(int, unsigned char priority, AIThinkDepth, AIThinkLoD) {
  if (priority >= kWanderPriority) return nullptr;
  return NewCompulsion<WanderCompulsion>(static_cast<AIEntity*>(this), kWanderPriority);
}

void MetaWorldStaticAIEntity::SetAnimID(int state) {
  // Setting the same state again leaves the running drive alone, so the loop is not restarted.
  if (state == mAnimState) return;
  SetCompulsion(nullptr);
  mAnimState = state;
}

Compulsion* MetaWorldStaticAIEntity::EvaluateCompulsions(int, unsigned char priority, AIThinkDepth, AIThinkLoD) {
  const Character* c = GetCharacter();
  if (priority >= kStaticPriority || c == nullptr) return nullptr;
  if (c->mState.IsInConversation() || c->mState.IsDoingHighFive()) return nullptr;
  return NewCompulsion<StaticAnimCompulsion>(static_cast<AIEntity*>(this), kStaticPriority, mAnimState, mLinked);
}

void SimpleMovementAIEntity::SetDestination(const hmTagPoint* target, Callback callback, void* data) {
  // A null target keeps the stored destination but still replaces the callback and its data.
  if (target != nullptr) {
    mDestination = *target;
    // Stored wrapped into [0, 2 pi).
    if (mDestination.HasHeading()) mDestination.SetHeading(hmAngle(mDestination.GetHeading().GetValue()));
  }
  mCallback = callback;
  mData = data;
  mHasDestination = true;
  SetCompulsion(nullptr);
}

Compulsion* SimpleMovementAIEntity::EvaluateCompulsions(int, unsigned char priority, AIThinkDepth, AIThinkLoD) {
  if (priority >= kMovePriority || !mHasDestination) return nullptr;
  auto* c = NewCompulsion<MoveToPointCompulsion>(static_cast<AIEntity*>(this), kMovePriority);
  if (c == nullptr) return nullptr;
  c->SetDestination(&mDestination, mCallback, mData);
  // The wander type is read when the drive is built, so a change made later waits for the next
  // drive.
  c->SetAIWanderType(mWanderType);
  return c;
}
