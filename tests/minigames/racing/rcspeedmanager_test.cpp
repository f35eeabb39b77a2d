// The speed controller: delayed targets, the throttle curve, boosts, strips,
// collisions and hard sets.
#include <gtest/gtest.h>

#include "minigames/racing/rcspeedmanager.h"

namespace {

RcSpeedManager At(float target) {
  RcSpeedManager s;
  s.Initialize(true);
  s.SetTargetSpeed(target, 0);
  return s;
}

TEST(SpeedManagerTest, ADelayedTargetAppliesWhenItsTimeRunsOut) {
  RcSpeedManager s = At(9.0f);
  s.SetTargetSpeed(12.0f, 250);
  s.Update(false, 125);
  s.Update(false, 124);
  EXPECT_EQ(s.GetTargetSpeed(), 9.0f) << "1 ms before";
  s.Update(false, 1);
  EXPECT_EQ(s.GetTargetSpeed(), 12.0f);
  for (int ms : {0, -5}) {
    RcSpeedManager now = At(9.0f);
    now.SetTargetSpeed(12.0f, ms);
    EXPECT_EQ(now.GetTargetSpeed(), 12.0f) << ms;
  }
}

TEST(SpeedManagerTest, TheThrottleClosesOnTheTargetWithoutReachingIt) {
  RcSpeedManager s = At(9.0f);
  float last = 0.0f;
  for (int frame = 0; frame < 600; ++frame) {
    s.Update(true, 16);
    EXPECT_LT(s.GetBaseSpeed(), 9.0f);
    EXPECT_GE(s.GetBaseSpeed(), last);
    last = s.GetBaseSpeed();
  }
  EXPECT_GT(last, 8.7f);  // 9.6 s: s = 38.4, v = 9 * 38.4 / 39.4
  // One second from rest: s = 4, v = 9 * 4 / 5.
  RcSpeedManager one = At(9.0f);
  one.Update(true, 1000);
  EXPECT_NEAR(one.GetSpeed(), 7.2f, 1e-5f);
  // Off the throttle the speed falls by 4 a second.
  one.Update(false, 500);
  EXPECT_NEAR(one.GetSpeed(), 5.2f, 1e-5f);
}

TEST(SpeedManagerTest, ABoostAddsThreeAndFadesByPointNineASecond) {
  RcSpeedManager s = At(9.0f);
  s.Boost();
  s.Update(false, 16);
  EXPECT_FLOAT_EQ(s.GetBoostPart(), 3.0f);
  EXPECT_FLOAT_EQ(s.GetSpeed(), 3.0f);
  s.Update(false, 1000);
  EXPECT_NEAR(s.GetBoostPart(), 2.1f, 1e-6f);
  s.Boost();
  s.Update(false, 0);
  EXPECT_FLOAT_EQ(s.GetBoostPart(), 3.0f) << "kept at three";
}

TEST(SpeedManagerTest, ADecelerateStripHoldsTwoTimesTheHazard) {
  for (float hazard : {1.0f, 0.5f}) {
    RcSpeedManager s = At(9.0f);
    s.Boost();
    s.Update(false, 0);  // the sum is 3.0
    s.EnterDecelStrip();
    s.SetHazardMultiplier(hazard);
    // The first 20 ms take 0.3 off and count it twice: 3.0 - 0.018 - 0.6.
    s.Update(false, 20);
    EXPECT_NEAR(s.GetSpeed(), 2.382f * hazard, 1e-5f);
    // From then on, for the rest of the strip's 300 ms, the floor holds.
    for (int t = 40; t <= 300; t += 20) {
      s.Update(false, 20);
      EXPECT_FLOAT_EQ(s.GetSpeed(), 2.0f * hazard) << t;
    }
    s.Update(false, 20);
    EXPECT_GT(s.GetSpeed(), 2.0f * hazard) << "the strip is behind";
  }
}

TEST(SpeedManagerTest, AnAccelerateStripAddsUpToFour) {
  RcSpeedManager s = At(9.0f);
  s.EnterAccelStrip();
  s.Update(false, 100);
  EXPECT_NEAR(s.GetSpeed(), 2.0f, 1e-6f);
  s.Update(false, 100);
  EXPECT_NEAR(s.GetSpeed(), 4.0f, 1e-6f);
  s.Update(false, 100);  // the strip's 200 ms are over
  EXPECT_NEAR(s.GetSpeed(), 3.9f, 1e-6f);
}

TEST(SpeedManagerTest, SetsAndCollisionsStayWithinTheirBounds) {
  RcSpeedManager s = At(9.0f);
  s.HardSpeedSet(20.0f);
  EXPECT_EQ(s.GetBaseSpeed(), 9.0f);
  s.HardSpeedSet(-7.5f);
  EXPECT_EQ(s.GetBaseSpeed(), -5.0f);
  s.SpeedChangeFromCollision(-1.0f);
  EXPECT_EQ(s.GetBaseSpeed(), -5.0f);
  s.HardSpeedSet(8.5f);
  s.SpeedChangeFromCollision(1.0f);
  EXPECT_EQ(s.GetBaseSpeed(), 9.0f);
  // Backwards the speed output is 0 and climbs back at 5.9 a second.
  s.HardSpeedSet(-5.0f);
  s.Update(true, 500);
  EXPECT_NEAR(s.GetBaseSpeed(), -2.05f, 1e-5f);
  EXPECT_EQ(s.GetSpeed(), 0.0f);
}

}  // namespace
