#include "core/GameState.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/game/Audio.h"
#include "engine/render/engine.h"
#include "foundation/system/systask.h"
#include "sdk/host/input/hostinput.h"
#include "sdk/host/input/inputscript.h"
#include "platform/requirements/TRC.h"
#include "platform/requirements/TRCWiiCoreHandlers.h"
#include "platform/requirements/TRCWiiHomeButton.h"
#include "sdk/dvd/dvd.h"
#include "sdk/dvd/dvd_test_hooks.h"
#include "tests/core/gamestate_fixture.h"
#include "tests/world/recording_world_hud.h"
#include "ui/frontend/qip.h"
#include "world/BriskoWorld.h"
#include "world/WorldManager.h"

namespace {

using gstest::GameStateTest;

constexpr OSTime Ms(double ms) { return static_cast<OSTime>(ms * (OS_TIMER_CLOCK / 1000)); }

// One frame of an idle boot flow after t of time: what the state got (the
// requirement flows' update inside the boot-flow frame sees it) and what the
// controllers got.
struct Frame {
  long long stateMs;
  int controllerMs;
};

class FrameTime : public GameStateTest {
 protected:
  void SetUp() override {
    GameStateTest::SetUp();
    GameState::SetNewState(GameState::STATE_BOOTFLOW);
    GameState::SetBootFlowState(GameState::BOOTFLOW_IDLE, false);
    GameState::Update();  // the first frame sets the last cycle count
  }
  Frame After(OSTime t) {
    OSHostAdvanceTicks(t);
    EXPECT_TRUE(GameState::Update());
    return {static_cast<long long>(GameState::sElapsedTimeFrame), C0()->mLastUpdateMs};
  }
};

TEST_F(FrameTime, CapFixedStepAndPause) {
  struct Case {
    const char* what;
    OSTime time;
    bool cap, fixed, pause;
    long long stateMs;
    int controllerMs;
  };
  const Case cases[] = {
      {"61 ms is capped for the states only", Ms(61.5), true, false, false, 60, 61},
      {"a retrace", OSTime(kOSHostRetraceTicks), true, false, false, 16, 16},
      {"no cap", Ms(61.5), false, false, false, 61, 61},
      {"a long load", Ms(250), true, false, false, 60, 250},
      {"fixed step", Ms(61.5), true, true, false, 16, 61},
      {"fixed step on a short frame", Ms(5), true, true, false, 16, 5},
      {"pause", Ms(61.5), true, false, true, 0, 61},
      {"fixed step and pause", Ms(30), true, true, true, 0, 30},
  };
  for (const Case& c : cases) {
    gFrameCapEnabled = c.cap;
    gSimFixedTime = c.fixed;
    gSimPause = c.pause;
    const Frame f = After(c.time);
    EXPECT_EQ(f.stateMs, c.stateMs) << c.what;
    EXPECT_EQ(f.controllerMs, c.controllerMs) << c.what;
    EXPECT_EQ(GameState::sElapsedSinceLastRender, 0u) << c.what;
  }
}

// The core handlers wait a drive error out inside the periodic tasks at the
// frame's start, so that frame measures the whole time the error lasted.
TEST_F(FrameTime, ADiscErrorIsWaitedOutInsideTheFrame) {
  const DVDTestDriveStep steps[] = {{DVD_STATE_NO_DISK, 0, 3}};
  DVDTestSetDriveScript(steps, 1);
  const Frame f = After(Ms(30.5));
  DVDTestReset();
  EXPECT_FALSE(gpTrcCorehandlers->IsDiscErrorActive());
  EXPECT_EQ(f.stateMs, 60) << "capped";
  // 30 ms, then the error callback's two rounds of 50 sleeps of at least 2 ms
  // (a sleep of the main thread under the virtual clock ends at a retrace).
  EXPECT_GE(f.controllerMs, 230);
  EXPECT_EQ(gpTrcCorehandlers->LastDriveStatus(), DVD_STATE_END) << "the disc came back";
}

TEST_F(FrameTime, TotalTimeAddsTheCappedFrames) {
  const uint32_t before = GameState::sTotalElapsedTime;
  After(Ms(100.5));
  After(Ms(20.5));
  EXPECT_EQ(GameState::sTotalElapsedTime - before, 80u);
}

// Each transition lasts one frame; inside it, the loads block and the loading
// task keeps drawing frames with a fixed 16 ms of input. The world's display
// stands for the loads of the transitions that build or take down the world:
// its screens and parts come from the disc, so each call waits as a blocking
// file wait does.
struct Watch {
  int loads = 0;
  int loadingFrames = 0;
  int lastMs = -1;
  uint64_t vizoUpdates = 0;
};

class LoadingWorldHud final : public worldtest::RecordingWorldHud {
 public:
  void OpenVizoScreen(const char* name) override {
    Load();
    RecordingWorldHud::OpenVizoScreen(name);
  }
  void CloseVizoScreen() override {
    Load();
    RecordingWorldHud::CloseVizoScreen();
  }
  void WorldHud_SetMicroGame(int microGame) override {
    Load();
    RecordingWorldHud::WorldHud_SetMicroGame(microGame);
  }
  Watch mWatch;

