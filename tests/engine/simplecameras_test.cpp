/*
 * Checks how four kinds of camera turn targets, tracked points and elapsed milliseconds into an
 * eye position, a heading and a view matrix. A test builds a camera, feeds it through its setters,
 * steps it 16 ms at a time where a step is needed, and compares the result with values worked out
 * by hand. Headings run from +z towards +x, so +x is 90 degrees. A fake world is installed only
 * where a kid has to be found.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/cameras/fixedcamera.h"
#include "engine/cameras/framecamera.h"
#include "engine/cameras/orbitcamera.h"
#include "engine/cameras/topdowncamera.h"
#include "fakecameraworld.h"

namespace {

constexpr float kPi = 3.14159265f;

struct HeadingCase {
  hmVector3 pos, target;
  float degrees;
};

// The heading comes from the x and z differences alone, wrapped to 0 to 360: (-2, 1, 0) gives 270,
// not -90, and the height plays no part.
TEST(FixedCamera, ReportsItsHeadingAfterEachUpdate) {
  const HeadingCase cases[] = {
      {hmVector3(0, 0, 0), hmVector3(0, 0, 5), 0.0f},
      {hmVector3(0, 0, 0), hmVector3(5, 0, 0), 90.0f},
      {hmVector3(1, 3, 1), hmVector3(1, 0, -4), 180.0f},
      {hmVector3(0, 0, 0), hmVector3(-2, 1, 0), 270.0f},
  };
  for (const HeadingCase& tc : cases) {
    FixedCamera c;
    EXPECT_EQ(c.GetTotalCameraRotation(), 0.0f);
    c.SetPos(tc.pos);
    c.SetTarget(tc.target);
    EXPECT_EQ(c.GetTotalCameraRotation(), 0.0f);  // not before the update
    c.Update(16);
    EXPECT_NEAR(c.GetTotalCameraRotation(), tc.degrees, 1e-3f);
  }
}

TEST(FixedCamera, MatricesShowThePlacementOfTheFrameBefore) {
  FixedCamera c;
  c.SetPos(hmVector3(0, 0, 0));
  c.SetTarget(hmVector3(0, 0, -1));
  c.Update(16);
  EXPECT_EQ(c.GetViewMatrix()(3, 0), 0.0f);
  // Input does nothing to a fixed camera.
  c.Move(16, 1.0f, 1.0f);
  c.ZoomIn(16);
  c.UpdateInput(16);
  EXPECT_EQ(c.GetPos(false).x, 0.0f);
}

TEST(FrameCamera, StartsAboveTheKid) {
  ScopedCameraWorld w;
  // The kid must be placed before the camera is built, since the constructor reads it. The eye
  // starts 7 above and 0.2 behind in z: 0.5 + 7 = 7.5 and -3 - 0.2 = -3.2.
  w.world.SetKid(0, hmVector3(4.0f, 0.5f, -3.0f), 0.0f);
  FrameCamera c;
  EXPECT_EQ(c.GetTarget(false).x, 4.0f);
  EXPECT_NEAR(c.GetPos(false).y, 7.5f, 1e-6f);
  EXPECT_NEAR(c.GetPos(false).z, -3.2f, 1e-6f);
}

TEST(FrameCamera, StartsAboveTheOriginWithoutAKid) {
  FrameCamera c;
  EXPECT_EQ(c.GetTarget(false).x, 0.0f);
  EXPECT_NEAR(c.GetPos(false).y, 7.0f, 1e-6f);
}

struct FrameCase {
  hmVector3 a, b;
  float heading;  // of the eye from the midpoint
  const char* why;
};

TEST(FrameCamera, FramesTwoPointsFromTheSide) {
  // The eye's heading is that of A to B plus this base. Coincident points have no direction and
  // count as heading 0.
  const float base = gFrameCameraAngle + kPi;
  const FrameCase cases[] = {
      {hmVector3(1, 0, 1), hmVector3(1, 0, 1), base, "the same point: along the frame angle + pi"},
      {hmVector3(0, 0, 0), hmVector3(0, 0, 2), base, "B north of A"},
      {hmVector3(0, 0, 0), hmVector3(2, 0, 0), base + kPi / 2.0f, "B east of A"},
  };
  for (const FrameCase& tc : cases) {
    FrameCamera c;
    c.SetFramePoints(tc.a, tc.b);
    c.SetExtraHeight(0.4f);
    c.UpdateInput(16);
    const hmVector3 mid((tc.a.x + tc.b.x) / 2, (tc.a.y + tc.b.y) / 2, (tc.a.z + tc.b.z) / 2);
    EXPECT_NEAR(c.GetTarget(false).x, mid.x, 1e-6f) << tc.why;
    EXPECT_NEAR(c.GetTarget(false).z, mid.z, 1e-6f) << tc.why;
    // The eye stands 2.9 from the midpoint on the ground plane, and a single input step takes it
    // all the way there.
    EXPECT_NEAR(c.GetPos(false).x, mid.x + 2.9f * std::sin(tc.heading), 1e-4f) << tc.why;
    EXPECT_NEAR(c.GetPos(false).z, mid.z + 2.9f * std::cos(tc.heading), 1e-4f) << tc.why;
    EXPECT_NEAR(c.GetPos(false).y, mid.y + 1.1f + 0.4f, 1e-6f) << tc.why;
  }
}

TEST(TopDownCamera, LooksStraightDownFromItsOffset) {
  TopDownCamera c;
  EXPECT_NEAR(c.GetPos(false).y, 14.0f, 1e-6f);
  // The eye follows the target at once, without an update, by the offset (0, 14, 0.4): (3, 1, -2)
  // gives (3, 15, -1.6).
  c.SetTarget(hmVector3(3.0f, 1.0f, -2.0f));
  EXPECT_NEAR(c.GetPos(false).x, 3.0f, 1e-6f);
  EXPECT_NEAR(c.GetPos(false).y, 15.0f, 1e-6f);
  EXPECT_NEAR(c.GetPos(false).z, -1.6f, 1e-6f);
  c.Update(16);
  for (float v : c.GetViewMatrix().m) EXPECT_TRUE(std::isfinite(v));
  // The view looks down: the target lies ahead along -z in view space.
  hmVector3 t;
  hmMult(c.GetTarget(false), c.GetViewMatrix(), t);
  EXPECT_LT(t.z, -13.0f);
}

struct OrbitCase {
  float trackHeading;  // heading of target - tracked point
  float expectedDesired;
  const char* why;
};

TEST(OrbitCamera, KeepsOutOfTheForbiddenArcAtALimitedSpeed) {
  const OrbitCase cases[] = {
      {0.2f, 2.84f, "just above the centre: pushed to centre + half-width"},
      {-0.2f, 2.0f * kPi - 2.84f, "just below: pushed to centre - half-width"},
      {3.0f, 3.0f, "outside the arc: kept"},
  };
  for (const OrbitCase& tc : cases) {
    OrbitCamera c;
    const hmVector3 target(41.9f, -5.2f, -83.8f);
    // Steps back from the target along the heading, so that target minus tracked point has exactly
    // the heading of the case.
    c.SetTrackedPoint(hmVector3(target.x - 10.0f * std::sin(tc.trackHeading), 0.0f,
                                target.z - 10.0f * std::cos(tc.trackHeading)));
    float last = c.GetCurrentHeading();
    // 200 steps are 3.2 s, or 6.4 rad at 2 rad per second, more than the longest turn of pi.
    for (int i = 0; i < 200; ++i) {
      c.UpdateInput(16);
      // The remainder folds the difference into -pi to pi, so passing 2 pi does not look like a
      // jump.
      const float step = std::fabs(std::remainder(c.GetCurrentHeading() - last, 2.0f * kPi));
      ASSERT_LE(step, 2.0f * 0.016f + 1e-5f) << tc.why;
      last = c.GetCurrentHeading();
    }
    EXPECT_NEAR(c.GetCurrentHeading(), tc.expectedDesired, 1e-4f) << tc.why;
    EXPECT_NEAR(c.GetStoredHeading(), tc.expectedDesired * 180.0f / kPi, 1e-2f) << tc.why;
    EXPECT_NEAR(hmDistanceXZ(c.GetPos(false), target), 20.0f, 1e-3f);
    EXPECT_FLOAT_EQ(c.GetPos(false).y, 3.8f);  // absolute, not above the target
  }
}

TEST(OrbitCamera, ConstructionTakesOneMillisecondStep) {
  // At 2 rad per second, one millisecond turns the camera by 0.002 rad.
  OrbitCamera c;
  // From pi towards the border of the arc (the target's own heading lies inside it).
  EXPECT_NEAR(c.GetCurrentHeading(), kPi - 0.002f, 1e-5f);
  EXPECT_FLOAT_EQ(c.GetTarget(false).x, 41.9f);
}

TEST(OrbitCamera, WithoutTheArcTurnsStraightToTheTrackedSide) {
  OrbitCamera c;
  c.SetForbiddenArc(false);
  const hmVector3 target(41.9f, -5.2f, -83.8f);
  // Heading 0.2 lies inside the arc, where the earlier test is pushed out to 2.84. The turn of
  // about 2.94 rad from the start takes 92 steps of 0.032, well within the 200.
  c.SetTrackedPoint(hmVector3(target.x - std::sin(0.2f), 0.0f, target.z - std::cos(0.2f)));
  for (int i = 0; i < 200; ++i) c.UpdateInput(16);
  EXPECT_NEAR(c.GetCurrentHeading(), 0.2f, 1e-4f);
}

}  // namespace
