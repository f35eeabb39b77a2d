// The conversation manager: every conversation record, loaded from the
// archive at world start, the kids' pools of conversation identifiers, and the
// one conversation running between the player's kid and a speaker: its camera,
// controller state, overlay, texts and responses, and what a chosen response
// does (start the speaker's minigame or a dare, branch, or end the talk).
#pragma once

#include <cstdint>

#include "foundation/base/GUID.h"
#include "foundation/math/mat4math.h"
#include "world/conversation/conversation.h"

class Character;

// The root a conversation starts at.
using ConversationBranchType = int;

class ConversationManager {
 public:
  using EndCallback = void (*)(int outcome);
  static constexpr int kMaxConversations = 100;
  static constexpr int kMaxPools = 32;
  static constexpr const char* kArchivePath = "data\\conversation\\conversation.viv";

  // The one manager, made on first use.
  static ConversationManager* Get();
  // Loads the archive (once) into the manager.
  static ConversationManager* Create();
  // Frees the conversations and the pools.
  static void Destroy();

  // The conversations live in the game's pools, which end with the program;
  // Destroy gives them back while the pools are still up.
  ~ConversationManager() = default;

  void SetConversationEndCallback(EndCallback callback) { mEndCallback = callback; }
  EndCallback GetConversationEndCallback() const { return mEndCallback; }

  // Reads every entry of the archive at path; an entry that cannot be read
  // keeps no lines. Entries past the hundredth are left out. Returns how many
  // conversations were made.
  int LoadConversationFiles(const char* path);
  // The same over an archive image already in memory.
  int LoadConversationArchive(const void* archive, int size);
  void FreeConversations();

  // Running a conversation.
  static constexpr int kFrameCameraTransitionMs = 750;
  static constexpr int kHingeCameraTransitionMs = 1000;
  static constexpr int kOpenSound = 28;
  static constexpr int kCloseSound = 29;
  static constexpr int kMaxNameId = 36;
  void BeginConversation(ConversationPool* pool, hmVector3 playerPos, hmVector3 npcPos, Character* speaker,
                         const char* nameId, unsigned long long minigameKey, ConversationBranchType branch);
  void ShowScreen();
  static void CameraFinishedTransitionCallback(void* manager);
  // The current line and the talk animation and speech that go with it.
  void GetText(char16_t* buffer, int length);
  void GetResponse(int i, char16_t* buffer, int length);
  int GetNumResponses() const;
  void DoNextText();
  // True while the conversation goes on.
  bool ProcessPlayerResponse(int choice);
  void ExitConversation(int action);
  void FinishConversationStoreExit();
  static int GetGenderAudioId(int gender) { return gender == 0 ? 0 : gender == 1 ? 1 : 2; }
  static int GetPersonalityAudioId(int personality) { return personality >= 0 && personality <= 4 ? personality : 5; }

  // The pool of a kid that talks, made on its first conversation and kept
  // while the kid lives.
  ConversationPool* GetCharacterPool(Character* kid);

  Character* GetSpeaker() const { return mSpeaker; }
  Conversation* GetCurrentConversation() const { return mCurrent; }
  const ConversationNode* GetCurrentNode() const { return mNode; }
  const char* GetSpeakerNameId() const { return mNameId; }
  bool IsStoreExitPending() const { return mStoreExitPending; }

  static uint32_t GenerateConversationId(const char* name);
  int GetNumConversations() const { return mNumConversations; }
  Conversation* GetConversation(int i) const;
  Conversation* FindConversation(uint32_t id) const;

  // A new pool for name (null for an empty name or when all slots are taken).
  ConversationPool* GetPool(const char* name, bool addSelf);
  void FreePool(ConversationPool* pool);
  int GetNumPools() const { return mNumPools; }

 private:
  ConversationManager() = default;
  // Root i of the current conversation; none (with a line) when it has no such root.
  void SetRoot(int i);
  bool PlayerInConversation() const;
  void ReturnCamera();
  void ReturnSpeaker();

  EndCallback mEndCallback = nullptr;
  unsigned long long mMinigameKey = 0;
  Conversation* mCurrent = nullptr;
  Character* mSpeaker = nullptr;
  const ConversationNode* mNode = nullptr;
  ConversationPool* mCurrentPool = nullptr;
  bool mStoreExitPending = false;
  char mNameId[kMaxNameId] = {};
  // One talking kid's pool per character slot, while that kid lives.
  static constexpr int kSlots = 29;
  ConversationPool* mKidPools[kSlots] = {};
  GUID mKidPoolOwners[kSlots];
  Conversation* mConversations[kMaxConversations] = {};
  int mNumConversations = 0;
  ConversationPool mPools[kMaxPools];
  int mNumPools = 0;
  bool mLoaded = false;
};
