// The whole game brought up on the test disc as at power-on (without the strap
// warning) and taken through the front end's transition into the walkable
// world, once per process: the bring-up the world's and the micro games'
// frame benchmarks share. The game's start-up owns the memory pools, so a
// benchmark using it runs alone in its process.
#pragma once

#include <sched.h>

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

#ifdef BRISKO_TEST_DISC_DIR

namespace gamebench {

constexpr int kEntryFrames = 300;

// Every thread of this process on the processors of mask.
inline void PinProcess(const cpu_set_t& mask) {
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    const pid_t tid = static_cast<pid_t>(std::atoi(task.path().filename().c_str()));
    sched_setaffinity(tid, sizeof mask, &mask);
  }
}

// Runs body with the process on one processor when oneCore, on all otherwise.
template <typename Body> void OnCores(bool oneCore, Body body) {
  cpu_set_t all;
  sched_getaffinity(0, sizeof all, &all);
  if (oneCore) {
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int c = 0; c < CPU_SETSIZE; ++c)
      if (CPU_ISSET(c, &all)) {
        CPU_SET(c, &one);
        break;
      }
    PinProcess(one);
  }
  body();
  PinProcess(all);
}

// One whole frame of the game state, drawing included.
inline void GameFrame() {
  GameState::Update();
  HostFrameDone();
}

// The game up and in the world with the player's kid; false with the reason
// when it did not come up or another benchmark of the process brought the
// pools up first (filter names the benchmark to run alone).
inline bool BringUpWorld(const char* filter, std::string* why) {
  static bool up = false, ok = false;
  static std::string reason;
  if (up) {
    *why = reason;
    return ok;
  }
  up = true;
  if (MemMgr::IsUp()) {
    reason = std::string("run alone: --benchmark_filter=") + filter;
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
  for (int f = 0; f < kEntryFrames; ++f) GameFrame();
  ok = GameState::CurrentState() == GameState::STATE_BRISKO && gWorld != nullptr &&
       gWorld->GetPlayerCharacter(0) != nullptr;
  reason = ok ? "" : "the test disc's world did not come up with the player's kid";
  *why = reason;
  return ok;
}

}  // namespace gamebench

#endif
