// The sticker book of the world: its cover (the world's pause screen, with
// music, save, back to the world and quit), its nine pages of placed
// stickers, ability stickers and progress counts, and the reward view of
// stickers just won or bought. The stickers belong to the profile, which opens
// and closes the book and tells this set which reward to show.
#pragma once

#include <cstdint>

#include "ui/frontend/broker.h"

class StickerBookLVHandlers : public Qip::LoadVariablesHandler5 {
 public:
  StickerBookLVHandlers();
  virtual ~StickerBookLVHandlers();
  void DoJobLV(int32_t index, const Qip::CmdDecomposer& request, Qip::CmdComposer& reply) override;

  // The marble cost of a sticker of a page, -1 when no ability record names
  // it and on the pages without abilities.
  static int GetStickerCost(int page, int stickerId);
  // The sticker of an ability of a page, -1 when none.
  static int GetAbilityStickerId(int page, int ability);
};

class StickerBookFSHandlers : public Qip::FSCommandHandler5 {
 public:
  StickerBookFSHandlers();
  virtual ~StickerBookFSHandlers();
  void DoJobFS(int32_t index, const Qip::CmdDecomposer& command) override;
};

class StickerBookHandlers {
 public:
  static constexpr int kNoPage = 10;
  static constexpr int kFinalStickerPage = 7;
  static constexpr int kNumPages = 9;
  static constexpr int kMaxPageStickers = 8;
  static constexpr int kKeySize = 64;

  static void Create();
  static void Destroy();
  // Destroy under the spelling this set shares with a few others; both do
  // the same.
  static void Destory() { Destroy(); }
  // The set, or null outside the world.
  static StickerBookHandlers* GetInstance() { return s_pInstance; }
  virtual ~StickerBookHandlers();

  void WonSticker(int minigameType, int sticker1, int sticker2, int sticker3);
  void GotNewSticker(int minigameType, int sticker, int cost);
  void GotFinalSticker();

  // The name ("T_StickerName_") or description ("T_StickerDesc_") key of a
  // sticker of a page; the pages without a minigame word leave it out.
  static void StickerKey(const char* prefix, int page, int sticker, char* out);

  // The page shown and the reward waiting to be shown (kind 0 none, 1 won, 2
  // bought; its stickers 0 to 2 and cost).
  static int GetCurrentPage();
  static int GetRewardKind();
  static int GetRewardSticker(int i);
  static int GetRewardCost();

 private:
  StickerBookHandlers();
  static StickerBookHandlers* s_pInstance;
  StickerBookLVHandlers* mpLV = nullptr;
  StickerBookFSHandlers* mpFS = nullptr;
};
