// Minimal form, to be replaced when the world subsystem lands.
#include "world/conversation/conversationmanager.h"

ConversationManager* ConversationManager::Get() {
  static ConversationManager manager;
  return &manager;
}
