// One free-throw frame on the test disc, as the program runs it: the game
// brought up into the walkable world, the school court's free throw started
// from its "minigames" record and played into its game state; then every
// ball is thrown at the hoop, so all 25 are rigid bodies of the shared
// physics world, and each iteration is one whole frame of the game state
// (the game's rules and balls, the physics step, the world and the world HUD
// with its timer, counter and shot meter drawn through the graphics
// processor), one ball thrown again from the spot each frame so the others
// keep bouncing. The clock is topped up and the throw phase parked, so the
// game neither ends nor takes a ball back into the kid's hand. The anchor is
// the console's minigame frame of 16.7 ms: "budget_ratio" is the frame's wall
// time over it, goal under 1 with "one_core" and under 0.25 on all cores.
//
// The game's start-up owns the memory pools, so this benchmark runs alone:
//   brisko_world_bench --benchmark_filter=FreeThrowFrame
#include <benchmark/benchmark.h>

#include <string>

#include "bench/world/gamebringup.h"
#include "core/db.h"
#include "minigames/court/freethrowball.h"
#include "minigames/court/mgfreethrow.h"

#ifdef BRISKO_TEST_DISC_DIR

namespace {

constexpr double kBudgetSeconds = 0.0167;
constexpr int kStartFrames = 600;
constexpr int kParkedPhase = 99;  // no phase of the game's: it leaves the balls alone

MGFreeThrow* ActiveFreeThrow() {
  Minigame* game = gWorld != nullptr ? gWorld->GetActiveMinigame() : nullptr;
  return game != nullptr && game->mCode == MGID("FRTH") ? static_cast<MGFreeThrow*>(game) : nullptr;
}

// The school court's free throw in its game state with every ball in flight.
bool StartFreeThrow(std::string* why) {
  static bool up = false, ok = false;
  static std::string reason;
  if (up) {
    *why = reason;
    return ok;
  }
  up = true;
  if (!gamebench::BringUpWorld("FreeThrowFrame", &reason)) {
    *why = reason;
    return false;
  }
  gWorld->StartMinigame(bkIDatabase::GetKey("mg_freethrow_school"), Enums::DARE_NONE);
  MGFreeThrow* game = nullptr;
  for (int f = 0; f < kStartFrames && (game == nullptr || game->mGameState != Minigame::MGSTATE_GAME); ++f) {
    gamebench::GameFrame();
    game = ActiveFreeThrow();
  }
  ok = game != nullptr && game->mGameState == Minigame::MGSTATE_GAME;
  reason = ok ? "" : "the school court's free throw did not reach its game state";
  *why = reason;
  return ok;
}

// Ball i thrown from the spot with a spread of errors.
void ThrowAgain(MGFreeThrow* game, int i) {
  FreeThrowBall* ball = game->GetBall(i);
  if (ball == nullptr) return;
  hmVector3 from = game->mPlayerSpot;
  from.y += 1.5f;
  ball->Grab(&from);
  ball->InitializeThrow(0.1f * static_cast<float>(i % 7 - 3), 0.0f);
  ball->Throw(&game->GetHoopPosition());
}

int BallsInWorld(const MGFreeThrow* game) {
  int n = 0;
  for (int i = 0; i < MGFreeThrow::kNumBalls; ++i)
    if (const FreeThrowBall* ball = game->GetBall(i); ball != nullptr && ball->mBodyInWorld) ++n;
  return n;
}

void FreeThrowFrame(benchmark::State& state) {
  std::string why;
  if (!StartFreeThrow(&why)) {
    state.SkipWithError(why.c_str());
    return;
  }
  MGFreeThrow* game = ActiveFreeThrow();
  game->mThrowPhase = kParkedPhase;
  for (int i = 0; i < MGFreeThrow::kNumBalls; ++i) ThrowAgain(game, i);
  int next = 0, least = MGFreeThrow::kNumBalls;
  gamebench::OnCores(state.range(0) == 1, [&] {
    for (auto _ : state) {
      game->mTimeLeft = MGFreeThrow::kGameMs;
      ThrowAgain(game, next);
      next = (next + 1) % MGFreeThrow::kNumBalls;
      gamebench::GameFrame();
      const int live = BallsInWorld(game);
      if (live < least) least = live;
    }
  });
  if (ActiveFreeThrow() != game || game->mGameState != Minigame::MGSTATE_GAME)
    state.SkipWithError("the free throw left its game state during the run");
  state.counters["balls_in_world"] = least;
  state.counters["budget_ratio"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kBudgetSeconds,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(FreeThrowFrame)->ArgName("one_core")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

#endif
