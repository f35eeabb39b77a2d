// The program as it ships, with one test-only watcher: it prints a line each
// time what it watches changes, so a headless run can show how the tetherball
// game went: "game STATE wraps W0 W1 rounds R0 R1 chances C hits H" while the
// game runs (player one's swing chances and hits), "record WINNER SCORE
// ACCURACY POWER MEGA" once the post-game screen has its record, "world" when
// the walkable world is back, and "profile stickers S marbles M won sticker
// K" for the working copy of the profile (S the stickers placed in its book)
// and the sticker the book was given to place.
#include <array>
#include <cstdio>
#include <string>

#include "core/profile.h"
#include "minigames/court/mgtetherball.h"
#include "tests/support/scenario_probe.h"
#include "ui/frontend/handlers/StickerBookHandlers.h"

namespace {

void Look(const MGTetherball& g, std::array<std::string, 1>& lines) {
  char line[160];
  if (g.mGameState == Minigame::MGSTATE_POSTGAME) {
    const PostGameInfo& r = g.mRecord;
    std::snprintf(line, sizeof line, "record %d %d %d %d %d", r.mWinner, r.mScores[0], r.mStats[0][0], r.mStats[0][1],
                  r.mStats[0][2]);
  } else {
    std::snprintf(line, sizeof line, "game %d wraps %d %d rounds %d %d chances %d hits %d", g.mGameState, g.mWraps[0],
                  g.mWraps[1], g.mRoundsWon[0], g.mRoundsWon[1], g.mStats[0].mSwingChances, g.mStats[0].mHits);
  }
  lines[0] = line;
}

// The game's line first, then the profile's in the same frame.
int Watch(int a, int b) {
  probe::WatchGame<MGTetherball, 1, &WorldMan::GetTetherballMinigame, &Look>(a, b);
  static probe::Line profile;
  if (CharacterProfile* p = CharacterProfile::mInstance; p != nullptr && p->GetProfile() != nullptr) {
    char line[96];
    const StickerBookHandlers* book = StickerBookHandlers::GetInstance();
    std::snprintf(line, sizeof line, "profile stickers %d marbles %d won sticker %d", p->GetTotalStickerCount(false),
                  p->GetTotalMarbleCount(), book != nullptr ? StickerBookHandlers::GetRewardSticker(0) : -1);
    profile.Say(line);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return probe::Main<&Watch>(argc, argv); }
