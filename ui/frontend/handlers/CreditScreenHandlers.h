// Minimal form of the credits screen's handler set: it answers nothing.
#pragma once

#include "ui/frontend/handlers/MinimalHandlerSet.h"

class CreditScreenHandlers {
 public:
  BRISKO_MINIMAL_HANDLER_SET(CreditScreenHandlers)
};
