// One footie frame on the test disc, as the program runs it: the game brought
// up into the walkable world, the easy "minigames" record started (the
// player's kid and a computer teammate against two computer kids on the
// south yard's field) and played into its play; each iteration is one whole
// frame of the game state: the game's rules, the referee, the four kids and
// their brains, the ball, the footie physics world's step, the camera, the
// world and the game's HUD drawn through the graphics processor. The player
// presses nothing, so the computer sides play on. The anchor is the
// console's minigame frame of 16.7 ms: "budget_ratio" is the frame's wall
// time over it, goal under 1 with "one_core" and under 0.25 on all cores.
//
// The game's start-up owns the memory pools, so this benchmark runs alone.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/world/gamebringup.h"
#include "core/db.h"
#include "minigames/teamball/mgfootie.h"

#ifdef BRISKO_TEST_DISC_DIR

namespace {

constexpr double kBudgetSeconds = 0.0167;
constexpr int kStartFrames = 1500;

MGFootie* ActiveFootie() {
  Minigame* game = gWorld != nullptr ? gWorld->GetActiveMinigame() : nullptr;
  return game != nullptr && game->mCode == MGID("FOOT") ? static_cast<MGFootie*>(game) : nullptr;
}

// Play, a fumble or a goal: the match is on.
bool InPlay(const MGFootie* game) {
  return game->mGameState == Minigame::MGSTATE_GAME || game->mGameState == 36 || game->mGameState == 37;
}

bool StartFootie(std::string* why) {
  static bool up = false, ok = false;
  static std::string reason;
  if (up) {
    *why = reason;
    return ok;
  }
  up = true;
  if (!gamebench::BringUpWorld("FootieFrame", &reason)) {
    *why = reason;
    return false;
  }
  gWorld->StartMinigame(bkIDatabase::GetKey("mg_footie_easy"), Enums::DARE_NONE);
  MGFootie* game = nullptr;
  for (int f = 0; f < kStartFrames && (game == nullptr || !InPlay(game)); ++f) {
    if (game != nullptr && game->mGameState == Minigame::MGSTATE_PREGAME) game->OnPlay();
    gamebench::GameFrame();
    game = ActiveFootie();
  }
  ok = game != nullptr && InPlay(game);
  reason = ok ? "" : "the footie match did not start";
  *why = reason;
  return ok;
}

void FootieFrame(benchmark::State& state) {
  std::string why;
  if (!StartFootie(&why)) {
    state.SkipWithError(why.c_str());
    return;
  }
  MGFootie* game = ActiveFootie();
  gamebench::OnCores(state.range(0) == 1, [&] {
    for (auto _ : state) {
      gamebench::GameFrame();
      if (ActiveFootie() != game || !InPlay(game)) break;
    }
  });
  if (ActiveFootie() != game || !InPlay(game)) {
    state.SkipWithError("the footie match ended during the run");
    return;
  }
  state.counters["rally"] = game->mRallyHitCount;
  state.counters["budget_ratio"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kBudgetSeconds,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(FootieFrame)->ArgName("one_core")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

#endif
