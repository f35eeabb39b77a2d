// Minimal form of the sticker book screen's handler set.
#include "ui/frontend/handlers/StickerBookHandlers.h"

StickerBookHandlers* StickerBookHandlers::GetInstance() {
  static StickerBookHandlers handlers;
  return &handlers;
}

void StickerBookHandlers::WonSticker(int minigameType, int sticker1, int sticker2, int sticker3) {
  mLastWonType = minigameType;
  mLastWonStickers[0] = sticker1;
  mLastWonStickers[1] = sticker2;
  mLastWonStickers[2] = sticker3;
  ++mWonCount;
}

void StickerBookHandlers::GotNewSticker(int minigameType, int sticker, int cost) {
  mLastBoughtType = minigameType;
  mLastBoughtSticker = sticker;
  mLastBoughtCost = cost;
  ++mBoughtCount;
}
