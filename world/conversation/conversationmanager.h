// Minimal form of the conversation manager, to be replaced when the world
// subsystem lands: it only keeps the end-of-conversation callback.
#pragma once

class ConversationManager {
 public:
  using EndCallback = void (*)(int outcome);

  static ConversationManager* Get();
  void SetConversationEndCallback(EndCallback callback) { mEndCallback = callback; }
  EndCallback GetConversationEndCallback() const { return mEndCallback; }

 private:
  EndCallback mEndCallback = nullptr;
};
