// The program as it ships, with one test-only watcher: at frame 650 (retrace 683), the
// walkable world playable past the title, it starts a two-player paper-airplane points
// game through the world manager (course 0, the points rules, the paper plane
// for both), as the multiplayer set-up does; the input script plays both
// players. It prints a line each time what it watches changes: "game STATE
// points P0 P1 places L0 L1" while the game runs, "record WINNER S0 S1 L0 L1"
// once the post-game screen has its record (the winner, both scores and both
// placements), and "world" when the walkable world is back.
#include <cstdio>
#include <cstring>
#include <string>

#include "core/Main.h"
#include "core/db.h"
#include "core/multiplayermode.h"
#include "foundation/system/systask.h"
#include "minigames/flight/mgpaperairplanes.h"
#include "minigames/flight/paperairplane.h"
#include "minigames/minigameclasses.h"
#include "sdk/os/os.h"
#include "sdk/vi/vi.h"
#include "world/WorldManager.h"

namespace {

// The retrace the game starts in, counted by the console's video clock, which
// runs the same in every build (frame 650 of the screenshots); a count of the
// watcher's own calls would follow how many loading loops the machine ran.
constexpr uint32_t kStartRetrace = 683;

void Say(std::string& last, const std::string& line) {
  if (line == last) return;
  last = line;
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

void StartPointsGame() {
  Teams teams;
  teams.mNumPlayers = 2;
  teams.Member(0, 0).mKey = bkIDatabase::GetKey("kid_player");
  teams.Member(0, 0).mControl = Teams::CONTROL_PLAYER;
  teams.Member(1, 0).mKey = bkIDatabase::GetKey("kid_red");
  teams.Member(1, 0).mControl = Teams::CONTROL_PLAYER;
  // Points, normal speed, no tornadoes, the paper plane, no handicap.
  static const int kRules[5] = {1, 1, 0, 0, 0};
  if (MultiplayerMode::mInstance == nullptr) MultiplayerMode::Create();
  if (MultiplayerMode::mInstance != nullptr) MultiplayerMode::mInstance->SetupMultiplayerGame(nullptr, &teams);
  gWorld->StartMinigame(MGID("PAIR"), 0, Enums::DIFFICULTY_MEDIUM, teams, kRules);
}

int Watch(int, int) {
  static std::string game;
  static bool started = false;
  if (gWorld == nullptr) return 0;
  if (!started && VIGetRetraceCount() >= kStartRetrace && !gWorld->mMinigameRunning && gWorld->GetPlayerCharacter(0) != nullptr) {
    started = true;
    StartPointsGame();
  }
  if (const auto* g = static_cast<const MGPaperAirplanes*>(gWorld->GetPaperAirplanesMinigame())) {
    if (g->GetPlaneCount() < 2 || g->GetPlane(0) == nullptr || g->GetPlane(1) == nullptr) return 0;
    char line[160];
    std::snprintf(line, sizeof line, "game %d points %d %d places %d %d", g->mGameState, g->GetPlane(0)->GetPoints(),
                  g->GetPlane(1)->GetPoints(), g->GetPlacement(0), g->GetPlacement(1));
    if (g->mGameState == Minigame::MGSTATE_POSTGAME) {
      const PostGameInfo& r = g->GetPostGameRecord();
      std::snprintf(line, sizeof line, "record %d %d %d %d %d", r.mWinner, r.mScores[0], r.mScores[1],
                    r.mPlacements[0], r.mPlacements[1]);
    }
    Say(game, line);
  } else if (started && !gWorld->mMinigameRunning && !game.empty()) {
    Say(game, "world");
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
