// Minimal form of the sticker book screen's handler set: it keeps the rewards it
// is told about.
#pragma once

#include "ui/frontend/handlers/MinimalHandlerSet.h"

class StickerBookHandlers {
 public:
  BRISKO_MINIMAL_HANDLER_SET(StickerBookHandlers)
  static StickerBookHandlers* GetInstance();

  void WonSticker(int minigameType, int sticker1, int sticker2, int sticker3);
  void GotNewSticker(int minigameType, int sticker, int cost);
  void GotFinalSticker() { ++mFinalStickers; }

  int mLastWonType = -1;
  int mLastWonStickers[3] = {0, 0, 0};
  int mWonCount = 0;
  int mLastBoughtType = -1;
  int mLastBoughtSticker = 0;
  int mLastBoughtCost = 0;
  int mBoughtCount = 0;
  int mFinalStickers = 0;
};
