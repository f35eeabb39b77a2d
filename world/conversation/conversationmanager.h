// The conversation manager's archive and pools: every conversation record is
// loaded from the archive at world start, and kids take pools of
// conversation identifiers. Running a conversation (its texts, responses and
// end callback's outcome) is still in minimal form: only the
// end-of-conversation callback is kept.
#pragma once

#include <cstdint>

#include "world/conversation/conversation.h"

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

  EndCallback mEndCallback = nullptr;
  Conversation* mConversations[kMaxConversations] = {};
  int mNumConversations = 0;
  ConversationPool mPools[kMaxPools];
  int mNumPools = 0;
  bool mLoaded = false;
};
