// The program as it ships, with one test-only watcher: at frame 650 (retrace 683), the
// walkable world playable past the title, it starts a two-human normal race
// through the world manager (multiplayer rule 0, track 23; easy; powerups
// on; eight laps), as the multiplayer set-up does; the input script drives
// both cars. It prints a line each time what it watches changes: "race TRACK
// CARS LAPS" once the race is set up, "laps L0 L1 places P0 P1" while it runs
// (each human car's highest lap and place), "record WINNER S0 S1 L0 L1" once
// the post-game screen has its record (the first finisher, both humans'
// scores and places, then each human's seconds in first place, pickups,
// powerup attacks and bumps), and "world" when the walkable world is back.
// With BRISKO_RACE_PROBE=zap it starts the one-player race of the record
// "mg_rccars_level1" instead (track 26, four cars, easy); 3 s into the race
// the car placed right behind the player zaps it through the race's own zap
// ("zap Z 0"), and it prints "pip F" when the picture-in-picture camera
// follows car F. With BRISKO_RACE_PROBE=aizap it starts the same race and
// forces nothing: it prints "zap used C" when car C's zap powerup goes,
// "zapped T" when car T's zap begins, and "pip F" as for the zap. With
// BRISKO_RACE_PROBE=sprint it starts nothing: the script
// takes the sprint dare from the race kid, and while the start-boost window
// is open it prints "window 1 nitro N" (the player's nitro, "%.1f"), then
// "window 0 nitro N" once as the window closes, and "world" when the
// walkable world is back.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/Main.h"
#include "core/db.h"
#include "core/multiplayermode.h"
#include "foundation/system/systask.h"
#include "minigames/minigameclasses.h"
#include "minigames/racing/mgrccars.h"
#include "minigames/racing/rccar.h"
#include "sdk/os/os.h"
#include "sdk/vi/vi.h"
#include "world/WorldManager.h"

