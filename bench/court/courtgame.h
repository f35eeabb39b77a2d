// A court game's frames as the program runs them headless on the test disc,
// in a child process of its own (bench/gamechild.h): the game brought up into
// the walkable world, a "minigames" record started as a kid's offer starts it,
// and whole frames of the game state run (the game's rules, kids, ball,
// physics, effects, the HUD movie and the picture through the graphics
// processor stand-in). The benchmark steers the game before each frame and
// says whether it is timed; the timed frames' mean wall time is the result.
//
// The anchor of both court benchmarks is the console's minigame frame:
// "budget_ratio" is the median run's frame over 16.7 ms (the goal is under 1
// on one core and under 0.25 on all cores).
//
// BRISKO_COURT_RUNS sets the number of runs (3 unless set) and
// BRISKO_COURT_FRAMES the frames timed in each (600 unless set): the CTest
// smoke run times a few frames of one run.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/gamechild.h"
#include "bench/world/gamebringup.h"
#include "core/db.h"
#include "foundation/base/MemMgr.h"
#include "world/WorldManager.h"

#ifdef BRISKO_TEST_DISC_DIR

namespace courtbench {

constexpr double kAnchorMs = 16.7;

inline int FromEnvironment(const char* name, int otherwise) {
  const char* text = std::getenv(name);
  const int n = text != nullptr ? std::atoi(text) : 0;
  return n > 0 ? n : otherwise;
}

inline int Runs() { return FromEnvironment("BRISKO_COURT_RUNS", 3); }
inline int TimedFrames() { return FromEnvironment("BRISKO_COURT_FRAMES", 600); }

inline Minigame* ActiveGame(MGID code) {
  Minigame* game = gWorld != nullptr ? gWorld->GetActiveMinigame() : nullptr;
  return game != nullptr && game->mCode == code ? game : nullptr;
}

// What one run hands back from its child: the timed frames' mean wall time,
// the game's own two counts of what was played, and why the run failed
// (empty when it did not).
struct RunResult {
  double frameMs = 0;
  int counts[2] = {};
  char why[120] = {};
};

// Brings the world up, starts record and runs frames: before each one
// steer(game) is called with the running game (null until it is built) and
// answers whether that frame is timed; frames run until TimedFrames() of them
// were timed, and out->frameMs is their mean wall time. The reason goes to
// out->why when the world or the game did not come up, the game went away,
// or more than maxUntimed frames were not timed.
template <typename Steer>
void TimeGameFrames(const char* filter, const char* record, MGID code, int maxUntimed, Steer steer, RunResult* out) {
  std::string why;
  const auto fail = [&](const std::string& reason) { std::snprintf(out->why, sizeof out->why, "%s", reason.c_str()); };
  if (!gamebench::BringUpWorld(filter, &why)) return fail(why);
  gWorld->StartMinigame(bkIDatabase::GetKey(record), Enums::DARE_NONE);
  const int timedFrames = TimedFrames();
  int timed = 0, untimed = 0;
  bool built = false;
  std::chrono::steady_clock::duration spent{};
  while (timed < timedFrames) {
    Minigame* game = ActiveGame(code);
    if (game != nullptr) built = true;
    if (built && game == nullptr) return fail(std::string("the game of ") + record + " went away");
    if (!steer(game)) {
      if (++untimed > maxUntimed)
        return fail(std::string("the game of ") + record + (built ? " did not reach its timed frames" : " was never built"));
      gamebench::GameFrame();
      continue;
    }
    const auto start = std::chrono::steady_clock::now();
    gamebench::GameFrame();
    spent += std::chrono::steady_clock::now() - start;
    ++timed;
  }
  out->frameMs = std::chrono::duration<double, std::milli>(spent).count() / double(timedFrames);
}

// The benchmark's body: Runs() runs of play, each in a child on one core or
// all (the benchmark's argument), refused when one failed or its first count
// is 0 (idle says what was not played); the iteration time is the median
// run's frame, and the counters are the frames' spread, the anchor, the ratio
// and the median run's counts under names.
inline void Measure(benchmark::State& state, const char* filter, bool (*play)(const std::filesystem::path&, RunResult*),
                    const char* idle, const char* const names[2]) {
  if (MemMgr::IsUp()) {
    state.SkipWithError((std::string("run alone: --benchmark_filter=") + filter).c_str());
    return;
  }
  const cpu_set_t mask = benchgame::Processors(state.range(0) == 1);
  std::vector<RunResult> runs;
  for (auto _ : state) {
    runs.clear();
    for (int i = 0; i < Runs(); ++i) {
      RunResult r;
      if (!benchgame::RunInChild(mask, filter, play, &r)) {
        state.SkipWithError("the run's child process failed");
        return;
      }
      if (r.why[0] != '\0' || r.counts[0] == 0) {
        state.SkipWithError(r.why[0] != '\0' ? r.why : idle);
        return;
      }
      runs.push_back(r);
    }
    std::sort(runs.begin(), runs.end(), [](const RunResult& a, const RunResult& b) { return a.frameMs < b.frameMs; });
    state.SetIterationTime(runs[runs.size() / 2].frameMs * 1e-3);
  }
  const RunResult& median = runs[runs.size() / 2];
  state.counters["frame_ms_min"] = runs.front().frameMs;
  state.counters["frame_ms"] = median.frameMs;
  state.counters["frame_ms_max"] = runs.back().frameMs;
  state.counters["anchor_ms"] = kAnchorMs;
  state.counters["budget_ratio"] = median.frameMs / kAnchorMs;
  for (int k = 0; k < 2; ++k) state.counters[names[k]] = median.counts[k];
}

}  // namespace courtbench

#endif
