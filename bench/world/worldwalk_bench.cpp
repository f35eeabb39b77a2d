// The walk through the school on the test disc (school_walk.txt beside this
// file), as the program runs it headless: power-on, A past the strap warning,
// A on the title, on the saved profile and on the main menu, then arrow walks
// with jumps for 2,300 frames in all. The virtual clock makes every run the
// same game, so the game time is the same each run and only the wall time
// varies. "speed" is game time over wall time
// (above 1: faster than the console); "frame_ms" is the wall time of a frame
// shown; "cpu_ms" is the processor time of all the game's threads a frame
// (above frame_ms: threads ran side by side, or waited by spinning). "one_core" runs every thread of the game on one processor (the first
// this process may use), "all_cores" on all it may use.
//
// The game's start-up owns the memory pools and comes up once per process, so
// each run is a child process of its own; the benchmark runs alone:
//   brisko_world_bench --benchmark_filter=WorldWalk
// BRISKO_WALK_RUNS sets the number of runs (5 unless set); the counters are the
// minimum, median and maximum over them.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "bench/gamechild.h"
#include "core/GameState.h"
#include "core/Main.h"
#include "core/profile.h"
#include "foundation/system/systask.h"
#include "foundation/base/MemMgr.h"
#include "minigames/minigameclasses.h"
#include "sdk/host/options/framecount.h"
#include "sdk/os/os.h"
#include "sdk/vi/vi.h"

#if defined(BRISKO_TEST_DISC_DIR) && defined(BRISKO_SOURCE_DIR)

namespace {

constexpr int kWalkFrames = 2300;

struct WalkResult {
  double gameSeconds = 0, wallSeconds = 0, cpuSeconds = 0;
  int64_t frames = 0;
};

double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

// The program's loop in this process, as its entry point runs it, on the
// test disc headless with the flash folder home/nand, the input script and the
// frame count given, without the shut-down (the process ends right after).
WalkResult Play(const std::filesystem::path& home, const std::string& script, int frameCount) {
  static std::string disc = BRISKO_TEST_DISC_DIR, nand, input, frames;
  nand = (home / "nand").string();
  input = script;
  frames = std::to_string(frameCount);
  static char name[] = "brisko_world_bench", headless[] = "--headless", discFlag[] = "--disc";
  static char nandFlag[] = "--nand", inputFlag[] = "--input", framesFlag[] = "--frames";
  static char* argv[] = {name,      headless,     discFlag,   disc.data(),   nandFlag, nand.data(),
                         inputFlag, input.data(), framesFlag, frames.data(), nullptr};
  const auto start = std::chrono::steady_clock::now();
  const double cpuStart = CpuSeconds();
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
  r.cpuSeconds = CpuSeconds() - cpuStart;
  r.frames = HostFrameCount();
  return r;
}

// The walk goes through the front end on a saved profile: one child saves a
// profile in slot 0 ("KID", the first line-up kid) through the profile's own
// save once the title is up, as the kid confirmation does, and leaves its flash
// folder here for every walk to start from. The parent names it (with its own
// process id) before the first child starts.
std::filesystem::path ProfileStore() {
  static const std::filesystem::path store =
      std::filesystem::temp_directory_path() / ("brisko_worldwalk_profile." + std::to_string(getpid()));
  return store;
}

bool gProfileStarted = false, gProfileSaved = false;

void ProfileSaved(bool ok) { gProfileSaved = ok; }

int StartProfile(int, int) {
  CharacterProfile* profile = CharacterProfile::mInstance;
  if (gProfileStarted || profile == nullptr || VIGetRetraceCount() < 300) return 0;
  gProfileStarted = true;
  profile->StartNewProfile(0, true);
  profile->SetProfileName(u"KID");
  profile->GetProfile()->mCharacterId = 0;
  profile->ManualSave(&ProfileSaved, false, false);
  return 0;
}

void OnStartupStep(const char* step) {
  if (std::string_view(step) == "screenshots") SYNCTASK_add(&StartProfile, -1, 0);
}

bool ProfileRun(const std::filesystem::path& home, bool* saved) {
  SetStartupTrace(&OnStartupStep);
  Play(home, std::string(BRISKO_SOURCE_DIR) + "/tests/scenarios/profile/setup.txt", 340);
  *saved = gProfileSaved;
  if (!gProfileSaved) return false;
  std::error_code error;
  std::filesystem::remove_all(ProfileStore(), error);
  std::filesystem::copy(home / "nand", ProfileStore(), std::filesystem::copy_options::recursive, error);
  return !error;
}

bool WalkRun(const std::filesystem::path& home, WalkResult* out) {
  std::error_code error;
  std::filesystem::copy(ProfileStore(), home / "nand", std::filesystem::copy_options::recursive, error);
  if (error) return false;
  *out = Play(home, std::string(BRISKO_SOURCE_DIR) + "/bench/world/school_walk.txt", kWalkFrames);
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
  bool saved = false;
  ProfileStore();
  if (!benchgame::RunInChild(mask, "brisko_worldwalk_profile", ProfileRun, &saved) || !saved) {
    state.SkipWithError("the walk's profile was not saved");
    return;
  }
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
  std::filesystem::remove_all(ProfileStore());
  // The fastest run is the highest speed.
  const WalkResult &fast = runs.front(), &median = runs[runs.size() / 2], &slow = runs.back();
  state.counters["game_s"] = median.gameSeconds;
  state.counters["frames"] = double(median.frames);
  state.counters["speed_min"] = slow.gameSeconds / slow.wallSeconds;
  state.counters["speed_median"] = median.gameSeconds / median.wallSeconds;
  state.counters["speed_max"] = fast.gameSeconds / fast.wallSeconds;
  state.counters["frame_ms"] = median.wallSeconds * 1e3 / double(median.frames);
  state.counters["cpu_ms"] = median.cpuSeconds * 1e3 / double(median.frames);
}
BENCHMARK(WorldWalk)->ArgName("one_core")->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

#endif
