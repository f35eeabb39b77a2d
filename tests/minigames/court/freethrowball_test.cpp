// The free throw's launches, worked by hand from the throw's steps: the apex,
// the vertical speed, the time down to 0.2 above the hoop and the speed
// across, then the length and side errors and the pass.
#include <gtest/gtest.h>

#include <cmath>

#include "foundation/math/trig.h"
#include "minigames/court/freethrowball.h"
#include "tests/core/attrib_fixture.h"

namespace {

constexpr float kG = 9.8f;

// Where the arc comes down through the aim height, as the throw's steps say:
// the later root of the rise.
float TimeToRise(const hmVector3& v, float rise) { return (v.y + std::sqrt(v.y * v.y - 2.0f * kG * rise)) / kG; }
float Across(const hmVector3& v) { return std::sqrt(v.x * v.x + v.z * v.z); }

TEST(FreeThrowBallThrow, StraightThrowsByDistance) {
  const struct {
    float distance, below;
    float apex, vy, t, across;
  } cases[] = {
      // k = 0.85: apex 2.0 + 0.425; rise 1.2.
      {4.7f, 1.0f, 2.425f, 6.894f, 1.2035f, 3.905f},
      // k = 0: apex 2.0.
      {3.0f, 1.0f, 2.0f, 6.261f, 1.0429f, 2.876f},
      // From 5.0 on the apex stays 2.5.
      {6.0f, 1.0f, 2.5f, 7.0f, 1.2294f, 4.881f},
  };
  for (const auto& c : cases) {
    const hmVector3 ball(10.0f, 0.0f, 5.0f);
    // The hoop along a diagonal, so both horizontal components count.
    const float d = c.distance / std::sqrt(2.0f);
    const hmVector3 hoop(ball.x + d, ball.y + c.below, ball.z - d);
    const hmVector3 v = FreeThrowBall::ThrowVelocity(ball, hoop, 0.0f, 0.0f);
    EXPECT_NEAR(v.y, c.vy, 0.001f) << c.distance;
    EXPECT_NEAR(v.y * v.y / (2.0f * kG), c.apex, 0.001f) << c.distance;
    const float t = TimeToRise(v, c.below + 0.2f);
    EXPECT_NEAR(t, c.t, 0.0005f) << c.distance;
    EXPECT_NEAR(Across(v), c.across, 0.001f) << c.distance;
    // Exactly at the hoop centre: no sideways part.
    EXPECT_NEAR(v.x / Across(v), 1.0f / std::sqrt(2.0f), 1e-5f) << c.distance;
    EXPECT_NEAR(v.z / Across(v), -1.0f / std::sqrt(2.0f), 1e-5f) << c.distance;
  }
}

TEST(FreeThrowBallThrow, AHoopHighAboveTheBallStillGivesAFiniteLaunchThatTopsOutAtTheAimPoint) {
  const hmVector3 ball(0.0f, 0.0f, 0.0f);
  const hmVector3 hoop(3.0f, 2.6f, 0.0f);
  const hmVector3 v = FreeThrowBall::ThrowVelocity(ball, hoop, 0.0f, 0.0f);
  ASSERT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
  // Apex = rise = 2.8: vy = sqrt(19.6 x 2.8) = 7.408, 0.7559 s up, 3.0 m across in that time.
  EXPECT_NEAR(v.y, 7.408f, 0.001f);
  EXPECT_NEAR(v.x, 3.0f / 0.7559f, 0.002f);
  EXPECT_EQ(v.z, 0.0f);
}

TEST(FreeThrowBallThrow, LengthErrorsBoundedShortAndLong) {
  const hmVector3 ball(0.0f, 1.0f, 0.0f);
  const hmVector3 hoop(4.7f, 2.0f, 0.0f);
  const struct {
    float deviation, landsAt;
  } cases[] = {
      {-0.3f, 4.2f}, {-1.0f, 4.2f}, {-5.0f, 4.2f}, {-0.15f, 4.45f},
      {0.25f, 5.95f}, {0.8f, 5.95f}, {0.125f, 5.325f},
  };
  for (const auto& c : cases) {
    const hmVector3 v = FreeThrowBall::ThrowVelocity(ball, hoop, c.deviation, 0.5f);
    // An aim keeps the side error off the random draw; the length along the
    // aimed line is what the deviation moves.
    const float aimLine = std::sqrt(4.7f * 4.7f + 0.25f);
    const float extra = c.landsAt - 4.7f;
    EXPECT_NEAR(Across(v) * TimeToRise(v, 1.2f), aimLine + extra, 0.002f) << c.deviation;
  }
}

TEST(FreeThrowBallThrow, ADeviationWithoutAimDrawsASideErrorOfAtLeastTenCentimetres) {
  const hmVector3 ball(0.0f, 1.0f, 0.0f);
  const hmVector3 hoop(0.0f, 2.0f, 4.7f);
  bool left = false, right = false;
  for (unsigned seed = 1; seed <= 40; ++seed) {
    Vorn::Math::SeedRandom(seed);
    const hmVector3 v = FreeThrowBall::ThrowVelocity(ball, hoop, 0.002f, 0.0f);
    // The aim point lies at 4.7 along z, off by s in x: tan = vx / vz.
    const float s = 4.7f * v.x / v.z;
    EXPECT_GE(std::fabs(s), 0.1f - 1e-5f) << seed;
    EXPECT_LE(std::fabs(s), 0.1495f + 1e-5f) << seed;
    (s < 0.0f ? left : right) = true;
  }
  EXPECT_TRUE(left && right) << "either side";
  // None at all for a deviation of 0, or with an aim of its own.
  EXPECT_EQ(FreeThrowBall::ThrowVelocity(ball, hoop, 0.0f, 0.0f).x, 0.0f);
  const hmVector3 aimed = FreeThrowBall::ThrowVelocity(ball, hoop, 0.2f, 0.3f);
  EXPECT_NEAR(4.7f * aimed.x / aimed.z, 0.3f, 1e-4f) << "the aim alone, to the perpendicular's side";
}

TEST(FreeThrowBallPass, LeavesAt28UpwardsWhateverTheDistanceAndArrivesOnTime) {
  attribtest::BringUpGamePools();
  for (float distance : {0.01f, 1.0f, 4.0f, 9.0f}) {
    const hmVector3 from(2.0f, 0.5f, 1.0f);
    FreeThrowBall ball(&from, 0.11925f);
    const hmVector3 to(2.0f + distance, 0.9f, 1.0f);
    ball.Pass(&to, 500);
    EXPECT_FLOAT_EQ(ball.mVelocity.y, 2.8f) << distance;
    EXPECT_TRUE(ball.mLive && ball.mPassing);
    for (int i = 0; i < 50; ++i) ball.Update(10);
    // No closer than 0.05 is counted, so a short pass overshoots to 0.05.
    EXPECT_NEAR(ball.mPosition.x - from.x, distance < 0.05f ? 0.05f : distance, 1e-4f) << distance;
    // 2.8 x 0.5 less the steps' fall: 1.4 - 9.8 x 0.01 x (0 + ... + 49) x 0.01.
    EXPECT_NEAR(ball.mPosition.y, 0.5f + 1.4f - 9.8f * 0.0001f * 1225.0f, 1e-4f);
    ball.Grab(&to);
    EXPECT_FALSE(ball.mLive || ball.mPassing);
  }
}

}  // namespace
