// What a kid is (its traits, read once from its "bestiary" entry) and what it
// is doing (position, facing, conversation and high-five flags, the despawn
// steps). Embedded in every character; the movement, controls, AI and
// indicator read and write it.
#pragma once

#include <cstdint>

#include "engine/animstate/animationstategraph.h"
#include "foundation/base/CString.h"
#include "foundation/base/GUID.h"
#include "foundation/math/hmangle.h"
#include "foundation/math/mat4math.h"

class PhysicsCharacter;

class CharacterState {
 public:
  using AnimStates = AnimationStateGraph::AnimStates;
  static constexpr AnimStates kNoAnimState = static_cast<AnimStates>(-1);
  // A dare value outside this range ends the count of a kid's dares.
  static constexpr int kMaxDareValue = 64;
  static constexpr int kNoMinigame = 10;

  CharacterState();

  void Initialize(unsigned long long key, GUID id);
  void SetMiniGame(unsigned long long minigameKey);
  // Hands a pending position to the body, else reads the body back; counts
  // the countdown down and takes the despawn steps.
  void Update(unsigned int ms, PhysicsCharacter* body);

  void FaceDesiredPos(const hmVector3& target);
  void SetRot(float angle);
  void SetPosition(const hmVector3& p) {
    mPosition = p;
    mPositionPending = true;
  }

  // Until the conversation records run the kid's branches, the state keeps
  // the last branch asked for.
  void StartConversation(int branch) {
    mLastBranch = branch;
    ++mConversationsStarted;
  }
  bool IsInConversation() const { return mInConversation; }
  void SetIsInConversation(bool b) { mInConversation = b; }
  bool HasConversation() const { return mConversationPool.length() > 0; }
  const CString& GetNameStringId() const { return mNameStringId; }
  void SaveConversationPositionAndRotation() {
    mConversationPosition = mPosition;
    mConversationRotation = mFacingAngle;
  }
  const hmVector3& GetConversationPosition() const { return mConversationPosition; }
  float GetConversationRotation() const { return mConversationRotation; }

  bool IsHighFiveable() const { return mHighFiveable; }
  bool IsDoingHighFive() const { return mDoingHighFive; }
  void SetIsDoingHighFive(bool b) { mDoingHighFive = b; }

  void GetPartFxInfo(CString& name, int& bone, hmVector3& offset) const {
    name = mPartFxName;
    bone = mPartFxBone;
    offset = mPartFxOffset;
  }

  unsigned long long mDatabaseKey = 0;
  unsigned int mCountdown = 0;
  float mPersonalSpace = 0.25f;
  float mHeight = 0.9f;
  float mRunSpeed = 5.0f;
  float mWalkSpeed = 2.5f;
  float mSkipSpeed = 4.0f;
  float mSneakSpeed = 1.0f;
  CString mPartFxName;
  hmVector3 mPartFxOffset{0.0f, 0.0f, 0.0f};
  int mPartFxBone = -1;
  hmVector3 mPosition{0.0f, 0.0f, 0.0f};
  bool mPositionPending = false;
  hmVector3 mFacingDirection{0.0f, 0.0f, 1.0f};
  hmAngle mFacingAngle;
  bool mDespawning = false;
  bool mRemoveFromScene = false;
  int mDespawnCounter = 0;
  bool mMovementAnimations = true;
  uint8_t mWanderWalkPercentage = 50;
  uint8_t mWanderRunPercentage = 50;
  uint8_t mWanderSkipPercentage = 0;
  bool mStatic = false;
  AnimStates mStaticAnim = kNoAnimState;
  CString mLinkedPlaceableName;
  int mHeadTracking = 0;
  uint8_t mHeadTrackingPercentage = 0;
  AnimStates mCelebrationAnim = kNoAnimState;
  GUID mID;
  bool mStickerKid = false;
  int mGender = 0;
  int mPersonality = 0;
  int mMinigameDifficulty = 0;
  int mMinigameId = kNoMinigame;
  int mDareCount = 0;
  bool mConversationsAllowed = true;
  bool mHighFiveable = false;
  bool mDoingHighFive = false;
  bool mHasStickerKingIdle = false;

  // The conversation side: the pool's name ("sticker_kid_Area_conversation_pool"
  // for a sticker kid), its conversations and the minigame it leads to.
  CString mConversationPool;
  static constexpr int kMaxConversations = 16;
  CString mConversations[kMaxConversations];
  int mNumConversations = 0;
  unsigned long long mConversationMinigame = 0;
  bool mInConversation = false;
  CString mNameStringId;
  hmVector3 mConversationPosition{0.0f, 0.0f, 0.0f};
  float mConversationRotation = 0.0f;
  int mLastBranch = -1;
  int mConversationsStarted = 0;
};
