/*
 * Runs the boot-flow state of the frame loop frame by frame and checks the sub-states it passes,
 * the logo path of the build and the state it ends in. The fixture puts the flow at
 * BOOTFLOW_RESET_FE over an empty NAND folder, and a frame is one retrace followed by
 * GameState::Update. The flow's position and the build are globals, so the tests set and read them
 * directly.
 */
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/GameState.h"
#include "core/ProductCode.h"
#include "platform/requirements/TRCStateMachine.h"
#include "platform/requirements/trcUtil.h"
#include "sdk/host/options/options.h"
#include "sdk/nand/nand_test_hooks.h"
#include "tests/core/gamestate_fixture.h"
#include "ui/frontend/qip.h"

namespace {

class BootFlow : public gstest::GameStateTest {
 protected:
  // The requirement library over a flash folder of the test's own.
  void SetUp() override {
    // The base goes first: it installs its disc folder in the host options, and the copy taken
    // below must already hold it.
    GameStateTest::SetUp();
    char tmpl[] = "/tmp/brisko_bootflow_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    HostOptions o = HostGetOptions();
    nandDir_ = o.nandDir;
    o.nandDir = (root_ / "nand").string();
    HostSetOptions(o);
    NANDTestReset();
    TRC::StartInitTRC();
    // TearDown leaves this global alone, so each test sets it afresh.
    gnCurrentBuild = BUILD_US;
    GameState::SetNewState(GameState::STATE_BOOTFLOW);
    GameState::SetBootFlowState(GameState::BOOTFLOW_RESET_FE, false);
  }
  void TearDown() override {
    HostOptions o = HostGetOptions();
    o.nandDir = nandDir_;
    HostSetOptions(o);
    GameStateTest::TearDown();
    // Removed last, when the options no longer point into it.
    std::filesystem::remove_all(root_);
  }
  void PutSaveFile(const char* name) {
    // Joined as strings because the path operator / would drop root_ if gCurDirPath began with a
    // slash.
    const std::filesystem::path home = (root_ / "nand").string() + gCurDirPath;
    std::filesystem::create_directories(home);
    std::ofstream(home / name) << "x";
  }
  // The sub-state each frame starts in, until the state leaves the boot flow.
  std::vector<int> Walk() {
    // The sub-state is noted before the update, so the last entry is the one whose frame left the
    // flow. A flow that never leaves gives 20 entries and a failed comparison, not a hang.
    std::vector<int> seen;
    for (int i = 0; i < 20 && GameState::CurrentState() == GameState::STATE_BOOTFLOW; ++i) {
      seen.push_back(GameState::sBootFlowCurrentState);
      OSHostAdvanceRetrace();
      GameState::Update();
    }
    return seen;
  }
  std::filesystem::path root_;
  std::string nandDir_;
};

TEST_F(BootFlow, WalksLogoLoadingScreenAndBootCheck) {
  // The logo is missing from this disc: its player ends on its first update.
  // The frame of sub-state 8 starts the boot check and runs its first step
  // (space); the next four frames start in 9 and run one step each (directory,
  // listing, autosave question, finish), and the last reports: 10.
  EXPECT_EQ(Walk(), (std::vector<int>{1, 2, 4, 4, 7, 8, 9, 9, 9, 9, 10}));
  // Walk stops as soon as the state changes; the extra frame below takes Boot2FE on to the front
  // end.
  EXPECT_EQ(GameState::CurrentState(), GameState::STATE_BOOT2FE);
  EXPECT_EQ(std::string(BKMoviePlayer::Get()->GetLastPath()), "data/video/ntsc\\Vorn_ID_NTSC_4x3_english.vp6");
  ASSERT_NE(FE()->GetTopScreen(), nullptr);
  EXPECT_EQ(std::string(FE()->GetTopScreen()), "Loading");
  EXPECT_FALSE(gpHomeBtnMgr->mMenuEnabled) << "the home menu stays forbidden";
  OSHostAdvanceRetrace();
  GameState::Update();
  EXPECT_EQ(GameState::CurrentState(), GameState::STATE_FRONTEND);
  EXPECT_TRUE(gpHomeBtnMgr->mMenuEnabled) << "Boot2FE allows it again";
}

TEST_F(BootFlow, TwoSavesSkipTheBootCheck) {
  PutSaveFile("000");
  PutSaveFile("banner.bin");
  // With both files there, 8 is followed by 10 and the four frames in 9 drop out.
  EXPECT_EQ(Walk(), (std::vector<int>{1, 2, 4, 4, 7, 8, 10}));
}

TEST_F(BootFlow, EuropeanLogoComesFromThePalFolder) {
  // Set before Walk, since the path is chosen during the walk.
  gnCurrentBuild = BUILD_EU;
  Walk();
  EXPECT_EQ(std::string(BKMoviePlayer::Get()->GetLastPath()), "data/video/pal\\Vorn_ID_PAL_4x3_english.vp6");
}

TEST_F(BootFlow, IdleSubStatesOnlyDraw) {
  // Sub-state 9 stays put here because it is entered without 8, which starts the boot check it
  // waits for.
  for (int s : {0, 5, 6, 9, 11, 42}) {
    GameState::SetBootFlowState(static_cast<GameState::BootFlowState>(s), false);
    const uint64_t before = Qip::GetUpdateCount();
    for (int i = 0; i < 3; ++i) {
      OSHostAdvanceRetrace();
      GameState::Update();
    }
    EXPECT_EQ(GameState::sBootFlowCurrentState, s);
    EXPECT_EQ(GameState::CurrentState(), GameState::STATE_BOOTFLOW);
    EXPECT_GT(Qip::GetUpdateCount(), before) << "the UI player still advances";
  }
}

TEST_F(BootFlow, SetBootFlowStateKeepsThePreviousOnlyWhenAsked) {
  // The first call stores RESET_FE as the previous state; the second leaves it there although
  // START_BOOTCHECK was current.
  GameState::SetBootFlowState(GameState::BOOTFLOW_START_BOOTCHECK, true);
  EXPECT_EQ(GameState::sBootFlowPreviousState, GameState::BOOTFLOW_RESET_FE);
  GameState::SetBootFlowState(GameState::BOOTFLOW_IDLE, false);
  EXPECT_EQ(GameState::sBootFlowPreviousState, GameState::BOOTFLOW_RESET_FE);
  EXPECT_EQ(GameState::sBootFlowCurrentState, GameState::BOOTFLOW_IDLE);
}

}  // namespace
