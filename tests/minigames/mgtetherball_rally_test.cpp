// The rally: what each swing at the ball turns into (zones, misses, charge,
// speed and its cap), the accelerate state's longer delay, the ball drop after
// three passes, and the win rules of time survival and of a game without a
// time limit.
#include "tests/minigames/tetherball_fixture.h"

namespace tbtest {
namespace {

// Puts the ball at a chosen angle, speed and height in front of player one, lets the player swing
// or not, and checks the outcome after the swing's delay. PlayerOnesReturn does the placing by
// playing a real game up to the serve and then overwriting the ball's state; Hold scripts the
// buttons and Gesture delivers the swing. A swing is judged in the frame after the gesture, but
// the ball changes speed only when the delay has run out, so the tests look both before and after
// that moment.
constexpr float kFarPre = 45.0f * kTetherballDegToRad;  // the far distance's return window
// The ball's distance from the pole. Hit speeds are divided by it to give the angular velocity: 2
// becomes 2 / 1.1, about 1.82 rad/s.
constexpr float kRope = 1.1f;

class TetherballRally : public TetherballGameTest {
 protected:
  // Player one's turn to return a ball coming up to it (the opponent hit it
  // last, direction 1) `before` radians ahead of its centre, at w rad/s.
  MGTetherball* PlayerOnesReturn(float before, float w, TetherballZone zone, int state = MGTetherball::TB_STATE_RETURN) {
    MGTetherball* g = StartGame();
    PlayToServe();
    Tetherball* ball = g->mBall;
    ball->Toss();
    ball->Update(401);  // out of the hand
    ball->mTossed = false;
    ball->SetRadius(kRope);
    ball->SetZone(zone);
    ball->mLastHitterDirection = TB_DIRECTION_1;
    ball->SetAngularVelocity(w);
    // Player one's centre is at 90 degrees and a positive speed raises the angle, so the ball
    // starts below it and approaches: 0.2 ahead means about 1.37 rad.
    ball->mAngle = kTetherballPi / 2.0f - before;
    // For the accelerate case the opponent is active during the return state, and player one only
    // takes over right before the point is scored.
    g->SetActiveCharacter(state == MGTetherball::TB_STATE_RETURN ? 0 : 1);
    g->ChangeGameState(MGTetherball::TB_STATE_RETURN);
    if (state == MGTetherball::TB_STATE_ACCELERATE) {
      g->SetActiveCharacter(0);
      g->ChangeGameState(MGTetherball::TB_STATE_ACCELERATE);  // player one scores and may speed the ball up
      ball->mLastHitterDirection = TB_DIRECTION_1;
    }
    return g;
  }
  // Holds the power buttons from the next frame on.
  void Hold(const char* buttons) { input_.Play(std::string("0 0 dev=core\n1 0 btn=") + buttons + "\n"); }
};

TEST_F(TetherballRally, EachSwingAtTheBall) {
  // A hit sends the ball back, so its speed turns negative; a miss keeps the direction and costs 5
  // %. With the base speed of 2 a regular hit gives 2, a power hit 3 and a mega hit 4, each
  // divided by the rope length.
  struct Row {
    const char* what;
    TetherballZone zone;
    const char* buttons;
    int charge, multiplier;
    bool megaAllowed;
    float before;  // how far the ball is ahead of the centre
    MGTetherballHitType hit;
    int chargeAfter;
    float w;  // after the swing's delay; 0 leaves it unchecked
    int hits, powerHits, megaHits;
  } rows[] = {
      {"a regular swing keeps a low ball low", TB_ZONE_LOW, "-", 0, 1, false, 0.2f, TB_HIT_LOW_REGULAR, 1,
       -2.0f / kRope, 1, 0, 0},
      {"power A at a low ball misses and spends a charge", TB_ZONE_LOW, "A", 1, 1, false, 0.2f, TB_HIT_MISS, 0,
       1.0f * 0.95f, 0, 0, 0},
      {"power B lifts a low ball: base x 1.5", TB_ZONE_LOW, "B", 1, 1, false, 0.2f, TB_HIT_LOW_TO_HIGH_POWER, 0,
       -3.0f / kRope, 1, 1, 0},
      {"power A smashes a high ball down", TB_ZONE_HIGH, "A", 2, 1, false, 0.2f, TB_HIT_HIGH_TO_LOW_POWER, 1,
       -3.0f / kRope, 1, 1, 0},
      {"a power swing without charge is a regular one", TB_ZONE_HIGH, "A", 0, 1, false, 0.2f, TB_HIT_HIGH_REGULAR,
       1, -2.0f / kRope, 1, 0, 0},
      {"a mega swing below 5 charge is a regular one of the same height", TB_ZONE_HIGH, "A+B", 4, 1, true, 0.2f,
       TB_HIT_HIGH_REGULAR, 5, -2.0f / kRope, 1, 0, 0},
      {"a mega swing: base x 2 under the cap", TB_ZONE_LOW, "A+B", 5, 1, true, 0.2f, TB_HIT_MEGA, 0, -4.0f / kRope,
       1, 0, 1},
      {"without the mega ability both buttons are power B", TB_ZONE_LOW, "A+B", 5, 1, false, 0.2f,
       TB_HIT_LOW_TO_HIGH_POWER, 4, -3.0f / kRope, 1, 1, 0},
      {"a regular hit adds the multiplier: 0 + 3", TB_ZONE_LOW, "-", 0, 3, false, 0.2f, TB_HIT_LOW_REGULAR, 3, 0.0f,
       1, 0, 0},
      {"and stops at 5: 3 + 3", TB_ZONE_LOW, "-", 3, 3, false, 0.2f, TB_HIT_LOW_REGULAR, 5, 0.0f, 1, 0, 0},
      {"outside the window (in the half): a miss at 95 %", TB_ZONE_LOW, "-", 0, 1, false, kFarPre + 0.1f,
       TB_HIT_NONE, 0, 1.0f * 0.95f, 0, 0, 0},
  };
  // Each row starts a new game, so charges and statistics do not carry over.
  for (const Row& r : rows) {
    MGTetherball* g = PlayerOnesReturn(r.before, 1.0f, r.zone);
    g->mCharge[0] = r.charge;
    g->mMultiplier[0] = r.multiplier;
    g->mMegaHitAllowed = r.megaAllowed;
    Hold(r.buttons);
    Frame(1);
    // All rows send the same regular strike; the held buttons, the charge and the mega ability
    // decide what it becomes.
    Gesture(&MGTetherball::RegularStrikeCallback);
    Frame(1);
    EXPECT_TRUE(g->mSwingAttempted) << r.what;
    EXPECT_EQ(g->mHitType, r.hit) << r.what;
    Run(109);
    if (r.w != 0.0f) {
      // 110 ms have passed since the gesture and the ball still has its old speed; the next
      // millisecond applies the hit or the miss.
      EXPECT_NE(g->mBall->mAngularVelocity, r.w) << "not before 110 ms: " << r.what;
    }
    Frame(1);
    if (r.w != 0.0f) {
      EXPECT_FLOAT_EQ(g->mBall->mAngularVelocity, r.w) << r.what;
    }
    EXPECT_EQ(g->mCharge[0], r.chargeAfter) << r.what;
    // One chance is counted in each row, also when the swing misses or comes outside the window.
    EXPECT_EQ(g->mStats[0].mSwingChances, 1) << r.what;
    EXPECT_EQ(g->mStats[0].mHits, r.hits) << r.what;
    EXPECT_EQ(g->mStats[0].mPowerHits, r.powerHits) << r.what;
    EXPECT_EQ(g->mStats[0].mMegaHits, r.megaHits) << r.what;
    // Only these four hits are looked up in the zone table; the mega hit and the misses are left
    // out.
    if (r.hit == TB_HIT_LOW_REGULAR || r.hit == TB_HIT_HIGH_REGULAR || r.hit == TB_HIT_LOW_TO_HIGH_POWER ||
        r.hit == TB_HIT_HIGH_TO_LOW_POWER) {
      EXPECT_EQ(g->mBall->mZone, MGTetherball::kZoneTable[r.zone][r.hit]) << r.what;
    }
  }
}

TEST_F(TetherballRally, HitSpeedsAndTheirCap) {
  struct Row {
    Enums::MiniGameDifficultyLevel difficulty;
    float base;
    bool speedBonus;
    float speed;
  } rows[] = {
      {Enums::DIFFICULTY_EASY, 2.0f, false, 3.0f},           // 2 x 1.5, under the cap of 4.5
      {Enums::DIFFICULTY_EASY, 4.0f, false, 4.5f * 1.5f},    // 6 is over it: the cap times the modifier
      {Enums::DIFFICULTY_EASY, 2.0f, true, 3.0f * 1.1f},     // the speed-bonus ability
      {Enums::DIFFICULTY_HARD, 4.0f, false, 5.3f * 1.5f},    // hard's cap
      {Enums::DIFFICULTY_EXPERT, 4.0f, false, 5.7f * 1.5f},  // the top level's
  };
  for (const Row& r : rows) {
    MGTetherball* g = PlayerOnesReturn(0.2f, 1.0f, TB_ZONE_LOW);
    // These values are changed after the game has started, so the swing itself must read them and
    // not a copy made at the start.
    g->mDifficulty = r.difficulty;
    g->mBaseHitSpeed = r.base;
    g->mPowerModifier = 1.5f;
    g->mSpeedBonusOwned = r.speedBonus;
    g->mHitSpeedFactor = r.speedBonus ? 1.1f : 1.0f;
    // Without a charge the power swing would turn into a regular one and the modifier would not
    // apply.
    g->mCharge[0] = 1;
    Hold("B");
    Frame(1);
    Gesture(&MGTetherball::RegularStrikeCallback);
    Run(111);
    // For the capped easy row this is 4.5 * 1.5 / 1.1, about 6.14 rad/s, so the final speed may be
    // above the cap: the cap limits the speed before the modifier.
    EXPECT_FLOAT_EQ(g->mBall->mAngularVelocity, -r.speed / kRope) << r.base << " " << r.difficulty;
  }
}

TEST_F(TetherballRally, AMissInAccelerateComesAfter160Ms) {
  MGTetherball* g = PlayerOnesReturn(kFarPre + 0.1f, 1.0f, TB_ZONE_LOW, MGTetherball::TB_STATE_ACCELERATE);
  ASSERT_EQ(g->mGameState, MGTetherball::TB_STATE_ACCELERATE);
  EXPECT_EQ(g->mWraps[0], 1) << "the point";
  Frame(1);
  Gesture(&MGTetherball::RegularStrikeCallback);
  Frame(1);
  // The miss is already decided here, but the ball keeps its speed until the delay is over.
  ASSERT_TRUE(g->mMissPending);
  Run(159);
  // The frame after the gesture and the 159 ms make 160 ms, so the slowdown is due in the very
  // next millisecond.
  EXPECT_FLOAT_EQ(g->mBall->mAngularVelocity, 1.0f);
  Frame(1);
  EXPECT_FLOAT_EQ(g->mBall->mAngularVelocity, 0.95f);
}

TEST_F(TetherballRally, ThreePassesWithoutAHitDropAHighBall) {
  MGTetherball* g = PlayerOnesReturn(0.2f, 1.0f, TB_ZONE_HIGH);
  g->CheckForBallDrop();
  g->CheckForBallDrop();
  // Two passes, a hit and two more passes make four in all, yet the ball stays high, because the
  // hit sets the count back to zero.
  g->HitTetherball();  // a hit restarts the count
  // The hit may have changed the height, and the test needs a high ball again.
  g->mBall->SetZone(TB_ZONE_HIGH);
  g->CheckForBallDrop();
  g->CheckForBallDrop();
  EXPECT_EQ(g->mBall->mZone, TB_ZONE_HIGH);
  // Read just before the third pass, since the hit above gave the ball a new speed.
  const float w = g->mBall->mAngularVelocity;
  g->CheckForBallDrop();
  EXPECT_EQ(g->mBall->mZone, TB_ZONE_LOW);
  EXPECT_FLOAT_EQ(g->mBall->mAngularVelocity, w * 0.95f);
}

TEST_F(TetherballRally, APassWithoutASwingScoresForTheLastHitter) {
  MGTetherball* g = PlayerOnesReturn(0.2f, 20.0f, TB_ZONE_LOW);
  // At 20 rad/s the ball passes the centre within a few frames; a negative result would mean that
  // the state was not reached in 500 ms.
  ASSERT_GE(RunUntilState(MGTetherball::TB_STATE_ACCELERATE, 500), 0);
  EXPECT_EQ(g->mActive, 1) << "the opponent scored and may speed the ball up";
  EXPECT_EQ(g->mWraps[1], 1);
  // The wraps of the two players mirror each other: a point for one takes one from the other.
  EXPECT_EQ(g->mWraps[0], -1);
  EXPECT_EQ(g->mStats[0].mSwingChances, 1) << "a chance let pass";
  EXPECT_FLOAT_EQ(g->mPoleIndicatorTarget, -0.5f);
}

TEST_F(TetherballRally, TimeSurvivalAndNoTimeLimit) {
  MGTetherball* g = StartGame(GameSetup{0, Enums::DIFFICULTY_EASY, 3});  // survive 20 s, 3 wraps
  PlayToServe();
  // One wrap short of the three needed, so a single further point would normally win.
  g->mWraps[0] = 2;
  g->mWraps[1] = -2;
  g->SetActiveCharacter(0);
  // Entering this state gives the active player a wrap in a normal game, as the accelerate test
  // above shows; in time survival the counts must stay as they are.
  g->ChangeGameState(MGTetherball::TB_STATE_ACCELERATE);
  EXPECT_EQ(g->mWraps[0], 2) << "player one cannot wrap to a win";
  EXPECT_EQ(g->mWraps[1], -2);
  EXPECT_EQ(g->mGameState, MGTetherball::TB_STATE_ACCELERATE);
  // Exactly the limit, which already counts as survived. The time is judged when the state
  // changes, so the change below ends the round instead of starting a return.
  g->mGameTime = 20000;
  g->ChangeGameState(MGTetherball::TB_STATE_RETURN);
  EXPECT_EQ(g->mGameState, MGTetherball::TB_STATE_ROUND_END) << "survived";
  EXPECT_EQ(g->mMatchWinner, 0);
  EXPECT_EQ(g->mResult, 1);

  g = StartGame();  // best of one, duration 0
  PlayToServe();
  // One hour on the clock: a duration of 0 must mean no limit, not one that has already run out.
  g->mGameTime = 3600 * 1000;
  g->ChangeGameState(MGTetherball::TB_STATE_RETURN);
  EXPECT_EQ(g->mGameState, MGTetherball::TB_STATE_RETURN) << "no time limit";
}

}  // namespace
}  // namespace tbtest
