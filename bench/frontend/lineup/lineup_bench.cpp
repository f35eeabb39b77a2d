// One front-end frame of the sixteen-kid multiplayer line-up on the test
// disc, as the program runs it: the game brought up as at power-on (without
// the strap warning), into the world and back to the front end's main menu,
// four players chosen, and the line-up given 90 frames to pass its 1200 ms
// input guard; then each iteration is one whole frame of the game state (the
// kids updated and drawn, the hit tests of four players' pointers against
// every kid, the world behind them and the UI, through sdk/gx). The anchor is
// the console's front-end frame of 16.7 ms: "realtime" is how many times
// faster than it a frame runs (goal: 4 on all cores, 1 on one). "one_core"
// runs every thread of the process on one processor.
//
// The game's start-up owns the memory pools, so this benchmark runs alone.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/world/gamebringup.h"
#include "ui/frontend/FEManager.h"
#include "ui/frontend/broker.h"
#include "ui/frontend/handlers/MultiPlayerHandlers.h"
#include "ui/frontend/qipstate.h"

#ifdef BRISKO_TEST_DISC_DIR

namespace {

constexpr double kFrameSeconds = 0.0167;
constexpr int kBackFrames = 30;
constexpr int kGuardFrames = 90;

int LineUpKids(const FEManager& fe) {
  int n = 0;
  for (int i = 0; i < FEManager::kNumLineUpSlots; ++i) n += fe.GetSelectableCharacter(i) != nullptr ? 1 : 0;
  return n;
}

// The line-up of four players up and past its input guard; false with the
// reason otherwise.
bool BringUpLineUp(std::string* why) {
  static bool up = false, ok = false;
  static std::string reason;
  if (!up) {
    up = true;
    ok = gamebench::BringUpWorld("MultiplayerLineUpFrame", &reason);
    if (ok) {
      GameState::SetNewState(GameState::STATE_BK2FE, "benchmark");
      for (int f = 0; f < kBackFrames; ++f) gamebench::GameFrame();
      FEManager* fe = FEManager::GetInstance();
      ok = fe != nullptr && GameState::CurrentState() == GameState::STATE_FRONTEND;
      if (ok) {
        fe->SetFEGameState(FEManager::kFlowMPNumPlayers);
        Qip::gLayer.broker->FSCommand("MultiPlayer_SetNumberPlayers?iNumberPlayers=4");
        for (int f = 0; f < kGuardFrames; ++f) gamebench::GameFrame();
        ok = fe->GetFEGameState() == FEManager::kFlowMPKidSelect && MultiPlayerHandlers::GetNumPlayers() == 4 &&
             LineUpKids(*fe) == FEManager::kNumLineUpSlots;
      }
      if (!ok) reason = "the front end did not stand the sixteen kids of four players in its line-up";
    }
  }
  *why = reason;
  return ok;
}

void MultiplayerLineUpFrame(benchmark::State& state) {
  std::string why;
  if (!BringUpLineUp(&why)) {
    state.SkipWithError(why.c_str());
    return;
  }
  gamebench::OnCores(state.range(0) == 1, [&] {
    for (auto _ : state) gamebench::GameFrame();
  });
  const FEManager* fe = FEManager::GetInstance();
  // Still the line-up after the timed frames: nothing was chosen or cancelled.
  if (fe == nullptr || fe->GetFEGameState() != FEManager::kFlowMPKidSelect) {
    state.SkipWithError("the line-up was left during the timed frames");
    return;
  }
  state.counters["kids"] = LineUpKids(*fe);
  state.counters["realtime"] = benchmark::Counter(static_cast<double>(state.iterations()) * kFrameSeconds,
                                                  benchmark::Counter::kIsRate);
}
BENCHMARK(MultiplayerLineUpFrame)->ArgName("one_core")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

#endif
