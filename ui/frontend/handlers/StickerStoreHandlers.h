// The sticker store of the world: a cover that lists the minigames, one page
// per minigame of ability stickers priced in marbles, and the purchase
// confirmation. The profile spends the marbles, gives the ability and shows
// the new sticker in the sticker book.
#pragma once

#include <cstdint>

#include "ui/frontend/broker.h"

class StickerStoreLVHandlers : public Qip::LoadVariablesHandler5 {
 public:
  StickerStoreLVHandlers();
  virtual ~StickerStoreLVHandlers();
  void DoJobLV(int32_t index, const Qip::CmdDecomposer& request, Qip::CmdComposer& reply) override;
};

class StickerStoreFSHandlers : public Qip::FSCommandHandler5 {
 public:
  StickerStoreFSHandlers();
  virtual ~StickerStoreFSHandlers();
  void DoJobFS(int32_t index, const Qip::CmdDecomposer& command) override;
};

class StickerStoreHandlers {
 public:
  static constexpr int kMaxPageStickers = 5;
  static constexpr int kConfirmTextSize = 256;

  static void Create();
  static void Destroy();
  // Destroy under the spelling this set shares with a few others; both do
  // the same.
  static void Destory() { Destroy(); }
  static StickerStoreHandlers* GetInstance() { return s_pInstance; }
  virtual ~StickerStoreHandlers();

  // The position of a sticker among the current page's, -1 when not listed.
  static int FindStickerIndex(int stickerId);
  // The confirmation text of the chosen sticker and price, by region build.
  static void FormatPurchaseText(int minigameType, int stickerId, int price, char16_t* out);

  static int GetMinigameType();
  static int GetChosenSticker();

 private:
  StickerStoreHandlers();
  static StickerStoreHandlers* s_pInstance;
  StickerStoreLVHandlers* mpLV = nullptr;
  StickerStoreFSHandlers* mpFS = nullptr;
};
