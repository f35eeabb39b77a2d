#include "core/Main.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/GameState.h"
#include "core/ProductCode.h"
#include "core/attribvault.h"
#include "core/strapwarn.h"
#include "engine/render/engine.h"
#include "engine/render/shadowmanager.h"
#include "engine/render/skydome.h"
#include "foundation/base/assetmanager.h"
#include "foundation/base/bkFile.h"
#include "sdk/os/os.h"
#include "tests/core/gamestate_fixture.h"
#include "tests/support/memreset.h"
#include "world/ai/zizizurevor.h"

namespace {

std::vector<std::string> gSteps;
void Record(const char* step) { gSteps.push_back(step); }

// The whole program's start-up on the test disc, a few frames, and the
// shut-down. --frames 0 leaves the strap warning after its fade-in.
TEST(Startup, OrderOfStartUpAndShutDown) {
  static char name[] = "brisko";
  static char headless[] = "--headless";
  static char frames[] = "--frames";
  static char zero[] = "0";
  static char* argv[] = {name, headless, frames, zero, nullptr};
  OSHostSetArgs(4, argv);
  SetStartupTrace(&Record);
  // The program starts with no memory classes; earlier tests in this process made some.
  ForgetMemoryManager();

  InitAllModules();
  const std::vector<std::string> startup = {
      "system",        "memory phase 1", "CString",       "dip switches", "threads and print", "timer",
      "file system",   "memory phase 2", "pad layer",     "render engine", "fonts",            "core handlers",
      "disc.ini",      "file access",    "strap warning", "loading scene", "loading task",     "async files",
      "database",      "audio",          "movie player",  "screenshots",
  };
  EXPECT_EQ(gSteps, startup);
  EXPECT_EQ(gnCurrentBuild, BUILD_US) << "the test disc's region";
  EXPECT_STREQ(productCode, "RSKE00");
  EXPECT_EQ(parentalLock, 1u);
  EXPECT_EQ(StrapWarningScreen::Get(), nullptr) << "destroyed before the boot flow";
  ASSERT_NE(Ren::Engine::GetInstance(), nullptr);
  EXPECT_NE(gpBootDiscEjectLoadScene, nullptr);
  EXPECT_NE(gEmbeddedFont, nullptr);

  BootSequence(false);
  EXPECT_EQ(GameState::CurrentState(), GameState::STATE_BOOTFLOW);
  EXPECT_EQ(GameState::sBootFlowCurrentState, GameState::BOOTFLOW_RESET_FE);
  EXPECT_FALSE(GameState::Init()) << "a second Init does nothing";
  // The boot flow plays the test disc's logo movie (two thirds of a second) first.
  for (int i = 0; i < 120 && GameState::CurrentState() != GameState::STATE_FRONTEND; ++i) EXPECT_TRUE(GameState::Update());
  EXPECT_EQ(GameState::CurrentState(), GameState::STATE_FRONTEND);

  EXPECT_NE(ZizizurEvor::Get(), nullptr) << "the boot flow creates the AI system";
  gSteps.clear();
  // The game's shut-down leaves the world to the end of the process; its areas
  // still hold entities in the scenes the shut-down destroys.
  WorldMan::Destroy();
  GameState::Shutdown();
  GameState::Shutdown();  // a second call does nothing
  EXPECT_FALSE(GameState::sInitialized);
  EXPECT_EQ(ZizizurEvor::Get(), nullptr) << "and the shut-down destroys it";
  // What the program's shut-down leaves (the process ends after it) lives in
  // the pools: take it down while they are still there, for the tests after.
  Attrib::ShutdownVaults();
  Ren::ShadowManager::Destroy();
  DestroySkyDome();
  AssetManager::Destroy();
  delete bkIO::mInstance;
  bkIO::mInstance = nullptr;
  gstest::TakeDownBootFlow();
  ShutdownAllModules();
  const std::vector<std::string> shutdown = {
      "release capture", "ini files", "database",      "audio",           "movie player",
      "fonts",           "render engine", "memory phases", "files and memory",
  };
  EXPECT_EQ(gSteps, shutdown);
  SetStartupTrace(nullptr);
  ForgetMemoryManager();  // the CString pools and the classes pointed into what the shut-down freed
}

}  // namespace
