// Minimal form of the profile screens's handler set: it answers nothing.
#pragma once

#include "ui/frontend/handlers/MinimalHandlerSet.h"

class ProfileHandlers {
 public:
  BRISKO_MINIMAL_HANDLER_SET(ProfileHandlers)
};
