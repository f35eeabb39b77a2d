// The conversation overlay ("Conversation"): the speaker's name, the current
// line, the player's possible answers, the answer chosen and the next line,
// all through the world's conversation manager.
#pragma once

#include "ui/frontend/broker.h"

class ConversationLVHandlers : public Qip::LoadVariablesHandler5 {
 public:
  static constexpr int kNameIdSize = 32;  // terminator included
  static constexpr int kTextSize = 2048;  // wide characters of a line or an answer

  ConversationLVHandlers();
  virtual ~ConversationLVHandlers();
  void DoJobLV(int32_t index, const Qip::CmdDecomposer& request, Qip::CmdComposer& reply) override;

  // Cut to 31 characters.
  void SetNameId(const char* key);
  const char* GetNameId() const { return mNameId; }

 private:
  char mNameId[kNameIdSize] = {};
};

class ConversationFSHandlers : public Qip::FSCommandHandler5 {
 public:
  ConversationFSHandlers();
  virtual ~ConversationFSHandlers();
  void DoJobFS(int32_t index, const Qip::CmdDecomposer& command) override;
};

class ConversationHandlers {
 public:
  static void Create();
  static void Destroy();
  static ConversationHandlers* GetInstance() { return s_pInstance; }
  virtual ~ConversationHandlers();

  // The conversation manager stores the speaker's name key when a
  // conversation starts; nothing while the set does not exist.
  static void SetSpeakerNameId(const char* key);
  ConversationLVHandlers* GetLV() const { return mpLV; }

 private:
  ConversationHandlers();
  static ConversationHandlers* s_pInstance;
  ConversationLVHandlers* mpLV = nullptr;
  ConversationFSHandlers* mpFS = nullptr;
};
