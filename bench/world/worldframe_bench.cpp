// One frame of the walkable world on the test disc, as the program runs it:
// the game brought up as at power-on (without the strap warning), taken
// through the front end's transition into the world, and given 300 frames to
// finish its entry sequence; then each iteration is one whole frame of the
// game state (the AI, the kids, the world's managers, the physics step and
// the drawing of the world and sky scenes through the graphics processor).
// The anchor is the world frame's budget of 33.4 ms (every second retrace):
// "budget_ratio" is the frame's wall time over it. "one_core" runs every
// thread of the process on one processor, "all_cores" on all of them.
//
// The game's start-up owns the memory pools, so this benchmark runs alone:
//   brisko_world_bench --benchmark_filter=WorldFrame
#include <benchmark/benchmark.h>

#include <string>

#include "bench/world/gamebringup.h"
#include "world/charactermanager.h"

#ifdef BRISKO_TEST_DISC_DIR

namespace {

constexpr double kBudgetSeconds = 0.0334;

void WorldFrame(benchmark::State& state) {
  std::string why;
  if (!gamebench::BringUpWorld("WorldFrame", &why)) {
    state.SkipWithError(why.c_str());
    return;
  }
  gamebench::OnCores(state.range(0) == 1, [&] {
    for (auto _ : state) gamebench::GameFrame();
  });
  const CharacterManager* kids = gWorld->mCurrentWorld != nullptr ? gWorld->mCurrentWorld->mCharacterManager : nullptr;
  state.counters["kids"] = kids != nullptr ? kids->GetNumCharacters() : 0;
  state.counters["budget_ratio"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kBudgetSeconds,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(WorldFrame)->ArgName("one_core")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

#endif
