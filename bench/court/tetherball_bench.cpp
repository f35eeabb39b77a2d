// One tetherball frame as the program runs it headless on the test disc: the
// world, the two kids with their animations and brains, the ball and rope,
// physics, effects, the HUD movie and the picture through the graphics
// processor stand-in. The run walks to the kid who offers the game and takes
// it (tetherball_walk.txt beside this file); once the pre-game screen is up,
// both sides are handed to the computer and play starts (as its play button
// does), and a finished match is replayed (as the post-game screen's replay
// does). The frames timed are the 600 after the first serve.
//
// The anchor is the console's minigame frame, 16.7 ms: "budget_ratio" is the
// median frame's wall time over it (the goal is under 1 on one core and under
// 0.25 on all cores). "swings" counts the swing chances of the timed frames
// and "served" the serves: a run whose match did not go on is refused.
//
// The game's start-up owns the memory pools, so each run is a child process;
// the benchmark runs alone:
//   brisko_court_bench --benchmark_filter=TetherballFrame
// BRISKO_TETHERBALL_RUNS sets the number of runs (3 unless set).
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
#include "minigames/court/mgtetherball.h"
#include "minigames/minigameclasses.h"
#include "sdk/host/options/framecount.h"
#include "sdk/os/os.h"
#include "world/WorldManager.h"

#if defined(BRISKO_TEST_DISC_DIR) && defined(BRISKO_SOURCE_DIR)

namespace {

constexpr double kAnchorMs = 16.7;
constexpr int kTimedFrames = 600;
constexpr int kMaxFrames = 3000;  // the walk, the set-up and the timed frames, with room

struct FrameResult {
  double frameMs = 0;
  int swings = 0, serves = 0;
};

MGTetherball* RunningGame() {
  return gWorld != nullptr ? static_cast<MGTetherball*>(gWorld->GetTetherballMinigame()) : nullptr;
}

// The run in this process, as the program's entry point runs it, without the
// shut-down (the process ends right after); false when play never started.
bool Play(const std::filesystem::path& home, FrameResult* out) {
  static std::string disc = BRISKO_TEST_DISC_DIR, nand = (home / "nand").string();
  static std::string script = std::string(BRISKO_SOURCE_DIR) + "/bench/court/tetherball_walk.txt";
  static std::string frames = std::to_string(kMaxFrames);
  static char name[] = "brisko_court_bench", headless[] = "--headless", discFlag[] = "--disc";
  static char nandFlag[] = "--nand", inputFlag[] = "--input", framesFlag[] = "--frames";
  static char* argv[] = {name,      headless,      discFlag,   disc.data(),   nandFlag, nand.data(),
                         inputFlag, script.data(), framesFlag, frames.data(), nullptr};
  OSHostSetArgs(10, argv);
  RegisterMinigameClasses();
  OSInit();
  InitAllModules();
  BootSequence(false);
  int timed = -1, lastState = -1;
  std::chrono::steady_clock::time_point start;
  while (!HostFrameLimitReached() && timed < kTimedFrames) {
    if (MGTetherball* g = RunningGame()) {
      if (g->mGameState == Minigame::MGSTATE_PREGAME && !gTetherballAIOverride[0]) {
        gTetherballAIOverride[0] = gTetherballAIOverride[1] = true;
        g->OnPlay();
      }
      if (g->mGameState == Minigame::MGSTATE_POSTGAME && timed >= 0) {
        out->swings += g->mStats[0].mSwingChances + g->mStats[1].mSwingChances;
        g->OnReplay();
      }
      const int state = g->mGameState;
      if (state == MGTetherball::TB_STATE_SERVE && lastState != state) {
        if (timed < 0) {
          timed = 0;
          start = std::chrono::steady_clock::now();
        } else {
          ++out->serves;
        }
      }
      lastState = state;
    }
    const bool more = GameState::Update();
    HostFrameDone();
    if (!more) break;
    if (timed >= 0) ++timed;
  }
  if (timed < kTimedFrames) return false;
  out->frameMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() /
                 double(kTimedFrames);
  if (const MGTetherball* g = RunningGame()) out->swings += g->mStats[0].mSwingChances + g->mStats[1].mSwingChances;
  ++out->serves;
  return true;
}

int Runs() {
  const char* text = std::getenv("BRISKO_TETHERBALL_RUNS");
  const int n = text != nullptr ? std::atoi(text) : 3;
  return n > 0 ? n : 3;
}

void TetherballFrame(benchmark::State& state) {
  if (MemMgr::IsUp()) {
    state.SkipWithError("run alone: --benchmark_filter=TetherballFrame");
    return;
  }
  const cpu_set_t mask = benchgame::Processors(state.range(0) == 1);
  std::vector<FrameResult> runs;
  for (auto _ : state) {
    runs.clear();
    for (int i = 0; i < Runs(); ++i) {
      FrameResult r;
      if (!benchgame::RunInChild(mask, "brisko_tetherball_bench", Play, &r)) {
        state.SkipWithError("the run's child process failed or the game never started");
        return;
      }
      // The match must have gone on through the timed frames.
      if (r.swings == 0 || r.serves < 1) {
        state.SkipWithError("no rally was played in the timed frames");
        return;
      }
      runs.push_back(r);
    }
    std::sort(runs.begin(), runs.end(), [](const FrameResult& a, const FrameResult& b) { return a.frameMs < b.frameMs; });
    state.SetIterationTime(runs[runs.size() / 2].frameMs * 1e-3);
  }
  const FrameResult& median = runs[runs.size() / 2];
  state.counters["frame_ms_min"] = runs.front().frameMs;
  state.counters["frame_ms"] = median.frameMs;
  state.counters["frame_ms_max"] = runs.back().frameMs;
  state.counters["anchor_ms"] = kAnchorMs;
  state.counters["budget_ratio"] = median.frameMs / kAnchorMs;
  state.counters["swings"] = median.swings;
  state.counters["served"] = median.serves;
}
BENCHMARK(TetherballFrame)->ArgName("one_core")->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

#endif
