// Minimal form of a world character, to be replaced when the world subsystem
// lands: the fields the profile reads and the two calls it makes.
#pragma once

#include <cstdint>

#include "foundation/math/mat4math.h"

class Character {
 public:
  const hmVector3& GetPosition() const { return mPosition; }

  // Starts a branch of the character's conversation. Until the conversation
  // system exists this only remembers the branch.
  void StartConversation(int branch);
  // Recomputes the NPC indicator bubble from the profile; counted for now.
  void UpdateNpcIndicatorState();

  hmVector3 mPosition{0.0f, 0.0f, 0.0f};
  uint64_t mDatabaseKey = 0;  // its collection in the class "bestiary"
  uint8_t mIsSpecial = 0;
  int32_t mLevel = 0;
  int32_t mMinigameType = 0;  // Enums::MinigameType
  int32_t mDareCount = 0;

  // Where a conversation started, so a minigame can put the kid back.
  void SaveConversationPositionAndRotation() {
    mConversationPosition = mPosition;
    mConversationRotation = mFacing;
  }
  // The kid's control: the player's (local) or the AI's.
  void SetLocalControl(bool local) { mLocalControl = local; }

  hmVector3 mConversationPosition{0.0f, 0.0f, 0.0f};
  float mConversationRotation = 0.0f;
  float mFacing = 0.0f;
  bool mPositionChanged = false;
  bool mLocalControl = true;

  int mLastBranch = -1;
  int mConversationsStarted = 0;
  int mIndicatorUpdates = 0;
};
