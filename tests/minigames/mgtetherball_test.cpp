// The tetherball placeholder: it ends, won, after its play time or at a fresh
// press of A, and its ball goes round the pole at half a turn a second.
#include <gtest/gtest.h>

#include "core/GameState.h"
#include "foundation/base/MemMgr.h"
#include "input/controller.h"
#include "input/pad.h"
#include "minigames/court/mgtetherball.h"
#include "sdk/os/os.h"
#include "sdk/pad/pad.h"
#include "tests/support/memreset.h"
#include "world/WorldManager.h"

namespace {

class MGTetherballTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static char name[] = "brisko_minigames_tests";
    static char headless[] = "--headless";
    static char* argv[] = {name, headless, nullptr};
    OSHostSetArgs(2, argv);
    OSInit();
    ResetMemoryManager();
    ASSERT_TRUE(MemMgr::InitPoolConfig(MemMgr::INIT_PHASE1));
    ASSERT_TRUE(MemMgr::InitPoolConfig(MemMgr::INIT_PHASE2));
    PADInit();
    PAD_init();
    Controller::Create(CONTROL_TYPE_WORLD);
    game_.mGameState = Minigame::MGSTATE_GAME;  // as its set-up leaves it
  }
  void TearDown() override { Controller::Destroy(); }

  void HoldA(bool held) { Controller::Get(0)->mHeldButtons = held ? 1 << BTN_A : 0; }

  MGTetherball game_{nullptr};
};

TEST_F(MGTetherballTest, EndsWonAfterThreeSeconds) {
  EXPECT_EQ(game_.mResult, 2) << "not won before the end";
  int ended = 0;
  for (int ms = 0; ms < 2999; ms += 1) ended += game_.Update(1) == WorldMan::kEnded;
  EXPECT_EQ(ended, 0) << "2999 ms";
  EXPECT_EQ(game_.Update(1), WorldMan::kEnded);
  EXPECT_EQ(game_.mResult, WorldMan::kResultWon);
  EXPECT_EQ(game_.mGameState, Minigame::MGSTATE_WAIT_FOR_TEARDOWN);
  EXPECT_EQ(game_.Update(33), 1) << "ended once";
}

TEST_F(MGTetherballTest, AFreshPressOfAEndsItWon) {
  HoldA(true);  // still held from the answer that started the game
  EXPECT_EQ(game_.Update(33), 1);
  EXPECT_EQ(game_.Update(33), 1);
  HoldA(false);
  EXPECT_EQ(game_.Update(33), 1);
  HoldA(true);
  EXPECT_EQ(game_.Update(33), WorldMan::kEnded);
  EXPECT_EQ(game_.mResult, WorldMan::kResultWon);
}

TEST_F(MGTetherballTest, TheBallGoesRoundThePoleAtHalfATurnASecond) {
  float pole[3], ball[3];
  game_.GetPolePosition(pole);
  EXPECT_EQ(pole[0], 0.0f) << "no player: at the origin";
  game_.GetBallPosition(ball);
  // At 0 ms the ball hangs 0.9 towards +z, 2.4 - 0.9 = 1.5 up.
  EXPECT_NEAR(ball[0], 0.0f, 1e-6f);
  EXPECT_NEAR(ball[1], 1.5f, 1e-6f);
  EXPECT_NEAR(ball[2], 0.9f, 1e-6f);
  game_.Update(500);  // a quarter turn: towards +x
  game_.GetBallPosition(ball);
  EXPECT_NEAR(ball[0], 0.9f, 1e-5f);
  EXPECT_NEAR(ball[2], 0.0f, 1e-5f);
  game_.Update(1000);  // three quarters: towards -x
  game_.GetBallPosition(ball);
  EXPECT_NEAR(ball[0], -0.9f, 1e-5f);
}

}  // namespace
