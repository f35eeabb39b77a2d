// One tetherball frame as the program runs it headless on the test disc: the
// world, the two kids with their animations and brains, the ball and rope,
// physics, effects, the HUD movie and the picture through the graphics
// processor stand-in (bench/court/courtgame.h). The easy record is started as
// the kid's offer starts it; once the pre-game screen is up, both sides are
// handed to the computer and play starts (as its play button does), and a
// finished match is replayed (as the post-game screen's replay does). The
// frames timed follow the first serve.
//
// "swings" counts the swing chances of the timed frames and "served" the
// serves: a run whose match did not go on is refused.
//
// The game's start-up owns the memory pools, so each run is a child process;
// the benchmark runs alone:
//   brisko_court_bench --benchmark_filter=TetherballFrame
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/court/courtgame.h"
#include "bench/gamechild.h"
#include "foundation/base/MemMgr.h"
#include "minigames/court/mgtetherball.h"

#ifdef BRISKO_TEST_DISC_DIR

namespace {

constexpr int kMaxFrames = 1500;  // the world, the set-up and the first serve, with room

struct FrameResult {
  double frameMs = 0;
  int swings = 0, serves = 0;
  char why[120] = {};
};

int SwingChances(const MGTetherball* g) { return g->mStats[0].mSwingChances + g->mStats[1].mSwingChances; }

// One run in this child; the reason of a failed run goes back in why.
bool Play(const std::filesystem::path&, FrameResult* out) {
  int lastState = -1;
  bool served = false;
  std::string why;
  const bool ran = courtbench::TimeGameFrames(
      "TetherballFrame", "mg_tetherball_easy", MGID("TBLL"), kMaxFrames,
      [&](Minigame* game) {
        auto* g = static_cast<MGTetherball*>(game);
        if (g == nullptr) return false;
        const int state = g->mGameState;
        if (state == Minigame::MGSTATE_PREGAME && !gTetherballAIOverride[0]) {
          gTetherballAIOverride[0] = gTetherballAIOverride[1] = true;
          g->OnPlay();
        }
        if (state == Minigame::MGSTATE_POSTGAME && lastState != state) {
          if (served) out->swings += SwingChances(g);
          g->OnReplay();
        }
        if (state == MGTetherball::TB_STATE_SERVE && lastState != state) {
          if (served) ++out->serves;
          served = true;
        }
        lastState = state;
        return served;
      },
      &out->frameMs, &why);
  if (const auto* g = static_cast<const MGTetherball*>(courtbench::ActiveGame(MGID("TBLL")));
      g != nullptr && lastState != Minigame::MGSTATE_POSTGAME)
    out->swings += SwingChances(g);
  ++out->serves;
  std::snprintf(out->why, sizeof out->why, "%s", ran ? "" : why.c_str());
  return true;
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
    for (int i = 0; i < courtbench::Runs(); ++i) {
      FrameResult r;
      if (!benchgame::RunInChild(mask, "brisko_tetherball_bench", Play, &r)) {
        state.SkipWithError("the run's child process failed");
        return;
      }
      if (r.why[0] != '\0') {
        state.SkipWithError(r.why);
        return;
      }
      // The match must have gone on through the timed frames.
      if (r.swings == 0) {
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
  state.counters["anchor_ms"] = courtbench::kAnchorMs;
  state.counters["budget_ratio"] = median.frameMs / courtbench::kAnchorMs;
  state.counters["swings"] = median.swings;
  state.counters["served"] = median.serves;
}
BENCHMARK(TetherballFrame)->ArgName("one_core")->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

#endif
