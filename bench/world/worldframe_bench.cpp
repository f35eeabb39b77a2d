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
#include <sched.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/GameState.h"
#include "core/Main.h"
#include "foundation/base/MemMgr.h"
#include "minigames/minigameclasses.h"
#include "sdk/host/options/framecount.h"
#include "sdk/host/options/options.h"
#include "sdk/os/os.h"
#include "world/WorldManager.h"
#include "world/World.h"
#include "world/charactermanager.h"

#ifdef BRISKO_TEST_DISC_DIR

namespace {

constexpr double kBudgetSeconds = 0.0334;
constexpr int kEntryFrames = 300;

// Every thread of this process on the processors of mask.
void PinProcess(const cpu_set_t& mask) {
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    const pid_t tid = static_cast<pid_t>(std::atoi(task.path().filename().c_str()));
    sched_setaffinity(tid, sizeof mask, &mask);
  }
}

// The game up and in the world, once per process; false when another
// benchmark of the process brought the pools up first.
bool BringUpWorld(std::string* why) {
  static bool up = false, ok = false;
  static std::string reason;
  if (up) {
    *why = reason;
    return ok;
  }
  up = true;
  if (MemMgr::IsUp()) {
    reason = "run alone: --benchmark_filter=WorldFrame";
    *why = reason;
    return false;
  }
  const std::filesystem::path home = std::filesystem::temp_directory_path() / "brisko_worldframe_bench";
  std::filesystem::create_directories(home / "nand");
  const std::string script = (home / "remote.txt").string();
  std::ofstream(script) << "0 0 dev=core\n";
  static std::string disc = BRISKO_TEST_DISC_DIR, nand = (home / "nand").string(), input = script;
  static char name[] = "brisko_world_bench";
  static char headless[] = "--headless";
  static char discFlag[] = "--disc";
  static char nandFlag[] = "--nand";
  static char inputFlag[] = "--input";
  static char* argv[] = {name, headless, discFlag, disc.data(), nandFlag, nand.data(), inputFlag, input.data(), nullptr};
  OSHostSetArgs(8, argv);
  RegisterMinigameClasses();
  int count = 0;
  const StartupStep* steps = GetStartupSteps(&count);
  for (int i = 0; i < count; ++i)
    if (std::strcmp(steps[i].name, "strap warning") != 0) steps[i].run();
  GameState::Init();
  GameState::SetNewState(GameState::STATE_BOOT2FE, "benchmark");
  GameState::Update();
  GameState::SetNewState(GameState::STATE_FE2BK, "benchmark");
  for (int f = 0; f < kEntryFrames; ++f) {
    GameState::Update();
    HostFrameDone();
  }
  ok = GameState::CurrentState() == GameState::STATE_BRISKO && gWorld != nullptr &&
       gWorld->GetPlayerCharacter(0) != nullptr;
  reason = ok ? "" : "the test disc's world did not come up with the player's kid";
  *why = reason;
  return ok;
}

void WorldFrame(benchmark::State& state) {
  std::string why;
  if (!BringUpWorld(&why)) {
    state.SkipWithError(why.c_str());
    return;
  }
  cpu_set_t all;
  sched_getaffinity(0, sizeof all, &all);
  if (state.range(0) == 1) {
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int c = 0; c < CPU_SETSIZE; ++c)
      if (CPU_ISSET(c, &all)) {
        CPU_SET(c, &one);
        break;
      }
    PinProcess(one);
  }
  for (auto _ : state) {
    GameState::Update();
    HostFrameDone();
  }
  PinProcess(all);
  const CharacterManager* kids = gWorld->mCurrentWorld != nullptr ? gWorld->mCurrentWorld->mCharacterManager : nullptr;
  state.counters["kids"] = kids != nullptr ? kids->GetNumCharacters() : 0;
  state.counters["budget_ratio"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kBudgetSeconds,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(WorldFrame)->ArgName("one_core")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

#endif
