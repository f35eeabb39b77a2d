// Minimal form of the boss end-game screen's handler set: the seven beaten flags
// and the last beaten game.
#pragma once

#include "ui/frontend/handlers/MinimalHandlerSet.h"

class BossEndGameHandlers {
 public:
  BRISKO_MINIMAL_HANDLER_SET(BossEndGameHandlers)
  static constexpr int kNumBossGames = 7;

  static BossEndGameHandlers* GetInstance();

  void SetLastBeatenGame(int type) { mLastBeatenGame = type; }
  // A negative or too large index is ignored.
  void SetBeatenGame(int type, bool beaten);
  void ClearAllBeatenGames();
  bool GetAreAllGamesBeaten() const;
  bool IsGameBeaten(int type) const { return type >= 0 && type < kNumBossGames && mBeaten[type]; }

  int mLastBeatenGame = -1;

 private:
  bool mBeaten[kNumBossGames] = {};
};
