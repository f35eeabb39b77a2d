// The program as it ships, with one test-only watcher: it prints a line each
// time what it watches changes, so a headless run can show how the footie
// game went: "game STATE goals G0 G1 touches T rally R saves S" while the
// game runs, "record OUTCOME SCORE GOALS0 GOALS1 REPLAY" once the post-game
// screen has its record, and "world" when the walkable world is back.
#include <array>
#include <cstdio>
#include <string>

#include "minigames/teamball/mgfootie.h"
#include "tests/support/scenario_probe.h"

namespace {

void Look(const MGFootie& g, std::array<std::string, 1>& lines) {
  char line[160];
  std::snprintf(line, sizeof line, "game %d goals %d %d touches %d rally %d saves %d", g.mGameState, g.mGoals[0],
                g.mGoals[1], g.mTouches, g.mRallyHitCount, g.mStats[0].saves);
  lines[0] = g.mGameState == Minigame::MGSTATE_POSTGAME ? probe::RecordLine(g.mPostGame) : line;
}

}  // namespace

int main(int argc, char** argv) {
  return probe::Main<&probe::WatchGame<MGFootie, 1, &WorldMan::GetFootieMinigame, &Look>>(argc, argv);
}
