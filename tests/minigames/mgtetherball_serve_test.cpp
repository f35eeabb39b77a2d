// The serve and the round end: the strike that follows a toss by itself, the
// computer's timed serve, the power serve's conditions, the winner's turn,
// the endurance dares' slowed ball, and the record of a finished match.
#include "tests/minigames/tetherball_fixture.h"

namespace tbtest {
namespace {

// The difference of two headings, in [-pi, pi).
float Turned(float from, float to) {
  const float d = hmAngle(to - from + kTetherballPi).GetValue() - kTetherballPi;
  return d;
}

class TetherballServe : public TetherballGameTest {
 protected:
  // Updates of 1 ms until the ball is served; the time it took or -1.
  int Served(int limitMs) {
    for (int ms = 1; ms <= limitMs; ++ms) {
      Frame(1);
      if (game_->mBall->mAngularVelocity != 0.0f) return ms;
    }
    return -1;
  }
};

TEST_F(TetherballServe, TheStrikeFollowsTheTossByItselfAfter610Ms) {
  MGTetherball* g = StartGame();
  PlayToServe();
  Run(50);
  EXPECT_EQ(g->mBall->mAngularVelocity, 0.0f) << "no serve without a toss";
  Gesture(&MGTetherball::ServeTossCallback);
  Frame(1);  // the toss: the 500 ms wait starts
  EXPECT_TRUE(g->mBall->mTossed);
  Run(100);
  Gesture(&MGTetherball::ServeTossCallback);  // in the air: ignored
  const int served = Served(2000);
  EXPECT_EQ(100 + served, 610) << "500 ms wait, then 110 ms to the strike";
  EXPECT_EQ(g->mHitType, TB_HIT_SERVE);
  // Direction 0 at the base speed 2.0, not near the top of the toss. The rope is as long as the
  // hand held it: the kid 1.65 from the pole, the ball 0.5 in front of it (no hand marker), 1.15.
  EXPECT_FLOAT_EQ(g->mBall->mAngularVelocity, -2.0f / 1.15f);
  EXPECT_TRUE(g->mGameTimerShown);
  EXPECT_EQ(Controller::Get(0)->GetCurrentControllerState(), STATE_TB_HITTING);
  EXPECT_GE(RunUntilState(MGTetherball::TB_STATE_RETURN, 3000), 0) << "the receiver's turn once the ball is over";
  EXPECT_EQ(g->mActive, 1);
}

TEST_F(TetherballServe, ABallBackInTheHandBeforeTheStrikeWaitsForANewToss) {
  MGTetherball* g = StartGame();
  PlayToServe();
  Gesture(&MGTetherball::ServeTossCallback);
  Run(501);  // armed: the strike is 110 ms away
  ASSERT_TRUE(g->mHitPending);
  g->mBall->mTossed = false;  // caught early
  g->mServeBubbleShown = false;
  Run(120);
  EXPECT_FALSE(g->mHitPending);
  EXPECT_TRUE(g->mServeBubbleShown) << "the serve bubble again";
  EXPECT_EQ(g->mBall->mAngularVelocity, 0.0f) << "nothing served";
  Gesture(&MGTetherball::ServeTossCallback);
  EXPECT_EQ(Served(1000), 1 + 610) << "the next toss serves as the first would have";
}

TEST_F(TetherballServe, TheComputerTossesAfterTwoSecondsAndStrikesAfterTheMark) {
  gTetherballAIOverride[0] = true;  // player one's side by its AI
  MGTetherball* g = StartGame();
  PlayToServe();
  Run(2000);
  EXPECT_FALSE(g->mBall->mTossed) << "not before more than 2000 ms";
  Frame(1);
  EXPECT_TRUE(g->mBall->mTossed);
  EXPECT_EQ(Served(2000), 2911 - 2001) << "armed at 2801 ms, struck 110 ms later";
}

TEST_F(TetherballServe, PowerAtTheStrikeServesWithPowerOnlyWithTheAbility) {
  for (bool ability : {false, true}) {
    MGTetherball* g = StartGame();
    PlayToServe();
    g->mPowerServeAllowed = ability;
    input_.Play("0 0 dev=core\n1 0 btn=A\n");  // power A held from the next frame on
    Gesture(&MGTetherball::ServeTossCallback);
    Served(1000);
    EXPECT_EQ(g->mHitType, ability ? TB_HIT_POWER_SERVE : TB_HIT_SERVE) << ability;
    const float speed = ability ? 2.0f * 2.0f : 2.0f;  // base x mega modifier
    EXPECT_FLOAT_EQ(g->mBall->mAngularVelocity, -speed / 1.15f) << ability;
  }
}

TEST_F(TetherballServe, TheRoundWinnerTurnsAwayAndBack) {
  MGTetherball* g = StartGame(GameSetup{0, Enums::DIFFICULTY_MEDIUM});  // 4 rounds: the match goes on
  PlayToServe();
  g->mWraps[0] = static_cast<signed char>(g->mRotationsToWin - 1);
  g->SetActiveCharacter(0);
  g->ChangeGameState(MGTetherball::TB_STATE_ACCELERATE);  // player one scores its last wrap
  ASSERT_EQ(g->mGameState, MGTetherball::TB_STATE_ROUND_END);
  EXPECT_EQ(g->mRoundWinner, 0);
  EXPECT_EQ(g->mRoundsWon[0], 1);
  EXPECT_FALSE(g->mMatchOver);
  EXPECT_TRUE(g->mBall->IsSpinningUp());
  const float start = g->mWinnerFacing;
  const struct {
    int at;
    float turn;
  } rows[] = {{125, -1.1f}, {250, -2.2f}, {4000, -2.2f}, {4875, -1.1f}, {4999, -2.2f / 250.0f}};
  int now = 0;
  for (const auto& r : rows) {
    Run(r.at - now);
    now = r.at;
    EXPECT_NEAR(Turned(start, kid_->mState.mFacingAngle), r.turn, 0.01f) << r.at;
  }
  Run(2);
  EXPECT_EQ(g->mGameState, Minigame::MGSTATE_INTRO) << "after 5000 ms the next round";
  EXPECT_EQ(g->mRound, 2);
  EXPECT_NEAR(Turned(start, kid_->mState.mFacingAngle), 0.0f, 1e-4f);
}

TEST_F(TetherballServe, InTheEnduranceDaresAWonRoundOnlySlowsTheBall) {
  for (int dare : {6, 8, -1}) {
    MGTetherball* g = StartGame(GameSetup{0, Enums::DIFFICULTY_EASY, dare});
    PlayToServe();
    g->mBall->SetAngularVelocity(-5.0f);
    g->mWraps[0] = static_cast<signed char>(g->mRotationsToWin - 1);
    g->SetActiveCharacter(0);
    g->ChangeGameState(MGTetherball::TB_STATE_ACCELERATE);
    ASSERT_EQ(g->mRoundWinner, 0) << dare;
    if (dare >= 0) {
      EXPECT_FLOAT_EQ(g->mBall->mAngularVelocity, -2.5f) << dare;
      EXPECT_FLOAT_EQ(g->mBall->mDesiredRadius, 0.25f) << dare;
      EXPECT_FALSE(g->mBall->IsSpinningUp()) << dare;
    } else {
      EXPECT_FLOAT_EQ(g->mBall->mAngularVelocity, -12.0f) << "wound up the pole";
    }
  }
}

TEST_F(TetherballServe, TheRecordOfAWonAndOfALostMatch) {
  for (int winner : {0, 1}) {
    MGTetherball* g = StartGame();  // easy: one round of two wraps
    PlayToServe();
    g->mStats[0].mSwingChances = 4;
    g->mStats[0].mHits = 3;
    g->mStats[0].mPowerHits = 1;
    g->mWraps[winner] = 1;
    g->mWraps[1 - winner] = -1;
    g->SetActiveCharacter(winner);
    g->ChangeGameState(MGTetherball::TB_STATE_ACCELERATE);
    ASSERT_TRUE(g->mMatchOver) << winner;
    EXPECT_EQ(g->mResult, winner == 0 ? 1 : 2);
    ASSERT_GE(RunUntilState(Minigame::MGSTATE_POSTGAME, 12000, 10), 0) << winner;
    const PostGameInfo& r = g->mRecord;
    EXPECT_EQ(r.mWinner, winner == 0 ? 0 : 4) << winner;
    EXPECT_EQ(r.mReplayAllowed != 0, winner == 1) << "a replay only after a loss";
    EXPECT_EQ(r.mPlayerCount, 1);
    EXPECT_EQ(r.mCharacterCount, 2);
    EXPECT_EQ(r.mStatCount, 3u) << "accuracy, power hits, mega hits";
    EXPECT_EQ(r.mGameValues[winner], 1) << "rounds won";
    EXPECT_EQ(r.mStats[0][0], 75) << "3 hits of 4 chances";
    EXPECT_EQ(r.mStats[1][0], 0) << "no chances: accuracy 0";
    // 10 x 75 + 50 x 1 + 100 x 0.
    EXPECT_EQ(r.mScores[0], 800);
    EXPECT_EQ(r.mScores[1], 0);
    g->OnDone();
    Frame(1);
    EXPECT_EQ(g->mGameState, Minigame::MGSTATE_WAIT_FOR_TEARDOWN);
  }
}

}  // namespace
}  // namespace tbtest
