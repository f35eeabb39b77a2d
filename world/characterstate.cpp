/*
 * Holds what a kid is and where it stands: traits loaded from its database record, and the
 * position, facing, countdown and removal flags that change as it lives. Initialize fills the
 * traits and, for a kid with a conversation, takes the minigame's settings through SetMiniGame.
 * Update then runs with the physics body, which supplies the position unless a new one is waiting
 * to be pushed to it.
 */
#include "world/characterstate.h"

#include <cmath>
#include <initializer_list>

#include "core/db.h"
#include "engine/physics/physicscharacter.h"

namespace {

// Lets callers treat an empty string like a missing one.
const char* NonEmpty(const char* s) { return (s != nullptr && s[0] != '\0') ? s : nullptr; }

}  // namespace

// Sets the facing direction along with the angle, so the two agree from the start.
CharacterState::CharacterState() { SetRot(0.0f); }

void CharacterState::Initialize(unsigned long long key, GUID id) {
  mDatabaseKey = key;
  mID = id;
  mStaticAnim = kNoAnimState;
  mCelebrationAnim = kNoAnimState;
  mLinkedPlaceableName = "";
  mHeadTracking = -1;
  bkDBCollection* kid = bkIDatabase::GetCollection("bestiary", key);
  // Without a record, only the fields set above are reset; the rest keep their earlier values.
  if (kid == nullptr) return;

  mPersonalSpace = kid->GetFloatFromArray("personal_space", 0);
  mHeight = kid->GetFloatFromArray("height", 0);
  mRunSpeed = kid->GetFloatFromArray("speed_run", 0);
  mWalkSpeed = kid->GetFloatFromArray("speed_walk", 0);
  mSkipSpeed = kid->GetFloatFromArray("speed_skip", 0);
  mSneakSpeed = kid->GetFloatFromArray("speed_sneak", 0);
  const char* fx = kid->GetString("partfx");
  mPartFxName = fx != nullptr ? fx : "";
  if (!kid->GetVector3FromArray("partfx_loc", 0, mPartFxOffset)) mPartFxOffset = hmVector3(0.0f, 0.0f, 0.0f);
  // -1 marks a record that names no bone, which a plain read could not tell from bone 0.
  mPartFxBone = kid->Get("partfx_bone") != nullptr ? kid->GetInt32FromArray("partfx_bone", 0) : -1;
  mWanderWalkPercentage = kid->GetUInt8FromArray("ai_wander_walk_percentage", 0);
  mWanderRunPercentage = kid->GetUInt8FromArray("ai_wander_run_percentage", 0);
  mWanderSkipPercentage = kid->GetUInt8FromArray("ai_wander_skip_percentage", 0);
  mStatic = kid->GetBoolFromArray("ai_static", 0);
  mHeadTracking = kid->GetInt32FromArray("ai_head_tracking", 0);
  mHeadTrackingPercentage = kid->GetUInt8FromArray("ai_head_tracking_percentage", 0);
  mGender = kid->GetInt32FromArray("gender", 0);
  mPersonality = kid->GetInt32FromArray("personality", 0);
  mHighFiveable = kid->GetBoolFromArray("highfiveable", 0);
  mHasStickerKingIdle = kid->GetBoolFromArray("has_stickerking_idle", 0);

  const char* name = NonEmpty(kid->GetString("name"));
  mNameStringId = name != nullptr ? name : "T_InitialKeyboardText";

  // Other kids keep the empty name and kNoAnimState set at the top, even if their record has these
  // fields.
  if (mStatic) {
    if (const char* anim = NonEmpty(kid->GetString("ai_static_anim")))
      mStaticAnim = AnimationStateGraph::ConvertStringToState(anim);
    // The placeables of the walkable world resolve this name when they load.
    if (const char* placeable = NonEmpty(kid->GetString("ai_static_anim_linked_placeable")))
      mLinkedPlaceableName = placeable;
  }
  if (const char* celebration = NonEmpty(kid->GetString("celebration_anim")))
    mCelebrationAnim = AnimationStateGraph::ConvertStringToState(celebration);

  mNumConversations = 0;
  mStickerKid = false;
  mConversationPool = "";
  const int areaConversations = kid->GetArrayCount("area_conversations");
  const char* conversation = NonEmpty(kid->GetString("conversation"));
  // The area list wins over a single conversation by being present at all: an empty one still
  // makes a sticker kid, with no conversations. Null entries are skipped without leaving gaps.
  if (kid->Get("area_conversations") != nullptr) {
    mConversationPool = "sticker_kid_Area_conversation_pool";
    for (int i = 0; i < areaConversations && mNumConversations < kMaxConversations; ++i)
      if (const char* s = kid->GetArrayString("area_conversations", i)) mConversations[mNumConversations++] = s;
    mStickerKid = true;
  } else if (conversation != nullptr) {
    mConversationPool = conversation;
    mConversations[mNumConversations++] = conversation;
  }
  if (HasConversation()) {
    mConversationMinigame = kid->GetRefCollectionFromArray(bkIDatabase::GetKey("minigame"), 0);
    SetMiniGame(mConversationMinigame);
  }
  mDoingHighFive = false;
  // The null check above is the only early return, so every loaded record is released here.
  bkIDatabase::DestroyCollection(kid);
}

void CharacterState::SetMiniGame(unsigned long long minigameKey) {
  bkDBCollection* mg = bkIDatabase::GetCollection("minigames", minigameKey);
  // An unknown key leaves the previous minigame settings in place.
  if (mg == nullptr) return;
  mMinigameDifficulty = mg->GetInt32FromArray("minigame_difficulty", 0);
  mMinigameId = mg->GetInt32FromArray("minigame_id", 0);
  mDareCount = 0;
  for (const char* dare : {"minigame_dare_1", "minigame_dare_2", "minigame_dare_3"}) {
    const int v = mg->GetInt32FromArray(dare, 0);
    // Counting stops at the first value out of range, so a valid third dare after an invalid
    // second gives a count of 1.
    if (v < 0 || v > kMaxDareValue) break;
    ++mDareCount;
  }
  bkIDatabase::DestroyCollection(mg);
}

void CharacterState::Update(unsigned int ms, PhysicsCharacter* body) {
  if (body != nullptr) {
    // A position set from outside must reach the body first, or the body's old position would
    // overwrite it.
    if (mPositionPending)
      body->SetPosition(&mPosition);
    else
      mPosition = body->GetPosition();
  }
  mPositionPending = false;
  // Stops at 0, because unsigned subtraction would wrap: 10 left and a 16 ms frame gives 0.
  // CharacterMovement does nothing until it gets there.
  mCountdown = mCountdown > ms ? mCountdown - ms : 0;
  // Despawning takes several updates: the first raises mRemoveFromScene, the second lowers it and
  // sets the counter to 1, and each later one adds 1. The counter is in updates, not milliseconds.
  if (mRemoveFromScene || mDespawnCounter > 0) {
    mRemoveFromScene = false;
    ++mDespawnCounter;
  } else if (mDespawning) {
    mRemoveFromScene = true;
  }
}

void CharacterState::FaceDesiredPos(const hmVector3& target) {
  // Height is ignored. Angle 0 looks along +z, and a target straight along +x gives half pi.
  SetRot(std::atan2(target.x - mPosition.x, target.z - mPosition.z));
}

// Angle and direction must change together, so turn the kid through here rather than by setting
// mFacingAngle.
void CharacterState::SetRot(float angle) {
  mFacingAngle.Set(angle);
  mFacingDirection = mFacingAngle.AsDir();
}