namespace {

constexpr uint32_t kStartRetrace = 683;

void Say(std::string& last, const std::string& line) {
  if (line == last) return;
  last = line;
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

void StartRace() {
  Teams teams;
  teams.mNumPlayers = 2;
  teams.Member(0, 0).mKey = bkIDatabase::GetKey("kid_player");
  teams.Member(0, 0).mControl = Teams::CONTROL_PLAYER;
  teams.Member(1, 0).mKey = bkIDatabase::GetKey("kid_red");
  teams.Member(1, 0).mControl = Teams::CONTROL_PLAYER;
  // Track rule 0, easy, powerups on, eight laps.
  static const int kRules[5] = {0, 0, 1, 8, 0};
  if (MultiplayerMode::mInstance == nullptr) MultiplayerMode::Create();
  if (MultiplayerMode::mInstance != nullptr) MultiplayerMode::mInstance->SetupMultiplayerGame(nullptr, &teams);
  gWorld->StartMinigame(MGID("RCCR"), 0, Enums::DIFFICULTY_EASY, teams, kRules);
}

bool IsCase(const char* name) {
  const char* c = std::getenv("BRISKO_RACE_PROBE");
  return c != nullptr && std::strcmp(c, name) == 0;
}
bool ZapCase() { return IsCase("zap") || IsCase("aizap"); }

// The sprint case: the player's nitro while the start-boost window is open
// and once as it closes.
void WatchStart(MGRcCars* g, std::string& last) {
  static bool wasOpen = false;
  const RcCar* player = g->GetCar(0);
  const bool open = g->IsBoostWindowOpen();
  if (player != nullptr && (open || wasOpen)) {
    char line[64];
    std::snprintf(line, sizeof line, "window %d nitro %.1f", open ? 1 : 0, static_cast<double>(player->GetNitro()));
    Say(last, line);
  }
  wasOpen = open;
}

// The zap case: the car behind the player zaps it once, 3 s into the race.
// The zaps the computer drivers make themselves: "zap used C" when car C's
// zap powerup goes, "zapped T" when car T's zap begins.
void WatchZapped(MGRcCars* g) {
  static bool wasZapped[8] = {};
  static bool heldZap[8] = {};
  for (int c = 0; c < g->GetCarCount() && c < 8; ++c) {
    const RcCar* car = g->GetCar(c);
    const bool holds = car != nullptr && car->GetCurPowerupType() == RC_POWERUP_ZAP;
    if (heldZap[c] && !holds) {
      std::printf("zap used %d\n", c);
      std::fflush(stdout);
    }
    heldZap[c] = holds;
    const bool now = car != nullptr && car->GetZapTimer() > 0;
    if (now && !wasZapped[c]) {
      std::printf("zapped %d\n", c);
      std::fflush(stdout);
    }
    wasZapped[c] = now;
  }
}

bool AnyZapSeen(MGRcCars* g) {
  static bool seen = false;
  for (int c = 0; c < g->GetCarCount() && !seen; ++c)
    if (const RcCar* car = g->GetCar(c); car != nullptr && car->GetZapTimer() > 0) seen = true;
  return seen;
}

void WatchZap(MGRcCars* g, std::string& line) {
  static bool zapped = false;
  if (IsCase("aizap")) {
    WatchZapped(g);
    zapped = true;
  }
  if (!zapped && g->GetState() == 6 && g->GetRaceTimer() >= 3000) {
    zapped = true;
    const RcCar* player = g->GetCar(0);
    const int behind = player != nullptr && player->GetPlace() + 1 < g->GetCarCount()
                           ? g->GetPlacement(player->GetPlace() + 1)
                           : g->GetPlacement(0);
    g->ZapCar(behind, 0, behind);
    std::printf("zap %d 0\n", behind);
    std::fflush(stdout);
  }
  line = "pip -1";
  for (int c = 0; c < g->GetCarCount(); ++c)
    if (const RcCar* car = g->GetCar(c); car != nullptr && car->IsPictureInPicture()) line = "pip " + std::to_string(c);
}

int Watch(int, int) {
  static std::string setup, game;
  static bool started = false;
  if (gWorld == nullptr) return 0;
  if (IsCase("sprint")) {
    if (auto* g = static_cast<MGRcCars*>(gWorld->GetRcCarsMinigame())) {
      WatchStart(g, game);
      started = true;
    } else if (started && !gWorld->mMinigameRunning) {
      Say(game, "world");
    }
    return 0;
  }
  if (!started && VIGetRetraceCount() >= kStartRetrace && !gWorld->mMinigameRunning && gWorld->GetPlayerCharacter(0) != nullptr) {
    started = true;
    if (ZapCase())
      gWorld->StartMinigame(bkIDatabase::GetKey("mg_rccars_level1"), Enums::DARE_NONE);
    else
      StartRace();
  }
  // The zap run ends in the race; once the window has closed again the probe
  // looks no more, as the game's shut-down frees the race under it.
  static bool zapWatched = false;
  if (zapWatched) return 0;
  if (auto* g = static_cast<MGRcCars*>(gWorld->GetRcCarsMinigame())) {
    if (ZapCase()) {
      std::string line;
      WatchZap(g, line);
      Say(game, line);
      // Without the forced zap the window may open for other reasons first:
      // the watch ends only after a window seen since a car was zapped.
      static bool windowShown = false;
      if (game != "pip -1" && (!IsCase("aizap") || AnyZapSeen(g))) windowShown = true;
      zapWatched = windowShown && game == "pip -1";
      return 0;
    }
    RcCar* a = g->GetCar(0);
    RcCar* b = g->GetCar(1);
    if (a == nullptr || b == nullptr) return 0;
    char line[160];
    std::snprintf(line, sizeof line, "race %d %d %d", g->GetTrackNumber(), g->GetCarCount(), g->GetSetup().mLaps);
    Say(setup, line);
    std::snprintf(line, sizeof line, "laps %d %d places %d %d", a->GetHighestLap(), b->GetHighestLap(), a->GetPlace(),
                  b->GetPlace());
    if (g->mGameState == Minigame::MGSTATE_POSTGAME) {
      const PostGameInfo& r = g->GetPostGameRecord();
      std::snprintf(line, sizeof line, "record %d %d %d %d %d stats %d %d %d %d %d %d %d %d", r.mWinner, r.mScores[0],
                    r.mScores[1], r.mPlacements[0], r.mPlacements[1], r.mStats[0][0], r.mStats[0][1], r.mStats[0][2],
                    r.mStats[0][3], r.mStats[1][0], r.mStats[1][1], r.mStats[1][2], r.mStats[1][3]);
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
