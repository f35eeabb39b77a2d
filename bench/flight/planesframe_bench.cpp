// One whole frame of a four-player paper-airplane race as the program runs it
// headless on the test disc: the world brought up, the game started through
// the world manager with four players on course 1 (its side walls following
// every plane), the pick-ups, the kite and the sprinkler, four planes in flight
// in four viewports, the HUD movie and the picture through the graphics
// processor stand-in. A plane nearing the far end goes back to the start and
// flies on, so every timed frame is one of flight for all four.
//
// The anchor is the console's minigame frame, 16.7 ms: "budget_ratio" is the
// frame's wall time over it (the goal is under 1 on one core and under 0.25 on
// all cores), measured in this run. "flying" is the fewest planes in flight in
// a timed frame and "viewports" the viewports drawn: a run where either is not
// 4 is refused.
//
// The game's start-up owns the memory pools; the benchmark runs alone:
//   brisko_flight_bench --benchmark_filter=PaperAirplanesFrame
#include <benchmark/benchmark.h>

#include <string>

#include "bench/world/gamebringup.h"
#include "core/db.h"
#include "core/multiplayermode.h"
#include "engine/cameras/cameramanager.h"
#include "engine/physics/physicsrigidbody.h"
#include "minigames/flight/mgpaperairplanes.h"
#include "minigames/flight/paperairplane.h"

#ifdef BRISKO_TEST_DISC_DIR

namespace {

constexpr double kBudgetSeconds = 0.0167;
constexpr int kStartFrames = 900;
constexpr float kTurnBackX = -90.0f;

MGPaperAirplanes* ActiveGame() {
  Minigame* game = gWorld != nullptr ? gWorld->GetActiveMinigame() : nullptr;
  return game != nullptr && game->mCode == MGID("PAIR") ? static_cast<MGPaperAirplanes*>(game) : nullptr;
}

// Four players on course 1 (level 1), the race rules, every plane thrown.
bool StartRace(std::string* why) {
  static bool up = false, ok = false;
  static std::string reason;
  if (up) {
    *why = reason;
    return ok;
  }
  up = true;
  if (!gamebench::BringUpWorld("PaperAirplanesFrame", &reason)) {
    *why = reason;
    return false;
  }
  Teams teams;
  teams.mNumPlayers = 4;
  const char* keys[4] = {"kid_player", "kid_red", "kid_green", "kid_red"};
  static const int kTeamOf[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  for (int i = 0; i < 4; ++i) {
    teams.Member(kTeamOf[i][0], kTeamOf[i][1]).mKey = bkIDatabase::GetKey(keys[i]);
    teams.Member(kTeamOf[i][0], kTeamOf[i][1]).mControl = Teams::CONTROL_PLAYER;
  }
  // Race rules, normal speed, tornadoes, the paper plane, no handicap.
  static const int kRules[5] = {0, 1, 1, 0, 0};
  if (MultiplayerMode::mInstance == nullptr) MultiplayerMode::Create();
  if (MultiplayerMode::mInstance != nullptr) MultiplayerMode::mInstance->SetupMultiplayerGame(nullptr, &teams);
  gWorld->StartMinigame(MGID("PAIR"), 1, Enums::DIFFICULTY_MEDIUM, teams, kRules);
  MGPaperAirplanes* game = nullptr;
  bool thrown = false;
  for (int f = 0; f < kStartFrames && !thrown; ++f) {
    gamebench::GameFrame();
    game = ActiveGame();
    if (game == nullptr) continue;
    if (game->mGameState == Minigame::MGSTATE_PREGAME) game->OnPlay();
    if (game->mGameState == MGPaperAirplanes::MGSTATE_PLANE_SELECT) game->OnPlaneSelected(0);
    if (game->mGameState == Minigame::MGSTATE_WAIT_FOR_READY)
      for (int i = 0; i < game->GetPlaneCount(); ++i) game->GetPlane(i)->SetToReady();
    if (game->mGameState == Minigame::MGSTATE_GAME && game->IsStartAnimDone()) {
      for (int i = 0; i < game->GetPlaneCount(); ++i) game->StartThrow(i);
      for (int w = 0; w < 40; ++w) gamebench::GameFrame();
      thrown = true;
      for (int i = 0; i < game->GetPlaneCount(); ++i) thrown = thrown && !game->GetPlane(i)->IsHeld();
    }
  }
  ok = thrown && game->GetPlaneCount() == 4;
  reason = ok ? "" : "the four-player race did not reach flight";
  *why = reason;
  return ok;
}

// Planes past the turn-back point start again near the start, each in its lane.
void TurnBack(MGPaperAirplanes* game) {
  for (int i = 0; i < game->GetPlaneCount(); ++i) {
    PaperAirplane* plane = game->GetPlane(i);
    if (plane == nullptr || plane->GetBody() == nullptr || plane->GetPos().x > kTurnBackX) continue;
    plane->GetBody()->SetPos(hmVector3(-5.0f, 1.5f, 0.6f * static_cast<float>(i) - 0.9f));
  }
}

int Flying(const MGPaperAirplanes* game) {
  int n = 0;
  for (int i = 0; i < game->GetPlaneCount(); ++i)
    if (const PaperAirplane* p = game->GetPlane(i); p != nullptr && !p->IsHeld() && !p->IsFinished()) ++n;
  return n;
}

void PaperAirplanesFrame(benchmark::State& state) {
  std::string why;
  if (!StartRace(&why)) {
    state.SkipWithError(why.c_str());
    return;
  }
  MGPaperAirplanes* game = ActiveGame();
  int least = 4;
  gamebench::OnCores(state.range(0) == 1, [&] {
    for (auto _ : state) {
      TurnBack(game);
      gamebench::GameFrame();
      const int n = Flying(game);
      if (n < least) least = n;
    }
  });
  if (ActiveGame() != game || game->mGameState != Minigame::MGSTATE_GAME)
    state.SkipWithError("the race left its game state during the run");
  const CameraManager* cameras = CameraManager::Get();
  const int viewports = cameras != nullptr ? static_cast<int>(cameras->mNumActiveViewports) : 0;
  if (least != 4 || viewports != 4) state.SkipWithError("not four planes in flight in four viewports");
  state.counters["flying"] = least;
  state.counters["viewports"] = viewports;
  state.counters["anchor_ms"] = kBudgetSeconds * 1e3;
  state.counters["budget_ratio"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kBudgetSeconds,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(PaperAirplanesFrame)->ArgName("one_core")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

#endif
