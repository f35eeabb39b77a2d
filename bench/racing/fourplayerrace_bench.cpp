// One whole frame of a four-player race as the program runs it headless on
// the test disc: the world brought up, the race started through the world
// manager with four players on track 23 (multiplayer track rule 0, powerups
// on), four cars under throttle in four viewports, each with its chase
// camera, the pickups and their effects, the blob shadows, the HUD movie and
// the picture through the graphics processor stand-in. The laps are more than
// the run can drive, so every timed frame is one of racing for all four.
//
// The anchor is the console's minigame frame, 16.7 ms: "budget_ratio" is the
// frame's wall time over it (the goal is under 1 on one core and under 0.25 on
// all cores), measured in this run. "moving" is the fewest cars above walking
// speed in a timed frame and "viewports" the viewports drawn: a run where
// either is not 4 is refused.
//
// The game's start-up owns the memory pools; the benchmark runs alone:
//   brisko_racing_bench --benchmark_filter=FourPlayerRaceFrame
#include <benchmark/benchmark.h>

#include <string>

#include "bench/world/gamebringup.h"
#include "core/db.h"
#include "core/multiplayermode.h"
#include "engine/cameras/cameramanager.h"
#include "minigames/racing/mgrccars.h"
#include "minigames/racing/rccar.h"

#ifdef BRISKO_TEST_DISC_DIR

namespace {

constexpr double kBudgetSeconds = 0.0167;
constexpr int kStartFrames = 2000;
constexpr int kPlayers = 4;
constexpr float kMovingKmh = 10.0f;

MGRcCars* ActiveRace() {
  Minigame* game = gWorld != nullptr ? gWorld->GetActiveMinigame() : nullptr;
  return game != nullptr && game->mCode == MGID("RCCR") ? static_cast<MGRcCars*>(game) : nullptr;
}

// What holding A does for every player: the throttle.
void Throttle(MGRcCars* race) {
  for (int i = 0; i < kPlayers; ++i)
    if (RcCar* car = race->GetCar(i)) car->Accelerate(1.0f);
}

int Moving(MGRcCars* race) {
  int n = 0;
  for (int i = 0; i < kPlayers; ++i)
    if (const RcCar* car = race->GetCar(i); car != nullptr && car->GetSpeed() > kMovingKmh) ++n;
  return n;
}

// Four players, track rule 0, easy, powerups on, 99 laps; every car ready
// (after the ready time-out) and under way.
bool StartRace(std::string* why) {
  static bool up = false, ok = false;
  static std::string reason;
  if (up) {
    *why = reason;
    return ok;
  }
  up = true;
  if (!gamebench::BringUpWorld("FourPlayerRaceFrame", &reason)) {
    *why = reason;
    return false;
  }
  Teams teams;
  teams.mNumPlayers = kPlayers;
  const char* keys[kPlayers] = {"kid_player", "kid_red", "kid_green", "kid_red"};
  static const int kTeamOf[kPlayers][2] = {{0, 0}, {1, 0}, {0, 1}, {0, 2}};
  for (int i = 0; i < kPlayers; ++i) {
    teams.Member(kTeamOf[i][0], kTeamOf[i][1]).mKey = bkIDatabase::GetKey(keys[i]);
    teams.Member(kTeamOf[i][0], kTeamOf[i][1]).mControl = Teams::CONTROL_PLAYER;
  }
  static const int kRules[5] = {0, 0, 1, 99, 0};
  if (MultiplayerMode::mInstance == nullptr) MultiplayerMode::Create();
  if (MultiplayerMode::mInstance != nullptr) MultiplayerMode::mInstance->SetupMultiplayerGame(nullptr, &teams);
  gWorld->StartMinigame(MGID("RCCR"), 0, Enums::DIFFICULTY_EASY, teams, kRules);
  MGRcCars* race = nullptr;
  bool racing = false;
  for (int f = 0; f < kStartFrames && !racing; ++f) {
    gamebench::GameFrame();
    race = ActiveRace();
    if (race == nullptr) continue;
    if (race->mGameState == Minigame::MGSTATE_PREGAME) race->OnPlay();
    if (race->GetState() == RcRace::kRacingState) {
      for (int w = 0; w < 120; ++w) {
        Throttle(race);
        gamebench::GameFrame();
      }
      racing = Moving(race) == kPlayers;
    }
  }
  ok = racing && race->GetHumanCount() == kPlayers;
  reason = ok ? "" : "the four-player race did not get under way";
  *why = reason;
  return ok;
}

void FourPlayerRaceFrame(benchmark::State& state) {
  std::string why;
  if (!StartRace(&why)) {
    state.SkipWithError(why.c_str());
    return;
  }
  MGRcCars* race = ActiveRace();
  int least = kPlayers;
  gamebench::OnCores(state.range(0) == 1, [&] {
    for (auto _ : state) {
      Throttle(race);
      gamebench::GameFrame();
      const int n = Moving(race);
      if (n < least) least = n;
    }
  });
  if (ActiveRace() != race || race->GetState() != RcRace::kRacingState)
    state.SkipWithError("the race left its racing state during the run");
  const CameraManager* cameras = CameraManager::Get();
  const int viewports = cameras != nullptr ? static_cast<int>(cameras->mNumActiveViewports) : 0;
  if (least != kPlayers || viewports != kPlayers) state.SkipWithError("not four cars racing in four viewports");
  state.counters["moving"] = least;
  state.counters["viewports"] = viewports;
  state.counters["anchor_ms"] = kBudgetSeconds * 1e3;
  state.counters["budget_ratio"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kBudgetSeconds,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(FourPlayerRaceFrame)->ArgName("one_core")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

#endif
