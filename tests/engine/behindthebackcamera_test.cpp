/*
 * Drives the camera through its setters and fixed time steps, then reads back the target, position
 * and transition speeds. The pivot and heading set the base placement; zoom, look-ahead and the
 * two offsets shift it, and Update turns them into the final points. Rotation and offset changes
 * start fast and slow down evenly until they land on the goal. Times are in milliseconds and
 * angles in radians, with heading 0 along +z and growing towards +x.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/cameras/behindthebackcamera.h"

namespace {

constexpr float kPi = 3.14159265f;

TEST(BehindTheBackCamera, PlacesTheCameraBehindThePivot) {
  BehindTheBackCamera c;
  const hmVector3 pivot(1.0f, 0.0f, 2.0f);
  const hmVector3 east(1.0f, 0.0f, 0.0f);
  c.SetStartPos(&pivot);
  c.SetDir(&east);
  c.Update(16);
  // The target has the pivot's own x, so a look-ahead that nobody has set adds nothing.
  EXPECT_NEAR(c.GetTarget(false).x, 1.0f, 1e-6f);
  EXPECT_NEAR(c.GetTarget(false).y, 0.55f, 1e-6f);
  EXPECT_NEAR(c.GetPos(false).x, 1.0f - 1.4f, 1e-5f);
  EXPECT_NEAR(c.GetPos(false).y, 0.55f, 1e-6f);
  EXPECT_NEAR(c.GetPos(false).z, 2.0f, 1e-5f);
  // Zoom moves target and camera forward together.
  c.ZoomIn(500);
  c.Update(16);
  EXPECT_NEAR(c.GetTarget(false).x, 2.0f, 1e-5f);
  EXPECT_NEAR(c.GetPos(false).x, 2.0f - 1.4f, 1e-5f);
}

TEST(BehindTheBackCamera, TheLookAheadMovesTheTargetAlone) {
  // Heading east from (1, 0, 2), 1.4 behind, both offsets at 0.55: with a
  // look-ahead of 2.2 the target lies at x 1 + 2.2, the camera stays at
  // x 1 - 1.4; with zoom 1 both move 1 further.
  BehindTheBackCamera c;
  const hmVector3 pivot(1.0f, 0.0f, 2.0f);
  const hmVector3 east(1.0f, 0.0f, 0.0f);
  c.SetStartPos(&pivot);
  c.SetDir(&east);
  c.mLookAheadDistance = 2.2f;
  c.Update(16);
  EXPECT_NEAR(c.GetTarget(false).x, 3.2f, 1e-5f);
  EXPECT_NEAR(c.GetTarget(false).z, 2.0f, 1e-5f);
  EXPECT_NEAR(c.GetPos(false).x, 1.0f - 1.4f, 1e-5f);
  c.ZoomIn(500);
  c.Update(16);
  EXPECT_NEAR(c.GetTarget(false).x, 4.2f, 1e-5f);
  EXPECT_NEAR(c.GetPos(false).x, 2.0f - 1.4f, 1e-5f);
}

TEST(BehindTheBackCamera, RotationDeceleratesIntoItsGoal) {
  BehindTheBackCamera c;
  const hmVector3 north(0.0f, 0.0f, 1.0f);
  c.SetDir(&north);
  c.SetDesiredRotationAboutTarget(1.0f, 600);
  EXPECT_FLOAT_EQ(c.GetRotationSpeed(), 1.0f / 600.0f);
  // The deceleration is the speed squared over twice the distance: (1/600)^2 / 2 = 1/720000. At
  // that rate the speed would reach zero just as the distance of 1 is covered, after 1200 ms,
  // twice the time asked for.
  EXPECT_FLOAT_EQ(c.GetRotationDeceleration(), -1.0f / 720000.0f);
  int frames = 0;
  float at592 = 0.0f;
  // The frame limit keeps a transition that fails to finish from hanging the test.
  while (c.IsRotationTransitionRunning() && frames < 200) {
    c.Update(16);
    ++frames;
    if (frames == 37) at592 = c.GetRotation();
    if (c.IsRotationTransitionRunning()) {
      EXPECT_LT(c.GetRotation(), 1.0f);
    }
  }
  EXPECT_NEAR(at592, 0.75f, 0.01f);
  // Steps of 16 ms, each taken at the speed the frame begins with, add up to about 0.997 after 66
  // frames and 1.0005 after 67. The goal is thus passed before 1200 ms, and the exact 1.0 below
  // needs the overshoot cut off.
  EXPECT_EQ(frames, 67);  // about 1.07 s
  EXPECT_EQ(c.GetRotation(), 1.0f);
  EXPECT_EQ(c.GetRotationSpeed(), 0.0f);
  EXPECT_EQ(c.GetRotationDeceleration(), 0.0f);
  EXPECT_FLOAT_EQ(c.GetHeading(), 1.0f);
}

TEST(BehindTheBackCamera, RotationTransitionRunsDownwardsToo) {
  BehindTheBackCamera c;
  // This direction has heading 2, so the goal of 1 lies below the start.
  const hmVector3 dir(std::sin(2.0f), 0.0f, std::cos(2.0f));
  c.SetDir(&dir);
  c.SetDesiredRotationAboutTarget(1.0f, 300);
  for (int i = 0; i < 100 && c.IsRotationTransitionRunning(); ++i) c.Update(16);
  EXPECT_FALSE(c.IsRotationTransitionRunning());
  EXPECT_EQ(c.GetRotation(), 1.0f);
}

TEST(BehindTheBackCamera, SameDesiredOffsetDoesNotRestart) {
  BehindTheBackCamera c;
  const hmVector3 high(0.0f, 1.55f, 0.0f);
  c.SetDesiredPositionOffset(&high, 100);
  EXPECT_FLOAT_EQ(c.GetPositionOffsetSpeed(), 0.01f);
  c.Update(16);
  c.Update(16);
  const float speed = c.GetPositionOffsetSpeed();
  EXPECT_LT(speed, 0.01f);
  // Asking again for the goal already being approached must leave the slowed speed alone; a caller
  // may then repeat the request every frame.
  c.SetDesiredPositionOffset(&high, 100);
  EXPECT_EQ(c.GetPositionOffsetSpeed(), speed);
  // These 320 ms outlast the 200 ms, twice the requested 100, that the slowdown can take.
  for (int i = 0; i < 20; ++i) c.Update(16);
  EXPECT_EQ(c.GetPositionOffset().y, 1.55f);
  EXPECT_NEAR(c.GetPos(false).y, 1.55f, 1e-6f);
}

TEST(BehindTheBackCamera, OffsetDifferingOnlyInXNeverMovesTheCamera) {
  BehindTheBackCamera c;
  c.Update(16);
  const hmVector3 before = c.GetPos(false);
  const hmVector3 aside(3.0f, 0.55f, 0.0f);
  c.SetDesiredTargetOffset(&aside, 300);
  c.SetDesiredPositionOffset(&aside, 300);
  // The speed is 3 / 300: the difference in x counts towards the distance even though it never
  // shows in the camera's position.
  EXPECT_FLOAT_EQ(c.GetPositionOffsetSpeed(), 0.01f);  // from the full distance
  EXPECT_FLOAT_EQ(c.GetTargetOffsetSpeed(), 0.01f);
  for (int i = 0; i < 30; ++i) c.Update(16);
  EXPECT_EQ(c.GetPos(false).x, before.x);
  EXPECT_EQ(c.GetPos(false).y, before.y);
  EXPECT_EQ(c.GetPos(false).z, before.z);
}

TEST(BehindTheBackCamera, ZeroTimeLandsAtOnce) {
  BehindTheBackCamera c;
  const hmVector3 high(0.0f, 2.0f, 0.0f);
  c.SetDesiredPositionOffset(&high, 0);
  // No elapsed time after a zero duration is the awkward case: an infinite speed times 0 would
  // give NaN.
  c.Update(0);
  c.Update(16);
  EXPECT_EQ(c.GetPositionOffset().y, 2.0f);
  EXPECT_TRUE(std::isfinite(c.GetPos(false).y));
}

struct ZoomCase {
  int inMs, outMs;
  float expected;
};

TEST(BehindTheBackCamera, ZoomStaysWithinItsRange) {
  // Zoom grows by 1 per 500 ms and is held within 0 to 3.5 at each call. In the last case 5000 ms
  // would reach 10 but stops at 3.5, and 500 ms out leaves 2.5; limiting only the final sum of 9
  // would give 3.5.
  const ZoomCase cases[] = {{500, 0, 1.0f}, {5000, 0, 3.5f}, {0, 100, 0.0f}, {5000, 500, 2.5f}};
  for (const ZoomCase& tc : cases) {
    BehindTheBackCamera c;
    if (tc.inMs) c.ZoomIn(tc.inMs);
    if (tc.outMs) c.ZoomOut(tc.outMs);
    EXPECT_NEAR(c.GetZoom(), tc.expected, 1e-5f) << tc.inMs << "/" << tc.outMs;
  }
}

TEST(BehindTheBackCamera, MoveTurnsTheHeadingAndWrapsPastAFullTurn) {
  BehindTheBackCamera c;
  // One second turns by 5 radians, still less than a full turn of about 6.283, so no wrap happens
  // yet.
  c.Move(1000, 1.0f, 0.0f);
  EXPECT_NEAR(c.GetHeading(), 5.0f, 1e-5f);
  EXPECT_NEAR(c.GetRotation(), 5.0f, 1e-5f);
  c.Move(1000, 1.0f, 0.0f);  // 10 comes back by 2 pi
  EXPECT_NEAR(c.GetHeading(), 10.0f - 2.0f * kPi, 1e-4f);
  c.Move(16, 0.0f, 1.0f);
  EXPECT_NEAR(c.GetPositionOffset().y, 0.56f, 1e-6f);
}

}  // namespace
