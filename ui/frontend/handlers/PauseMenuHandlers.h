// Minimal form of the pause menu's handler set: it answers nothing.
#pragma once

#include "ui/frontend/handlers/MinimalHandlerSet.h"

class PauseMenuHandlers {
 public:
  BRISKO_MINIMAL_HANDLER_SET(PauseMenuHandlers)
};
