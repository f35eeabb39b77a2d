// The walk through the school on the test disc (school_walk.txt beside this
// file), as the program runs it headless: power-on, A past the strap warning,
// A on the title, then arrow walks with jumps for 2,300 frames in all. The
// virtual clock makes every run the same game, so the game time is the same
// each run and only the wall time varies. "speed" is game time over wall time
// (above 1: faster than the console); "frame_ms" is the wall time of a frame
// shown. "one_core" runs every thread of the game on one processor (the first
// this process may use), "all_cores" on all it may use.
//
// The game's start-up owns the memory pools and comes up once per process, so
// each run is a child process of its own; the benchmark runs alone:
//   brisko_world_bench --benchmark_filter=WorldWalk
// BRISKO_WALK_RUNS sets the number of runs (5 unless set); the counters are the
// minimum, median and maximum over them.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/gamechild.h"
#include "core/GameState.h"
#include "core/Main.h"
#include "foundation/base/MemMgr.h"
#include "minigames/minigameclasses.h"
#include "sdk/host/options/framecount.h"
#include "sdk/os/os.h"

#if defined(BRISKO_TEST_DISC_DIR) && defined(BRISKO_SOURCE_DIR)

namespace {

constexpr int kWalkFrames = 2300;

struct WalkResult {
  double gameSeconds = 0, wallSeconds = 0;
  int64_t frames = 0;
};

// The walk in this process, as the program's entry point runs it, without
// the shut-down (the process ends right after).
WalkResult Walk(const std::filesystem::path& home) {
  static std::string disc = BRISKO_TEST_DISC_DIR, nand = (home / "nand").string();
  static std::string script = std::string(BRISKO_SOURCE_DIR) + "/bench/world/school_walk.txt";
  static std::string frames = std::to_string(kWalkFrames);
  static char name[] = "brisko_world_bench", headless[] = "--headless", discFlag[] = "--disc";
  static char nandFlag[] = "--nand", inputFlag[] = "--input", framesFlag[] = "--frames";
  static char* argv[] = {name,     headless,       discFlag,  disc.data(),   nandFlag, nand.data(),
                         inputFlag, script.data(), framesFlag, frames.data(), nullptr};
  const auto start = std::chrono::steady_clock::now();
  OSHostSetArgs(10, argv);
  RegisterMinigameClasses();
  OSInit();  // the options, and with them the virtual clock, before its first reading
  const OSTime gameStart = OSGetTime();
  InitAllModules();
  BootSequence(false);
  while (!HostFrameLimitReached()) {
    const bool more = GameState::Update();
    HostFrameDone();
    if (!more) break;
  }
  WalkResult r;
  r.gameSeconds = double(OSTicksToMicroseconds(OSGetTime() - gameStart)) * 1e-6;
  r.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  r.frames = HostFrameCount();
  return r;
}

bool WalkRun(const std::filesystem::path& home, WalkResult* out) {
  *out = Walk(home);
  return true;
}

int Runs() {
  const char* text = std::getenv("BRISKO_WALK_RUNS");
  const int n = text != nullptr ? std::atoi(text) : 5;
  return n > 0 ? n : 5;
}

void WorldWalk(benchmark::State& state) {
  if (MemMgr::IsUp()) {
    state.SkipWithError("run alone: --benchmark_filter=WorldWalk");
    return;
  }
  const cpu_set_t mask = benchgame::Processors(state.range(0) == 1);
  std::vector<WalkResult> runs;
  for (auto _ : state) {
    runs.clear();
    for (int i = 0; i < Runs(); ++i) {
      WalkResult r;
      if (!benchgame::RunInChild(mask, "brisko_worldwalk_bench", WalkRun, &r)) {
        state.SkipWithError("the walk's child process failed");
        return;
      }
      runs.push_back(r);
    }
    std::sort(runs.begin(), runs.end(),
              [](const WalkResult& a, const WalkResult& b) { return a.wallSeconds < b.wallSeconds; });
    state.SetIterationTime(runs[runs.size() / 2].wallSeconds);
  }
  // The fastest run is the highest speed.
  const WalkResult &fast = runs.front(), &median = runs[runs.size() / 2], &slow = runs.back();
  state.counters["game_s"] = median.gameSeconds;
  state.counters["frames"] = double(median.frames);
  state.counters["speed_min"] = slow.gameSeconds / slow.wallSeconds;
  state.counters["speed_median"] = median.gameSeconds / median.wallSeconds;
  state.counters["speed_max"] = fast.gameSeconds / fast.wallSeconds;
  state.counters["frame_ms"] = median.wallSeconds * 1e3 / double(median.frames);
}
BENCHMARK(WorldWalk)->ArgName("one_core")->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

#endif
