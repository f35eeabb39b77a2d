// The free throw's rules, on the school court with the real physics world:
// target power and tolerance by distance, tosses against them, the clock, a
// ball that scores after the buzzer, wins and high scores in the profile, the
// hard court's narrowing tolerance and the pause overlay's reopen delay.
#include <gtest/gtest.h>

#include "minigames/court/freethrowball.h"
#include "minigames/court/mgfreethrow.h"
#include "tests/minigames/court/freethrow_fixture.h"

namespace freethrowtest {
namespace {

TEST(FreeThrowPower, TargetToleranceAndMeterByDistance) {
  const struct {
    float distance, target, tolerance;
    int meter;
  } cases[] = {
      {5.5f, 0.625f, 0.175f, 77},  // f = 0.5
      {1.0f, 0.4f, 0.3f, 55},      // f = 0
      {0.2f, 0.4f, 0.3f, 55},      // f clamped at 0
      {10.0f, 0.85f, 0.05f, 100},  // f = 1: 0.3 - 0.25 stops at 0.05
      {14.0f, 0.85f, 0.05f, 100},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(MGFreeThrow::TargetPowerAt(c.distance), c.target, 1e-6f) << c.distance;
    EXPECT_NEAR(MGFreeThrow::ToleranceAt(c.distance), c.tolerance, 1e-6f) << c.distance;
    EXPECT_EQ(MGFreeThrow::MeterValue(MGFreeThrow::TargetPowerAt(c.distance)), c.meter) << c.distance;
  }
  // Strength 0.7 against 0.625 is the target itself; 1.0 is 0.625 + 0.375 / 1.4.
  EXPECT_NEAR(MGFreeThrow::TossPower(0.7f, 0.625f), 0.625f, 1e-6f);
  EXPECT_NEAR(MGFreeThrow::TossPower(1.0f, 0.625f), 0.89286f, 1e-5f);
  EXPECT_NEAR(MGFreeThrow::TossPower(0.0f, 0.625f), 0.625f - 0.625f / 1.4f, 1e-6f) << "g = 0";
  EXPECT_NEAR(MGFreeThrow::TossPower(2.0f, 0.625f), 0.625f + 0.575f / 1.4f, 1e-6f) << "g stops at 1.2";
}

TEST(FreeThrowClock, WholeSecondsRoundedUp) {
  const struct {
    int ms, shown;
  } cases[] = {{30000, 30}, {29999, 30}, {29001, 30}, {29000, 29}, {1, 1}, {0, 0}, {-40, 0}};
  for (const auto& c : cases) EXPECT_EQ(MGFreeThrow::TimerSeconds(c.ms), c.shown) << c.ms;
}

TEST_F(FreeThrowTest, SetUpPutsTheKidOnTheSpotWithTheFirstBallComingIn) {
  StartGame(0, 0);
  EXPECT_EQ(hud_.Recorded().mMicroGame, MGFreeThrow::kHudMicroGame);
  // The spot: the court's (-5, 0, 0) turned by 5.81 about y.
  const hmVector3& at = kid_->GetPosition();
  EXPECT_NEAR(hmDistanceXZ(at, kFreeThrowPosition[0]), 5.0f, 1e-4f);
  EXPECT_NEAR(at.x, 45.63f - 5.0f * std::cos(5.81f), 1e-3f);
  EXPECT_NEAR(at.z, -54.87f + 5.0f * std::sin(5.81f), 1e-3f);
  EXPECT_TRUE(kid_->mInMinigame);
  EXPECT_EQ(game_->mMarblesWon, 5);
  EXPECT_TRUE(game_->mToleranceFixed);
  EXPECT_FALSE(game_->mAimCursorOn);
  Frame(16);
  ASSERT_EQ(game_->mGameState, Minigame::MGSTATE_INTRO);
  EXPECT_TRUE(game_->GetBall(0)->mPassing) << "passed in at once";
  PlayToReady();
  EXPECT_EQ(game_->mTimeLeft, 30000 - 16);
  EXPECT_EQ(MGFreeThrow::TimerSeconds(game_->mLastTimeShown), 30);
  EXPECT_TRUE(kid_->mHoldingBall);
}

TEST_F(FreeThrowTest, TossesAgainstTheTargetPower) {
  StartGame(0, 0);
  PlayToReady();
  // The school's spot puts the ball about 4.7 m out; the 5.5 m values make the sums easy.
  game_->mTargetPower = 0.625f;
  game_->mPowerTolerance = 0.175f;
  const struct {
    float strength, deviation;
    bool noPeak;
  } cases[] = {
      {0.7f, 0.0f, false},
      {1.0f, 0.89286f - 0.625f, false},
      {0.0f, -0.625f / 1.4f, true},
  };
  for (const auto& c : cases) {
    const int ball = game_->mCurrentBall;
    if (c.noPeak) {
      // Each older record stronger than the one after it: no peak, strength 0.
      Vorn::Zemba::ZembaHistory* history = Vorn::Zemba::ZembaHistory::GetInstance();
      history->ResetController(0);
      for (int16_t a = 600; a >= 100; a -= 40) {
        Vorn::Zemba::Input in;
        in.accX = a;
        history->NewEntry(0, in);
      }
      Vorn::Zemba::ZembaOutput out;
      out.channel = 0;
      game_->FreeThrowTossProcess(&out);
    } else {
      Toss(c.strength);
    }
    Frame(16);
    ASSERT_EQ(game_->mThrowPhase, 2) << c.strength;
    EXPECT_EQ(game_->mThrownBall, ball);
    EXPECT_NEAR(game_->GetBall(ball)->mThrowDeviation, c.deviation, 1e-5f) << c.strength;
    EXPECT_EQ(game_->GetBall(ball)->mThrowAim, 0.0f);
    EXPECT_EQ(game_->mCurrentBall, ball + 1);
    // A toss while the throw is under way is dropped.
    Toss(0.7f);
    Frame(16);
    EXPECT_EQ(game_->mNumQueued, 0);
    EXPECT_EQ(game_->mThrownBall, ball);
    ASSERT_GE(RunUntilState(Minigame::MGSTATE_GAME, 0), 0);
    for (int t = 0; t < 2000 && game_->mThrowPhase != 1; t += 16) Frame(16);
    ASSERT_EQ(game_->mThrowPhase, 1);
    EXPECT_TRUE(game_->GetBall(ball)->mLive) << "thrown after 400 ms";
    EXPECT_FALSE(game_->GetBall(ball)->mPassing);
  }
}

// The world HUD: the clock from 30 s, the count of the court's ten, the shot
// meter's band round the target and the toss's power, m(x) = 100 x + 15.
TEST_F(FreeThrowTest, TheHudShowsTheClockTheCountAndTheShotMeter) {
  StartGame(0, 0);
  EXPECT_EQ(hud_.Recorded().mMicroGame, 3);
  EXPECT_EQ(hud_.mTimerVisible, 1);
  EXPECT_EQ(hud_.mTimerMs, 30000);
  EXPECT_EQ(hud_.mCounter[0], 0);
  EXPECT_EQ(hud_.mCounter[1], 10);
  PlayToReady();
  EXPECT_EQ(hud_.mMeter[0], 1);
  EXPECT_EQ(hud_.mMeter[1], 100);
  EXPECT_EQ(MGFreeThrow::TimerSeconds(hud_.mTimerMs), 30);
  for (int t = 0; t < 1000; t += 16) Frame(16);
  EXPECT_EQ(MGFreeThrow::TimerSeconds(hud_.mTimerMs), 29);
  game_->mTargetPower = 0.625f;
  game_->mPowerTolerance = 0.175f;
  const struct {
    float strength;
    int power;
  } tosses[] = {{0.7f, 77}, {1.0f, 100}};  // power 0.625 and 0.893 (104, held at 100)
  for (const auto& toss : tosses) {
    for (int t = 0; t < 2000 && game_->mThrowPhase != 1; t += 16) Frame(16);
    ASSERT_EQ(game_->mThrowPhase, 1);
    Toss(toss.strength);
    Frame(16);
    EXPECT_EQ(hud_.mPower, toss.power) << toss.strength;
  }
  game_->ProcessBasket(0);
  EXPECT_EQ(hud_.mCounter[0], 1);
  EXPECT_EQ(hud_.mCounter[1], 10);
  EXPECT_EQ(hud_.mLimit[0], 95);  // m(0.8)
  EXPECT_EQ(hud_.mLimit[1], 60);  // m(0.45)
  EndGame();
  EXPECT_EQ(hud_.mTimerVisible, 0);
  EXPECT_EQ(hud_.mMeter[0], 0);
  EXPECT_EQ(hud_.Recorded().mMicroGame, 2);
}

TEST_F(FreeThrowTest, ABallInFlightAtTheBuzzerScoresInTheOutro) {
  StartGame(0, 0);
  PlayToReady();
  game_->mPowerTolerance = 1.0f;  // any toss is true
  Toss(0.7f);
  Frame(16);
  game_->mTimeLeft = 500;  // the buzzer goes while the ball flies
  int scoredAt = -1;
  for (int t = 0; t < 3000 && scoredAt < 0; t += 16) {
    Frame(16);
    if (game_->mScore == 1) scoredAt = game_->mGameState;
  }
  EXPECT_EQ(scoredAt, Minigame::MGSTATE_OUTRO);
  const int outro = RunUntilState(Minigame::MGSTATE_WAIT_FOR_TEARDOWN, 6000);
  EXPECT_GT(outro, 0);
  EXPECT_EQ(game_->mResult, 2) << "1 of 10 loses";
  EXPECT_EQ(game_->mResult3, 2);
  EXPECT_EQ(Saved().mFreeThrowHighScore[0], 0u) << "a loss never stores a score";
  EXPECT_EQ(Saved().mFreeThrowBeaten[0], 0);
}

TEST_F(FreeThrowTest, TheFirstWinGivesMarblesAndEveryBetterScoreIsKept) {
  const struct {
    int score;
    int marbles;       // added by this game
    unsigned stored;   // the high score after it
    int result;
  } games[] = {
      {12, 5, 12, 1},  // the first win: the court's marbles
      {11, 0, 12, 1},  // won again, worse: nothing
      {14, 0, 14, 1},  // won again, better: the new score, no marbles
      {9, 0, 14, 2},   // a loss
  };
  for (const auto& g : games) {
    StartGame(0, 0);
    PlayToReady();
    const int before = CharacterProfile::mInstance->GetTotalMarbleCount();
    game_->mScore = static_cast<unsigned char>(g.score);
    game_->mTimeLeft = 0;
    ASSERT_GE(RunUntilState(Minigame::MGSTATE_WAIT_FOR_TEARDOWN, 6000), 0);
    EXPECT_EQ(CharacterProfile::mInstance->GetTotalMarbleCount() - before, g.marbles) << g.score;
    EXPECT_EQ(Saved().mFreeThrowHighScore[0], g.stored) << g.score;
    EXPECT_EQ(Saved().mFreeThrowBeaten[0], 1) << g.score;
    EXPECT_EQ(game_->mResult, g.result) << g.score;
    EndGame();
  }
}

TEST_F(FreeThrowTest, OnlyTheHardCourtNarrowsTheToleranceButEveryCourtSpeedsTheAim) {
  for (int difficulty = 0; difficulty <= 2; ++difficulty) {
    StartGame(0, difficulty);
    PlayToReady();
    game_->mPowerTolerance = 0.175f;
    for (int basket = 1; basket <= 16; ++basket) {
      game_->ProcessBasket(0);
      // 0.175 less 0.01 a basket, down to 0.04 after the 14th.
      const float hard = basket >= 14 ? 0.04f : 0.175f - 0.01f * static_cast<float>(basket);
      EXPECT_NEAR(game_->mPowerTolerance, difficulty == 2 ? hard : 0.175f, 1e-5f) << difficulty << " " << basket;
      EXPECT_NEAR(game_->mAimSpeed, 0.001f + 0.0002f * static_cast<float>(basket), 1e-6f);
    }
    EXPECT_EQ(game_->mScore, 16);
    EXPECT_EQ(game_->mAimCursorOn, difficulty != 0);
    EndGame();
  }
}

TEST_F(FreeThrowTest, TheAimCursorSwingsBetweenHalfAMetreEachWay) {
  StartGame(0, 1);
  PlayToReady();
  game_->mAimOffset = 0.0f;
  game_->UpdateAimOffset(400);
  EXPECT_NEAR(game_->mAimOffset, 0.4f, 1e-6f);
  game_->UpdateAimOffset(101);
  EXPECT_EQ(game_->mAimDirection, -1.0f) << "past 0.5";
  game_->UpdateAimOffset(1102);
  EXPECT_EQ(game_->mAimDirection, 1.0f) << "past -0.5";
  // A centred aim within 0.1 counts as none.
  game_->mAimOffset = 0.09f;
  game_->mThrownBall = game_->mCurrentBall;
  game_->ShootBasketball(0.0f);
  EXPECT_EQ(game_->GetBall(game_->mThrownBall)->mThrowAim, 0.0f);
  game_->mAimOffset = -0.3f;
  game_->ShootBasketball(0.0f);
  EXPECT_FLOAT_EQ(game_->GetBall(game_->mThrownBall)->mThrowAim, -0.3f);
}

TEST_F(FreeThrowTest, ThePauseOverlayCannotReopenFor1200Ms) {
  StartGame(0, 0);
  PlayToReady();
  game_->OpenPauseMenu();
  EXPECT_EQ(hud_.mOpened, 1);
  EXPECT_EQ(hud_.mLastOverlay, "PauseMenu");
  EXPECT_TRUE(game_->mPaused);
  const int phase = game_->mThrowPhase, left = game_->mTimeLeft;
  Frame(100);
  EXPECT_EQ(game_->mTimeLeft, left) << "the clock waits";
  EXPECT_EQ(game_->mThrowPhase, phase);
  game_->OpenPauseMenu();
  EXPECT_EQ(hud_.mOpened, 1) << "already open";
  game_->OnPauseContinue();
  EXPECT_EQ(hud_.mClosed, 1);
  EXPECT_FALSE(game_->mPaused);
  for (int t = 0; t < 1184; t += 16) Frame(16);
  game_->OpenPauseMenu();
  EXPECT_EQ(hud_.mOpened, 1) << "1184 ms after closing";
  Frame(16);
  game_->OpenPauseMenu();
  EXPECT_EQ(hud_.mOpened, 2) << "1200 ms after closing";
}

TEST_F(FreeThrowTest, ALevelWithoutACourtEndsAtOnce) {
  attribtest::Printed().clear();
  StartGame(3, 0);
  EXPECT_EQ(game_->mGameState, Minigame::MGSTATE_WAIT_FOR_TEARDOWN);
  EXPECT_NE(attribtest::Printed().find("no court for level 3"), std::string::npos);
  EXPECT_EQ(game_->GetBall(0), nullptr);
  Frame(16);
  EXPECT_EQ(game_->mGameState, Minigame::MGSTATE_WAIT_FOR_TEARDOWN);
  EndGame();
  EXPECT_FALSE(kid_->mInMinigame);
}

}  // namespace
}  // namespace freethrowtest
