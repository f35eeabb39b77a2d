// The wallball ball's flight in court axes: launch speeds by class, power,
// lob and power-hits ability; the crossing prediction and its side folds; the
// time to an x; bounces off the wall, the sides and the ground; rolling; the
// lob kept in play after the wall.
#include <gtest/gtest.h>

#include <cmath>

#include "minigames/court/wallball.h"
#include "tests/minigames/court/wallball_fixture.h"

namespace {

using wallballtest::WallballTest;
using Speed = Wallball::WallballSpeed;

class WallballFlightTest : public WallballTest {};

TEST_F(WallballFlightTest, LaunchSpeedsFollowClassPowerLobAndAbility) {
  struct Case {
    Speed speed;
    float f;
    bool power, lob;
    float vx;
  };
  // x speed = (1 - f) min + f max, x 1.25 with the ability, x 0.5 for a lob,
  // then at least 7.1.
  const Case cases[] = {
      {Wallball::SPEED_NORMAL, 1.0f, false, false, 10.05f},
      {Wallball::SPEED_NORMAL, 0.0f, false, false, 7.1f},
      {Wallball::SPEED_NORMAL, 1.0f, true, false, 12.5625f},
      {Wallball::SPEED_NORMAL, 1.0f, false, true, 7.1f},  // 5.025 raised to the least
      {Wallball::SPEED_NORMAL, 0.5f, false, false, 8.575f},
      {Wallball::SPEED_SUPER, 0.0f, false, false, 13.75f},
      {Wallball::SPEED_SUPER, 0.5f, false, false, 13.75f},
      {Wallball::SPEED_SUPER, 1.0f, false, false, 13.75f},
      {Wallball::SPEED_MEGA, 1.0f, false, true, 7.1f},  // 6.375 raised
  };
  for (const Case& c : cases) {
    ball()->SetVerticalBoost(0.0f);
    ball()->LaunchBall(hmVector3(-2.0f, 1.0f, 0.0f), c.speed, hmVector3(1.0f, 0.0f, 0.3f), c.power, c.f, c.lob);
    EXPECT_NEAR(ball()->GetVelocity().x, c.vx, 1e-4f) << c.speed << " " << c.f << c.power << c.lob;
    EXPECT_NEAR(ball()->GetVelocity().z, 0.3f * c.vx, 1e-4f) << "the direction's sideways slope is kept";
    EXPECT_EQ(ball()->GetSpeedClass(), c.speed);
  }
}

TEST_F(WallballFlightTest, TheServeFlightAndItsPredictedCrossing) {
  // A serve from (-2, 1, 0): class 0, power 1, no boost, multiplier 1.
  ball()->SetVerticalBoost(0.0f);
  ball()->LaunchBall(hmVector3(-2.0f, 1.0f, 0.0f), Wallball::SPEED_NORMAL, hmVector3(1.0f, 0.0f, 0.0f), false, 1.0f,
                     false);
  EXPECT_FLOAT_EQ(ball()->GetVelocity().x, 10.05f);
  // Worked by hand: the ball meets the wall at 2.05 m and crosses the play line
  // 1.22 m up after one bounce, above the 0.234 floor, so no lift is added.
  EXPECT_FLOAT_EQ(ball()->GetVelocity().y, 4.6f);
  hmVector3 t;
  ball()->GetTargetPos(t);
  EXPECT_FLOAT_EQ(t.x, -2.0f);
  EXPECT_NEAR(t.y, 1.2222f, 1e-3f);
  EXPECT_NEAR(t.z, 0.0f, 1e-5f);
  EXPECT_NEAR(ball()->GetSpinRate(), -43.982297f, 1e-3f) << "power 1 spins at -14 pi";
}

TEST_F(WallballFlightTest, ALowServeIsLiftedToClearThePlayLine) {
  // Boost -0.7: V.y 1.38. Worked by hand, the ball leaves the wall 0.286 m up
  // falling at 2.393 m/s, lands after 0.0627 s and would cross the play line
  // at -1.07 m; the lift 9.81 (0.8184 / 0.72 - 0.0627 / 0.6 + 0.5473) = 15.5
  // is capped at 6.0. The target keeps the unlifted height.
  ball()->SetVerticalBoost(-0.7f);
  ball()->LaunchBall(hmVector3(-2.0f, 1.0f, 0.0f), Wallball::SPEED_NORMAL, hmVector3(1.0f, 0.0f, 0.0f), false, 1.0f,
                     false);
  EXPECT_FLOAT_EQ(ball()->GetVelocity().y, 6.0f);
  hmVector3 t;
  ball()->GetTargetPos(t);
  EXPECT_NEAR(t.y, -1.0699f, 1e-3f);
}

TEST_F(WallballFlightTest, ASteepSidewaysPredictionFoldsAtTheSidesAsOftenAsNeeded) {
  // Direction (1, 0, 1) from (-2, 1, 0): V.z = V.x = 10.05; the flight to the
  // play line takes 1.42833 s; the path folds at +2.533, then at -2.533, and
  // ends at -2.533 + 3.618 x 0.336152 = -1.3168.
  ball()->SetVerticalBoost(0.0f);
  ball()->LaunchBall(hmVector3(-2.0f, 1.0f, 0.0f), Wallball::SPEED_NORMAL, hmVector3(1.0f, 0.0f, 1.0f), false, 1.0f,
                     false);
  hmVector3 t;
  ball()->GetTargetPos(t);
  EXPECT_NEAR(t.z, -1.3168f, 1e-3f);
}

TEST_F(WallballFlightTest, TimeToAnXTowardsAndFromTheWall) {
  const hmVector3 at(0.0f, 1.0f, 0.0f);
  ball()->TeleportBall(&at, true);
  ball()->SetVelocity(hmVector3(10.0f, 0.0f, 0.0f));
  EXPECT_EQ(ball()->CalcTimeToXPos(-2.0f), 1266) << "350 to the wall, 916.7 back at 6 m/s, truncated";
  ball()->SetVelocity(hmVector3(-6.0f, 0.0f, 0.0f));
  EXPECT_EQ(ball()->CalcTimeToXPos(-1.2f), 200);
}

TEST_F(WallballFlightTest, AWallHitWhileRisingLeavesTheBallFalling) {
  const hmVector3 at(3.3f, 1.5f, 0.0f);
  ball()->TeleportBall(&at, true);
  ball()->SetVelocity(hmVector3(5.0f, 2.0f, 0.0f));
  ball()->Update(20);  // 3.3 + 0.1 passes the face at 3.383
  EXPECT_FLOAT_EQ(ball()->GetVelocity().y, -1.2f) << "-0.6 of the 2 m/s it rose at";
  EXPECT_FLOAT_EQ(ball()->GetVelocity().x, -3.0f);
  EXPECT_TRUE(ball()->HasHitWallSinceLaunch());
  EXPECT_LT(ball()->GetPos().x, 3.383f);
}

TEST_F(WallballFlightTest, TheSidesBounceTheBallBackWithRestitution) {
  const hmVector3 at(0.0f, 1.5f, 2.5f);
  ball()->TeleportBall(&at, true);
  ball()->SetVelocity(hmVector3(-1.0f, 0.0f, 5.0f));
  ball()->Update(20);
  EXPECT_FLOAT_EQ(ball()->GetVelocity().z, -3.0f);
  EXPECT_LT(ball()->GetPos().z, 2.533f);
}

TEST_F(WallballFlightTest, GroundBouncesAreFirstThenLaterUntilTheNextLaunch) {
  ball()->SetVerticalBoost(0.0f);
  ball()->LaunchBall(hmVector3(-2.0f, 1.0f, 0.0f), Wallball::SPEED_NORMAL, hmVector3(1.0f, 0.0f, 0.0f), false, 1.0f,
                     false);
  EXPECT_FALSE(ball()->IsFirstGroundBounceSounded());
  int bounces = 0;
  float vy = ball()->GetVelocity().y;
  for (int i = 0; i < 300 && ball()->IsBallInPlay(); ++i) {
    ball()->Update(5);
    if (vy < 0.0f && ball()->GetVelocity().y > 0.0f) ++bounces;
    vy = ball()->GetVelocity().y;
  }
  EXPECT_GE(bounces, 1);
  EXPECT_TRUE(ball()->IsFirstGroundBounceSounded()) << "the first bounce played 114; later ones play 115";
  ball()->LaunchBall(hmVector3(-2.0f, 1.0f, 0.0f), Wallball::SPEED_NORMAL, hmVector3(1.0f, 0.0f, 0.0f), false, 1.0f,
                     false);
  EXPECT_FALSE(ball()->IsFirstGroundBounceSounded()) << "a launch re-arms 114";
}

TEST_F(WallballFlightTest, ABallOnTheGroundWithoutVerticalSpeedRolls) {
  const hmVector3 at(0.0f, Wallball::kWallballBallRadius, 0.0f);
  ball()->TeleportBall(&at, true);
  ball()->SetVelocity(hmVector3(-1.0f, 0.0f, 0.0f));
  for (int i = 0; i < 10; ++i) ball()->Update(16);
  EXPECT_FLOAT_EQ(ball()->GetPos().y, Wallball::kWallballBallRadius);
  EXPECT_FLOAT_EQ(ball()->GetVelocity().y, 0.0f);
  EXPECT_NEAR(ball()->GetPos().x, -0.16f, 1e-4f);
}

TEST_F(WallballFlightTest, ALobIsSpedUpOffTheWallUntilItReachesThePlayLine) {
  ball()->SetVerticalBoost(0.0f);
  ball()->LaunchBall(hmVector3(-2.0f, 1.0f, 0.0f), Wallball::SPEED_NORMAL, hmVector3(1.0f, 0.0f, 0.0f), false, 1.0f,
                     true);
  ASSERT_TRUE(ball()->IsLob());
  float before = ball()->GetVelocity().x;
  for (int i = 0; i < 200 && !ball()->HasHitWallSinceLaunch(); ++i) {
    before = ball()->GetVelocity().x;
    ball()->Update(5);
  }
  ASSERT_TRUE(ball()->HasHitWallSinceLaunch());
  // The bounce keeps 0.6 of the speed and the lob multiplies it by 1.1 or more.
  EXPECT_LE(ball()->GetVelocity().x, -0.6f * before * 1.1f + 1e-3f);
  hmVector3 t;
  ball()->GetTargetPos(t);
  EXPECT_FLOAT_EQ(t.x, -2.0f);
  // Flown on, the ball reaches the play line before it lands.
  bool landedFirst = false;
  for (int i = 0; i < 400 && ball()->GetPos().x > -2.0f; ++i) {
    ball()->Update(5);
    if (ball()->GetPos().y <= Wallball::kWallballBallRadius + 1e-4f && ball()->GetPos().x > -2.0f) landedFirst = true;
  }
  EXPECT_FALSE(landedFirst);
}

TEST_F(WallballFlightTest, GrabbedOrWarpedTheBallDoesNotFly) {
  const hmVector3 at(0.0f, 1.0f, 0.0f);
  ball()->TeleportBall(&at, true);
  ball()->SetVelocity(hmVector3(5.0f, 1.0f, 0.0f));
  ball()->SetWarped(true);
  ball()->Update(100);
  EXPECT_FLOAT_EQ(ball()->GetPos().x, 0.0f);
  EXPECT_FALSE(ball()->IsVisible());
  hmVector3 t;
  ball()->GetTargetPos(t);
  EXPECT_FLOAT_EQ(t.z, 0.0f);
  EXPECT_FLOAT_EQ(t.x, -2.0f) << "a warped ball's target is the play line's centre";
  ball()->SetWarped(false);
  ball()->SetGrabbed(true);
  EXPECT_FALSE(ball()->IsBallInPlay());
  EXPECT_FLOAT_EQ(ball()->GetSpinRate(), 0.0f);
}

}  // namespace
