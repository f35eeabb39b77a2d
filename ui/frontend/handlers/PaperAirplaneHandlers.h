// Minimal form of the plane selection screen's handler set: it answers nothing.
#pragma once

#include "ui/frontend/handlers/MinimalHandlerSet.h"

class PaperAirplaneHandlers {
 public:
  BRISKO_MINIMAL_HANDLER_SET(PaperAirplaneHandlers)
};
