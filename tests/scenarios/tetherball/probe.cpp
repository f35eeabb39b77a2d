// The program as it ships, with one test-only watcher: it prints a line each
// time what it watches changes, so a headless run can show how the tetherball
// game went: "game STATE wraps W0 W1 rounds R0 R1 chances C hits H" while the
// game runs (player one's swing chances and hits), "record WINNER SCORE
// ACCURACY POWER MEGA" once the post-game screen has its record, "world" when
// the walkable world is back, and "profile stickers S marbles M won sticker
// K" for the working copy of the profile (S the stickers placed in its book)
// and the sticker the book was given to place.
#include <cstdio>
#include <cstring>
#include <string>

#include "core/Main.h"
#include "core/profile.h"
#include "foundation/system/systask.h"
#include "minigames/court/mgtetherball.h"
#include "minigames/minigameclasses.h"
#include "sdk/os/os.h"
#include "ui/frontend/handlers/StickerBookHandlers.h"
#include "world/WorldManager.h"

namespace {

void Say(std::string& last, const std::string& line) {
  if (line == last) return;
  last = line;
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

int Watch(int, int) {
  static std::string game, profile;
  if (gWorld != nullptr) {
    if (const auto* g = static_cast<const MGTetherball*>(gWorld->GetTetherballMinigame())) {
      char line[160];
      std::snprintf(line, sizeof line, "game %d wraps %d %d rounds %d %d chances %d hits %d", g->mGameState,
                    g->mWraps[0], g->mWraps[1], g->mRoundsWon[0], g->mRoundsWon[1], g->mStats[0].mSwingChances,
                    g->mStats[0].mHits);
      if (g->mGameState == Minigame::MGSTATE_POSTGAME) {
        const PostGameInfo& r = g->mRecord;
        std::snprintf(line, sizeof line, "record %d %d %d %d %d", r.mWinner, r.mScores[0], r.mStats[0][0],
                      r.mStats[0][1], r.mStats[0][2]);
      }
      Say(game, line);
    } else if (!gWorld->mMinigameRunning && !game.empty()) {
      Say(game, "world");
    }
  }
  if (CharacterProfile* p = CharacterProfile::mInstance; p != nullptr && p->GetProfile() != nullptr) {
    char line[96];
    const StickerBookHandlers* book = StickerBookHandlers::GetInstance();
    std::snprintf(line, sizeof line, "profile stickers %d marbles %d won sticker %d", p->GetTotalStickerCount(false),
                  p->GetTotalMarbleCount(), book != nullptr ? StickerBookHandlers::GetRewardSticker(0) : -1);
    Say(profile, line);
  }
  return 0;
}

void OnStep(const char* step) {
  if (std::strcmp(step, "screenshots") == 0) SYNCTASK_add(&Watch, -1, 0);
}

}  // namespace

int main(int argc, char** argv) {
  OSHostSetArgs(argc, argv);
  RegisterMinigameClasses();
  SetStartupTrace(&OnStep);
  MainThread(argc, argv);
  return 0;
}
