// Minimal form of the end-of-tournament screen's handler set: it answers nothing.
#pragma once

#include "ui/frontend/handlers/MinimalHandlerSet.h"

class EndTourneyHandlers {
 public:
  BRISKO_MINIMAL_HANDLER_SET(EndTourneyHandlers)
};