 private:
  void Load() {
    const int before = Controller::Get(0)->mUpdates;
    const uint64_t vizo = Qip::GetUpdateCount();
    SYNCTASK_run(0);  // what a blocking file wait does
    ++mWatch.loads;
    mWatch.loadingFrames += Controller::Get(0)->mUpdates - before;
    mWatch.lastMs = Controller::Get(0)->mLastUpdateMs;
    mWatch.vizoUpdates += Qip::GetUpdateCount() - vizo;
  }
};

TEST_F(GameStateTest, TransitionsLastOneFrameWhileTheLoadingTaskDraws) {
  struct Case {
    GameState::State state, next;
    int feMode;       // the front end's mode afterwards: 1 its own, 3 the world's
    bool worldLoads;  // the transition builds or takes down the world
    bool vizo;        // the loading task also advances the UI player
  };
  const Case cases[] = {
      {GameState::STATE_BOOT2FE, GameState::STATE_FRONTEND, 1, true, true},
      {GameState::STATE_FE2BK, GameState::STATE_BRISKO, 3, true, false},
      {GameState::STATE_BK2FE, GameState::STATE_FRONTEND, 1, true, false},
      {GameState::STATE_FE2MP, GameState::STATE_BRISKO, 3, false, false},
      {GameState::STATE_MP2FE, GameState::STATE_FRONTEND, 1, false, false},
  };
  LoadingWorldHud display;
  display.Install();
  for (const Case& c : cases) {
    display.mWatch = Watch{};
    GameState::SetNewState(c.state);
    OSHostAdvanceRetrace();
    EXPECT_TRUE(GameState::Update());
    EXPECT_EQ(GameState::CurrentState(), c.next) << c.state;
    EXPECT_EQ(FE()->GetState(), c.feMode) << c.state;
    if (c.worldLoads) {
      EXPECT_GT(display.mWatch.loads, 0) << c.state;
      EXPECT_GT(display.mWatch.loadingFrames, 0) << c.state;
      EXPECT_EQ(display.mWatch.lastMs, 16) << c.state;
      EXPECT_EQ(display.mWatch.vizoUpdates > 0, c.vizo) << c.state;
    }
    // Afterwards the task is gone, vertical sync and the home menu are back.
    const int updates = C0()->mUpdates;
    SYNCTASK_run(0);
    EXPECT_EQ(C0()->mUpdates, updates) << c.state;
    EXPECT_EQ(Ren::gEnableVSync, 1) << c.state;
    EXPECT_TRUE(gpHomeBtnMgr->mMenuEnabled) << c.state;
  }
  display.Uninstall();
  EXPECT_TRUE(TRC::IsCoreControllerRegistered(0)) << "Boot2FE asks for remote 0's disconnect notice";
  ASSERT_NE(gWorld, nullptr);
}

// A remote in a player's use that drops out sends the world frame down the
// disconnect path until it comes back.
TEST_F(GameStateTest, ALostRemoteTakesTheWorldFrameToItsDisconnectPath) {
  HostInputScript script;
  int line = 0;
  std::string error;
  ASSERT_TRUE(script.Parse("0 0 dev=core\n10 0 dev=none\n30 0 dev=core\n", &line, &error)) << error;
  HostInputSetSource(&script);
  WorldMan::Create();
  gWorld->Initialize(0);  // the walkable world's scene
  // The path ends in the current world's disconnect handler.
  struct CountingWorld : World {
    void Draw(Ren::SceneContext&) override {}
    void UnInitialize() override {}
    int Update(int) override { return 1; }
    void HandleControllerDisconnect() override { ++mDisconnects; }
    int mDisconnects = 0;
  } counting;
  World* const walkable = gWorld->mCurrentWorld;
  gWorld->mCurrentWorld = &counting;
  gpTrcCorehandlers->InitControllerChecking();
  TRC::RegisterCoreController(0, true);
  GameState::SetNewState(GameState::STATE_BRISKO);
  std::vector<int> path;  // 1 for a frame that took the disconnect path
  auto disconnects = [&counting] { return counting.mDisconnects; };
  for (int f = 0; f < 45; ++f) {
    const int before = disconnects();
    OSHostAdvanceRetrace();
    EXPECT_TRUE(GameState::Update());
    path.push_back(disconnects() - before);
  }
  HostInputSetSource(nullptr);
  TRC::RegisterCoreController(0, false);
  gWorld->mCurrentWorld = walkable;
  // The drop and the return each reach the game within a few frames.
  EXPECT_EQ(path[5], 0);
  EXPECT_EQ(path[20], 1);
  EXPECT_EQ(path[44], 0);
  int lost = 0;
  for (int p : path) lost += p;
  EXPECT_GE(lost, 15);
  EXPECT_LE(lost, 24);
}

TEST(GameStateText, FallbackLoadingText) {
  EXPECT_EQ(std::u16string(GameState::FallbackLoadingText(0, 1)), u"Loading...");
  EXPECT_EQ(std::u16string(GameState::FallbackLoadingText(2, 3)), u"Chargement...");
  EXPECT_EQ(std::u16string(GameState::FallbackLoadingText(2, 2)), u"Lädt …");
  EXPECT_EQ(std::u16string(GameState::FallbackLoadingText(2, 6)), u"Loading...");
  EXPECT_EQ(GameState::FallbackLoadingText(5, 1), nullptr);
}

}  // namespace
