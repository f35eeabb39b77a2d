/*
 * Tests two cameras that fly from a start view to an end view. PanCamera moves position and target
 * in a straight line for the first nine tenths of its time, then eases into the end and holds
 * there. SlerpPanCamera holds the start, moves its position while turning the look direction along
 * an arc, and holds the end. Initialize sets the whole flight, and the tests then step Update with
 * chosen frame times and read back position, target and phase.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/cameras/pancamera.h"
#include "engine/cameras/slerppancamera.h"
#include "foundation/math/hmangle.h"
#include "casename.h"

namespace {

constexpr float kPi = 3.14159265f;

TEST(PanCamera, ZeroMsShowsTheEndAtOnceAndStaysIdle) {
  PanCamera c;
  // The order is start position, end position, start target, end target, then the time in ms. With
  // a time of 0 there is no flight to step through, so the end view must be in place before the
  // first Update.
  c.Initialize(hmVector3(0, 0, 0), hmVector3(10, 0, 0), hmVector3(0, 0, 5), hmVector3(10, 0, 5), 0);
  EXPECT_EQ(c.GetPhase(), PanCamera::PHASE_IDLE);
  EXPECT_EQ(c.GetPos(false).x, 10.0f);
  for (int i = 0; i < 5; ++i) c.Update(16);
  EXPECT_EQ(c.GetPos(false).x, 10.0f);
  EXPECT_EQ(c.GetTarget(false).x, 10.0f);
  EXPECT_EQ(c.GetPhase(), PanCamera::PHASE_IDLE);
}

struct PanCase {
  hmVector3 startPos, endPos, startTarget, endTarget;
  const char* why;
};

class PanCameraFlight : public testing::TestWithParam<PanCase> {};

TEST_P(PanCameraFlight, FliesLinearlyThenEasesIntoTheEndAndHolds) {
  const PanCase& tc = GetParam();
  PanCamera c;
  c.Initialize(tc.startPos, tc.endPos, tc.startTarget, tc.endTarget, 1000);
  EXPECT_EQ(c.GetPhase(), PanCamera::PHASE_LINEAR);
  // Progress is measured on whichever point moves. When the position stands still its distance is
  // 0 throughout and could not show the flight, so the target is followed instead.
  const bool posMoves = hmDistance(tc.startPos, tc.endPos) > 0.0f;
  const hmVector3& from = posMoves ? tc.startPos : tc.startTarget;
  const hmVector3& to = posMoves ? tc.endPos : tc.endTarget;
  const float length = hmDistance(from, to);
  auto along = [&]() { return hmDistance(from, posMoves ? c.GetPos(false) : c.GetTarget(false)); };

  int elapsed = 0;
  // After 56 frames 896 ms have passed, still short of 900; the 57th frame makes it 912 and ends
  // the linear phase.
  while (c.GetPhase() == PanCamera::PHASE_LINEAR) {
    c.Update(16);
    elapsed += 16;
    ASSERT_LE(elapsed, 1000) << tc.why;
  }
  EXPECT_EQ(elapsed, 912) << tc.why;  // the first frame at 90 % or more
  EXPECT_NEAR(along(), 0.912f * length, 1e-3f) << tc.why;

  float last = along();
  int easingFrames = 0;
  float smallestStep = 1e9f;
  while (c.GetPhase() == PanCamera::PHASE_EASING) {
    c.Update(16);
    ++easingFrames;
    ASSERT_LT(easingFrames, 2000) << tc.why;
    // The update that ends the ease is left out, as its step need not follow the same rule as the
    // others.
    if (c.GetPhase() == PanCamera::PHASE_EASING) {
      const float step = along() - last;
      // A step of at least 1 mm is what lets the ease finish; steps that only shrink with the
      // remaining distance would never arrive.
      EXPECT_GE(step, 0.001f - 1e-6f) << tc.why;
      smallestStep = std::fmin(smallestStep, step);
      last = along();
    }
  }
  // For comparison, the linear part covers 0.16 m a frame on a 10 m flight.
  EXPECT_LT(smallestStep, 0.01f) << "the ease slows down: " << tc.why;
  // Stopped at the end point or less than one step past it.
  EXPECT_GE(along(), length - 1e-4f) << tc.why;
  EXPECT_LT(along(), length + 0.01f) << tc.why;

  // Copied by value, so that the later comparison is against the old place and not the camera's
  // current one.
  const hmVector3 held = c.GetPos(false);
  const hmVector3 heldTarget = c.GetTarget(false);
  for (int i = 0; i < 10; ++i) c.Update(16);
  EXPECT_EQ(c.GetPos(false).x, held.x);
  EXPECT_EQ(c.GetPos(false).z, held.z);
  EXPECT_EQ(c.GetTarget(false).x, heldTarget.x);
  EXPECT_EQ(c.GetTarget(false).z, heldTarget.z);
}

INSTANTIATE_TEST_SUITE_P(
    Flights, PanCameraFlight,
    testing::Values(PanCase{hmVector3(0, 2, 0), hmVector3(10, 2, 0), hmVector3(0, 0, 5), hmVector3(10, 0, 5),
                            "position and target move together"},
                    PanCase{hmVector3(0, 2, 0), hmVector3(0, 2, 0), hmVector3(0, 0, 5), hmVector3(8, 0, 5),
                            "only the target moves: it eases by its own progress"},
                    PanCase{hmVector3(0, 2, 0), hmVector3(0, 12, 0), hmVector3(3, 0, 5), hmVector3(3, 0, 5),
                            "only the position moves"}),
    CaseName());

TEST(PanCamera, ReportsItsHeadingEveryUpdate) {
  PanCamera c;
  c.Initialize(hmVector3(0, 0, 0), hmVector3(0, 0, 0), hmVector3(0, 0, 5), hmVector3(5, 0, 0), 1000);
  c.Update(500);
  // Halfway the target is at (2.5, 0, 2.5) as seen from the origin, which is a heading of 45
  // degrees.
  EXPECT_NEAR(c.GetTotalCameraRotation(), 45.0f, 1e-3f);
}

TEST(PanCamera, MatricesLagOneFrame) {
  PanCamera c;
  c.Initialize(hmVector3(0, 0, 0), hmVector3(10, 0, 0), hmVector3(0, 0, -5), hmVector3(10, 0, -5), 1000);
  c.Update(100);
  // The matrices were built before the move: still the start (identity basis).
  EXPECT_NEAR(c.GetViewMatrix()(3, 0), 0.0f, 1e-6f);
  EXPECT_NEAR(c.GetPos(false).x, 1.0f, 1e-5f);
  c.Update(16);
  // This update builds the matrices from the position of the previous one, x = 1, before moving
  // on. The view's translation is the negated position, hence -1.
  EXPECT_NEAR(c.GetViewMatrix()(3, 0), -1.0f, 1e-5f);
}

struct SlerpStep {
  // Time added by this step, not time since the start; the remarks in the table give the running
  // sum.
  int ms;             // update length
  float posX;         // expected position x
  float lookHeading;  // expected heading of target - position, degrees
};

TEST(SlerpPanCamera, HoldsSwingsAndHolds) {
  // Start looking north from the origin, end looking east from (10, 0, 0).
  SlerpPanCamera c;
  // The last three numbers are the move, the start hold and the end hold, 3500 ms in all. At 1500
  // ms the move has run for 1000 of its 2000, so x is 5 and the heading 45 degrees.
  c.Initialize(hmVector3(0, 0, 0), hmVector3(10, 0, 0), hmVector3(0, 0, 4), hmVector3(14, 0, 0), 2000, 500,
               1000);
  const SlerpStep steps[] = {
      {250, 0.0f, 0.0f},     // 250: start hold
      {249, 0.0f, 0.0f},     // 499: still holding
      {1001, 5.0f, 45.0f},   // 1500: halfway, north-east
      {1000, 10.0f, 90.0f},  // 2500: arrived
      {1, 10.0f, 90.0f},     // 2501: end hold
      {5000, 10.0f, 90.0f},  // past the total: kept until replaced
  };
  for (const SlerpStep& s : steps) {
    c.Update(s.ms);
    EXPECT_NEAR(c.GetPos(false).x, s.posX, 1e-4f) << s.ms;
    hmVector3 look;
    hmSub(c.GetTarget(false), c.GetPos(false), look);
    EXPECT_NEAR(hmAngle(look).GetValue() * 180.0f / kPi, s.lookHeading, 1e-2f) << s.ms;
    // Moving the target in a straight line would fail here: halfway it would be at (7, 0, 2) with
    // the camera at (5, 0, 0), a look of only 2.83 m.
    EXPECT_NEAR(hmMagnitude(look), 4.0f, 1e-4f) << "constant look length";
  }
}

TEST(SlerpPanCamera, PitchTurnsOnTheSphere) {
  SlerpPanCamera c;
  // Level to straight down (a vertical end look has no heading of its own).
  c.Initialize(hmVector3(0, 5, 0), hmVector3(0, 5, 0), hmVector3(0, 5, 2), hmVector3(0, 3, 0), 1000, 0, 0);
  c.Update(500);
  hmVector3 look;
  hmSub(c.GetTarget(false), c.GetPos(false), look);
  // Halfway from level to straight down is 45 degrees, so the 2 m look splits into 1.41 m down and
  // 1.41 m forward.
  EXPECT_NEAR(look.y, -2.0f * std::sin(kPi / 4.0f), 1e-4f);
  EXPECT_NEAR(look.z, 2.0f * std::cos(kPi / 4.0f), 1e-4f);
  EXPECT_NEAR(hmMagnitude(look), 2.0f, 1e-4f);
}

TEST(SlerpPanCamera, ZeroMoveJumpsToTheEnd) {
  SlerpPanCamera c;
  // The move takes 0 ms after a start hold of 100 ms, so the update below lands exactly where the
  // move both starts and ends.
  c.Initialize(hmVector3(0, 0, 0), hmVector3(10, 0, 0), hmVector3(0, 0, 4), hmVector3(14, 0, 0), 0, 100, 0);
  c.Update(100);
  EXPECT_NEAR(c.GetPos(false).x, 10.0f, 1e-5f);
  // Progress as elapsed time over a move time of 0 would be 0 / 0, and the resulting NaN would
  // show up here.
  EXPECT_TRUE(std::isfinite(c.GetTarget(false).x));
}

}  // namespace
