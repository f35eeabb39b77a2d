// Minimal form of the sticker store's handler set: it answers nothing.
#pragma once

#include "ui/frontend/handlers/MinimalHandlerSet.h"

class StickerStoreHandlers {
 public:
  BRISKO_MINIMAL_HANDLER_SET(StickerStoreHandlers)
};
