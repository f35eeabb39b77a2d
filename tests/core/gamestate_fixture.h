// The game state's neighbours brought up as far as the frame loop needs them,
// on the virtual clock, without the render engine (frames then draw nothing).
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/GameState.h"
#include "effects/partfxmanager.h"
#include "engine/cameras/cameramanager.h"
#include "engine/physics/physicsmanager.h"
#include "engine/physics/physicsmemory.h"
#include "foundation/base/MemMgr.h"
#include "foundation/system/memalloc.h"
#include "foundation/system/timerthread.h"
#include "input/controller.h"
#include "input/pad.h"
#include "movie/bkmovieplayer.h"
#include "platform/requirements/TRC.h"
#include "platform/requirements/TRCWiiCoreHandlers.h"
#include "platform/requirements/TRCWiiHomeButton.h"
#include "sdk/dvd/dvd.h"
#include "tests/platform/trc_forget.h"
#include "sdk/dvd/dvd_test_hooks.h"
#include "sdk/host/input/hostinput.h"
#include "sdk/host/options/options.h"
#include "sdk/mem/mem.h"
#include "sdk/os/clock.h"
#include "sdk/os/os.h"
#include "sdk/pad/pad.h"
#include "sdk/wpad/wpad.h"
#include "ui/frontend/FEManager.h"
#include "world/WorldManager.h"
#include "world/ai/zizizurevor.h"
#include "world/conversation/conversationmanager.h"

namespace gstest {

// What the boot flow and the program's start-up make and leave behind them
// (the process ends after the game's own shut-down), taken down while the pools
// they live in are still there: the pad layer and the remote driver keep their
// work areas in the pools too.
inline void TakeDownBootFlow() {
  if (gPartFxManager != nullptr) {
    gPartFxManager->UnInitialize();
    gPartFxManager->~PartFxManager();
    MemMgr::Free(gPartFxManager);
    gPartFxManager = nullptr;
  }
  WorldMan::Destroy();
  CameraManager::Destroy();
  ZizizurEvor::Destroy();
  PhysicsManager::Destroy();
  PhysicsMemory::Destroy();
  ConversationManager::Destroy();
  FEManager::Shutdown();
  Controller::Destroy();
  TRC::ShutdownTRC();
  PAD_hostreset();
  WPADHostReset();
  PADHostReset();
  HostInputReset();
}

class GameStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static char name[] = "brisko_core_tests";
    static char headless[] = "--headless";
    static char* argv[] = {name, headless, nullptr};
    OSHostSetArgs(2, argv);
    OSInit();
    OSHostSetClock(OSHostClock::Virtual);
    OSHostSetMainThread();
    // The periodic tasks go by the timer thread's ticks.
    THREAD_init();
    TIMER_init(0);
    MEMHostInitBanks();
    MEMHostResetBanks();
    for (MEMCLASS*& c : memclass) c = nullptr;
    // A disc in the drive, or the core handlers would show its absence.
    char tmpl[] = "/tmp/brisko_gamestate_disc_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    disc_ = tmpl;
    std::ofstream(disc_ + "/disc.ini") << "productcode=RSKE00\n";
    savedOptions_ = HostGetOptions();
    HostOptions options = savedOptions_;
    options.discDir = disc_;
    HostSetOptions(options);
    DVDTestReset();
    DVDInit();
    trctest::ForgetLibrary();
    MemMgr::Create();
    ASSERT_TRUE(MemMgr::InitPoolConfig(MemMgr::INIT_PHASE1));
    ASSERT_TRUE(MemMgr::InitPoolConfig(MemMgr::INIT_PHASE2));
    PADInit();
    PAD_init();
    TRC::InitCoreHandlers();
    TRC::InitHomeMenu();
    GameState::InstallHooks();
    Controller::Create(CONTROL_TYPE_WORLD);
    FEManager::Init();
    BKMoviePlayer::Create();
  }
  // Everything SetUp made lives in the banks the next test resets.
  void TearDown() override {
    BKMoviePlayer::Destroy();
    TakeDownBootFlow();
    GameState::Shutdown();  // the game state as it was at power-on for the next test
    HostSetOptions(savedOptions_);
    DVDInit();
    std::filesystem::remove_all(disc_);
  }

  FEManager* FE() const { return FEManager::GetInstance(); }
  Controller* C0() const { return Controller::Get(0); }

  std::string disc_;
  HostOptions savedOptions_;
};

}  // namespace gstest
