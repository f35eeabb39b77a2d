// The tetherball's motion: the toss flight and the catch, serve and hit
// speeds, the radius and height rates, the zone drop and the wind-up round
// the pole with its unwinding.
#include <gtest/gtest.h>

#include <memory>

#include "minigames/court/tetherball.h"

namespace {

class TetherballTest : public ::testing::Test {
 protected:
  void SetUp() override { Fresh(); }
  // A new ball on a pole whose base is at 0, speeds from no database but these.
  void Fresh() {
    ball_ = std::make_unique<Tetherball>();
    ball_->Initialize(TB_AI_EASY, hmVector3(0.0f, 2.2f, 0.0f), 0.0f, nullptr);
    ball_->mBaseHitSpeed = 2.0f;
    ball_->mPowerModifier = 1.5f;
    ball_->mMegaModifier = 2.0f;
  }
  void Run(int ms) {
    for (int t = 0; t < ms; ++t) ball_->Update(1);
  }

  std::unique_ptr<Tetherball> ball_;
};

TEST_F(TetherballTest, AnUnstruckTossFliesAfterItsDelayAndIsCaughtBelowTheLowZone) {
  ball_->Toss();
  Run(399);
  EXPECT_FLOAT_EQ(ball_->GetHeight(), 0.5f) << "still in the hand for 400 ms";
  float top = 0.0f;
  int caughtAt = -1;
  for (int t = 400; t <= 2400 && caughtAt < 0; ++t) {
    ball_->Update(1);
    if (ball_->GetHeight() > top) top = ball_->GetHeight();
    if (!ball_->mTossed) caughtAt = t;
  }
  // Back at 0.5 after 400 ms + 2 x 3.6 / 4.807 = 1.498 s, then 0.03 lower at 3.6 m/s: 8 ms more.
  EXPECT_GE(caughtAt, 1898);
  EXPECT_LE(caughtAt, 1912);
  EXPECT_NEAR(top, 0.5f + 3.6f * 3.6f / (2.0f * 4.807f), 0.01f) << "1.35 above the start";
  EXPECT_TRUE(ball_->IsHeld());
  EXPECT_FLOAT_EQ(ball_->GetHeight(), 0.5f);
}

TEST_F(TetherballTest, ServeSpeedAndItsTopOfTheTossBonus) {
  struct Row {
    float verticalAtStrike;  // m/s, set by flying that long
    TetherballDirection d;
    float w, spin;
  } rows[] = {
      // Radius 1, speed 2: w = 2, spin = 3; near the top (|v| < 0.5) w is 1.5 times faster, the spin is not.
      {3.6f, TB_DIRECTION_1, 2.0f, 3.0f},
      {0.2f, TB_DIRECTION_1, 3.0f, 3.0f},
      {3.6f, TB_DIRECTION_0, -2.0f, -3.0f},
  };
  for (const Row& r : rows) {
    Fresh();
    ball_->SetRadius(1.0f);
    ball_->Toss();
    Run(400 + static_cast<int>((3.6f - r.verticalAtStrike) / 4.807f * 1000.0f));
    ASSERT_NEAR(ball_->GetVerticalSpeed(), r.verticalAtStrike, 0.01f);
    ball_->Serve(r.d, 2.0f);
    EXPECT_FLOAT_EQ(ball_->mAngularVelocity, r.w) << r.verticalAtStrike;
    EXPECT_FLOAT_EQ(ball_->GetSpin(), r.spin) << r.verticalAtStrike;
    EXPECT_FALSE(ball_->mTossed);
    EXPECT_EQ(ball_->mZone, TB_ZONE_LOW);
    // Thresholds from the base speed: 2 x (1.5 - 0.1) / 1 and 2 x (2 - 0.1) / 1.
    EXPECT_FLOAT_EQ(ball_->GetPowerThreshold(), 2.8f);
    EXPECT_FLOAT_EQ(ball_->GetMegaThreshold(), 3.8f);
  }
}

TEST_F(TetherballTest, HitsReturnOrAccelerate) {
  struct Row {
    float w;  // before, last hitter direction 0
    TetherballDirection d;
    float speed, expected;
  } rows[] = {
      {-4.0f, TB_DIRECTION_0, 2.0f, -4.0f},  // an acceleration slower than the ball keeps |w|
      {-4.0f, TB_DIRECTION_0, 6.0f, -6.0f},  // a faster one replaces it
      {-4.0f, TB_DIRECTION_1, 2.0f, 2.0f},   // a return takes the hit's speed the other way
  };
  for (const Row& r : rows) {
    Fresh();
    ball_->SetRadius(1.0f);
    ball_->mLastHitterDirection = TB_DIRECTION_0;
    ball_->SetAngularVelocity(r.w);
    ball_->Hit(r.d, r.speed, 0.0f, TB_HIT_LOW_REGULAR);
    EXPECT_FLOAT_EQ(ball_->mAngularVelocity, r.expected) << r.speed << " " << r.d;
    EXPECT_FLOAT_EQ(ball_->GetSpin(), 1.5f * r.expected);
    EXPECT_EQ(ball_->mLastHitterDirection, r.d);
    EXPECT_EQ(ball_->mLastHitType, TB_HIT_LOW_REGULAR);
  }
  ball_->Miss();
  EXPECT_FLOAT_EQ(ball_->mAngularVelocity, 2.0f * 0.95f);
  EXPECT_EQ(ball_->mLastHitType, TB_HIT_MISS);
}

TEST_F(TetherballTest, RadiusAndHeightMoveAtTheirRates) {
  ball_->SetRadius(1.0f);
  ball_->SetAngularVelocity(2.0f);
  ball_->SetDesiredRadius(0.5f);
  EXPECT_FLOAT_EQ(ball_->mAngularVelocity, 4.0f) << "halving the radius doubles w";
  Run(100);
  EXPECT_NEAR(ball_->GetRadius(), 1.0f - 0.06f, 1e-4f) << "0.6 m/s";
  Run(1000);
  EXPECT_FLOAT_EQ(ball_->GetRadius(), 0.5f) << "stops at the desired radius";

  Fresh();
  ball_->SetRadius(1.0f);
  ball_->SetDesiredRadius(0.5f);
  ball_->SetZone(TB_ZONE_HIGH);
  Run(100);
  EXPECT_FLOAT_EQ(ball_->GetRadius(), 1.0f) << "w = 0: the radius stays";
  EXPECT_NEAR(ball_->GetHeight(), 0.59f, 1e-4f) << "the height rises at 0.9 m/s";
  Run(1000);
  EXPECT_FLOAT_EQ(ball_->GetHeight(), 0.9f);
}

TEST_F(TetherballTest, DropOneZoneSlowsTheBallInEitherZone) {
  for (TetherballZone z : {TB_ZONE_HIGH, TB_ZONE_LOW}) {
    Fresh();
    ball_->SetZone(z);
    ball_->SetAngularVelocity(4.0f);
    ball_->DropOneZone();
    EXPECT_EQ(ball_->mZone, TB_ZONE_LOW) << z;
    EXPECT_FLOAT_EQ(ball_->GetDesiredHeight(), 0.5f) << z;
    EXPECT_FLOAT_EQ(ball_->mAngularVelocity, 3.8f) << z;
  }
}

TEST_F(TetherballTest, SpinUpWindsRoundThePoleThenUnwindsTheOtherWay) {
  for (float w : {3.0f, -3.0f, 0.0f}) {
    Fresh();
    ball_->SetRadius(0.7f);
    ball_->SetAngularVelocity(w);
    ball_->SpinUpPole();
    EXPECT_FLOAT_EQ(ball_->mAngularVelocity, w > 0.0f ? 12.0f : -12.0f) << w;
    EXPECT_FLOAT_EQ(ball_->mDesiredRadius, 0.18f);
    EXPECT_FLOAT_EQ(ball_->GetDesiredHeight(), 1.5f);
  }
  Fresh();
  ball_->SetRadius(0.7f);
  ball_->SetAngularVelocity(3.0f);
  ball_->SpinUpPole();
  // The radius takes (0.7 - 0.18) / 0.35 = 1.49 s, the height 1.0 / 0.9 = 1.11 s; then the
  // ball brakes at 8 rad/s^2 from 12 to -6: 2.25 s.
  Run(1480);
  EXPECT_FALSE(ball_->IsUnwinding());
  Run(20);
  EXPECT_TRUE(ball_->IsUnwinding());
  EXPECT_FLOAT_EQ(ball_->GetRadius(), 0.18f);
  EXPECT_FLOAT_EQ(ball_->GetHeight(), 1.5f);
  Run(2220);  // unwinding since 1486 ms: over at 3736 ms
  EXPECT_TRUE(ball_->IsUnwinding());
  Run(40);
  EXPECT_FALSE(ball_->IsUnwinding());
  EXPECT_FLOAT_EQ(ball_->mAngularVelocity, -6.0f) << "spun down at 6 rad/s the other way";
  EXPECT_FLOAT_EQ(ball_->mDesiredRadius, 0.7f);
  EXPECT_FLOAT_EQ(ball_->GetDesiredHeight(), 0.5f);
}

TEST_F(TetherballTest, ServePredictions) {
  ball_->Toss();
  Run(400);
  // v = 3.6: in 0.65 s it is 3.6 - 3.125 = 0.475 from the top; the height 0.5 + 3.6t - 2.4035t^2.
  EXPECT_FALSE(ball_->CheckForPowerServe(110));
  EXPECT_TRUE(ball_->CheckForPowerServe(650));
  EXPECT_TRUE(ball_->CheckForHighServe(110));
  EXPECT_FALSE(ball_->CheckForHighServe(1500));
}

}  // namespace
