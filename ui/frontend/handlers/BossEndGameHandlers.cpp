// Minimal form of the boss end-game screen's handler set.
#include "ui/frontend/handlers/BossEndGameHandlers.h"

BossEndGameHandlers* BossEndGameHandlers::GetInstance() {
  static BossEndGameHandlers handlers;
  return &handlers;
}

void BossEndGameHandlers::SetBeatenGame(int type, bool beaten) {
  if (type < 0 || type >= kNumBossGames) return;
  mBeaten[type] = beaten;
}

void BossEndGameHandlers::ClearAllBeatenGames() {
  for (bool& b : mBeaten) b = false;
}

bool BossEndGameHandlers::GetAreAllGamesBeaten() const {
  for (bool b : mBeaten)
    if (!b) return false;
  return true;
}
