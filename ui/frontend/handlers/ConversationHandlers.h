// Minimal form of the conversation screen's handler set: it answers nothing.
#pragma once

#include "ui/frontend/handlers/MinimalHandlerSet.h"

class ConversationHandlers {
 public:
  BRISKO_MINIMAL_HANDLER_SET(ConversationHandlers)
};
