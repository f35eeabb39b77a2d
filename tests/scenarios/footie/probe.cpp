// The program as it ships, with one test-only watcher: it prints a line each
// time what it watches changes, so a headless run can show how the footie
// game went: "game STATE goals G0 G1 touches T rally R saves S" while the
// game runs, "record OUTCOME SCORE GOALS0 GOALS1 REPLAY" once the post-game
// screen has its record, and "world" when the walkable world is back.
#include <cstdio>
#include <string>

#include "core/Main.h"
#include "foundation/system/systask.h"
#include "minigames/minigameclasses.h"
#include "minigames/teamball/mgfootie.h"
#include "sdk/os/os.h"
#include "world/WorldManager.h"

namespace {

void Say(std::string& last, const std::string& line) {
  if (line == last) return;
  last = line;
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

int Watch(int, int) {
  static std::string game;
  if (gWorld == nullptr) return 0;
  if (const auto* g = static_cast<const MGFootie*>(gWorld->GetFootieMinigame())) {
    char line[160];
    std::snprintf(line, sizeof line, "game %d goals %d %d touches %d rally %d saves %d", g->mGameState, g->mGoals[0],
                  g->mGoals[1], g->mTouches, g->mRallyHitCount, g->mStats[0].saves);
    if (g->mGameState == Minigame::MGSTATE_POSTGAME) {
      const FootiePostGameInfo& r = g->mPostGame;
      std::snprintf(line, sizeof line, "record %d %d %d %d %d", r.mOutcome, r.mScores[0], r.mScores[4], r.mScores[5],
                    r.mAllowReplay ? 1 : 0);
    }
    Say(game, line);
  } else if (!gWorld->mMinigameRunning && !game.empty()) {
    Say(game, "world");
  }
  return 0;
}

void OnStep(const char* step) {
  if (std::string(step) == "screenshots") SYNCTASK_add(&Watch, -1, 0);
}

}  // namespace

int main(int argc, char** argv) {
  OSHostSetArgs(argc, argv);
  RegisterMinigameClasses();
  SetStartupTrace(&OnStep);
  MainThread(argc, argv);
  return 0;
}
