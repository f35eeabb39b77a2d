/*
 * Checks the free camera's controls by the position and target they leave behind. Zooming picks
 * one of five levels, and the level sets both the look distance and a multiplier that scales later
 * moves. Moving and rising carry position and target along together, while tilting swings the
 * position round a fixed target at constant distance. Each test builds its own camera, so no state
 * passes between them.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/cameras/freecamera.h"

namespace {

// At the origin, looking along +z at 3.6 m, level.
void Place(FreeCamera& c) {
  // The 3.6 m gap equals the look distance of the starting zoom level, so the view agrees with the
  // camera's own state before the first step.
  c.SetPos(hmVector3(0.0f, 0.0f, 0.0f));
  c.SetTarget(hmVector3(0.0f, 0.0f, 3.6f));
}

// Steps are counted from level 2. Level 0 is the nearest and slowest, level 4 the farthest and
// fastest; further steps stay at the end, so five zoom-ins give level 0 just as two do.
struct ZoomCase {
  int zoomIns, zoomOuts;
  int level;
  float distance, multiplier;
};

TEST(FreeCamera, ZoomLevelsSetDistanceAndMoveSpeed) {
  const ZoomCase cases[] = {
      {0, 0, 2, 3.6f, 1.0f},     {1, 0, 1, 2.4f, 0.7f},  {2, 0, 0, 1.8f, 0.3f},
      {5, 0, 0, 1.8f, 0.3f},     {0, 1, 3, 7.2f, 1.5f},  {0, 2, 4, 14.4f, 2.0f},
      {0, 9, 4, 14.4f, 2.0f},
  };
  for (const ZoomCase& tc : cases) {
    FreeCamera c;
    Place(c);
    for (int i = 0; i < tc.zoomIns; ++i) c.ZoomIn(16);
    for (int i = 0; i < tc.zoomOuts; ++i) c.ZoomOut(16);
    EXPECT_EQ(c.GetZoomLevel(), tc.level);
    EXPECT_NEAR(c.GetZoomMultiplier(), tc.multiplier, 1e-6f);
    // The row without steps is left out because no zoom message has been started and its timer is
    // still 0.
    if (tc.zoomIns + tc.zoomOuts > 0) {
      EXPECT_NEAR(c.GetLookDistance(), tc.distance, 1e-5f);
      // The target moves to the new distance in front of the camera.
      EXPECT_NEAR(c.GetTarget(false).z, tc.distance, 1e-5f);
      EXPECT_EQ(c.GetMessageTimer(), 1000);
    }
  }
}

TEST(FreeCamera, MessageTimerCountsDownAndResetClearsIt) {
  FreeCamera c;
  EXPECT_EQ(c.GetMessageTimer(), 0);  // Reset ran in the constructor
  Place(c);
  c.ZoomOut(16);
  c.Update(300);
  EXPECT_EQ(c.GetMessageTimer(), 700);
  c.Reset();
  EXPECT_EQ(c.GetMessageTimer(), 0);
  EXPECT_EQ(c.GetZoomLevel(), 2);
  EXPECT_FLOAT_EQ(c.GetLookDistance(), 3.6f);
}

TEST(FreeCamera, MoveSlidesPositionAndTargetTogether) {
  FreeCamera c;
  Place(c);
  // A positive last argument backs away from the target: z goes from 0 to -0.2 and the target from
  // 3.6 to 3.4.
  c.Move(16, 0.0f, 1.0f);
  EXPECT_NEAR(c.GetPos(false).z, -0.2f, 1e-6f);
  EXPECT_NEAR(c.GetTarget(false).z, 3.4f, 1e-6f);
  c.Move(16, 1.0f, 0.0f);  // to the side, 90 degrees clockwise of the view heading
  EXPECT_NEAR(c.GetPos(false).x, -0.2f, 1e-6f);
  EXPECT_NEAR(c.GetTarget(false).x, -0.2f, 1e-6f);
  c.ZoomIn(16);
  c.ZoomIn(16);  // level 0: 0.3 of the speed
  const float before = c.GetPos(false).z;
  c.Move(16, 0.0f, -1.0f);
  // 0.2 times the multiplier 0.3 gives 0.06. The difference is compared because the earlier moves
  // left z away from 0.
  EXPECT_NEAR(c.GetPos(false).z - before, 0.06f, 1e-6f);
}

TEST(FreeCamera, TiltKeepsTheDistanceAndStopsShortOfVertical) {
  FreeCamera c;
  // Pitch 1.46 above the target, 5 m away.
  const float pitch = 1.46f;
  c.SetTarget(hmVector3(0.0f, 0.0f, 0.0f));
  c.SetPos(hmVector3(0.0f, 5.0f * std::sin(pitch), -5.0f * std::cos(pitch)));
  c.TiltUp();
  const hmVector3& p = c.GetPos(false);
  // A step is 0.03, which would give 1.49; the pitch stops at 1.4708, a tenth of a radian below a
  // right angle. The second TiltUp must leave it there.
  EXPECT_NEAR(std::atan2(p.y, std::hypot(p.x, p.z)), 1.4708f, 1e-5f);
  EXPECT_NEAR(hmMagnitude(p), 5.0f, 1e-4f);
  c.TiltUp();
  EXPECT_NEAR(std::atan2(c.GetPos(false).y, std::hypot(c.GetPos(false).x, c.GetPos(false).z)), 1.4708f, 1e-5f);
  c.TiltDown();
  EXPECT_NEAR(std::atan2(c.GetPos(false).y, std::hypot(c.GetPos(false).x, c.GetPos(false).z)), 1.4408f, 1e-5f);
}

TEST(FreeCamera, TiltLeftAndRightTurnAboutTheTarget) {
  FreeCamera c;
  c.SetTarget(hmVector3(1.0f, 0.0f, 1.0f));
  c.SetPos(hmVector3(1.0f, 0.0f, -1.0f));  // heading pi from the target
  c.TiltLeft();
  hmVector3 d;
  hmSub(c.GetPos(false), c.GetTarget(false), d);
  // The step goes from pi to pi + 0.03, which atan2 reports as -pi + 0.03. Two steps back then end
  // at pi - 0.03, on the other side of the wrap.
  EXPECT_NEAR(std::atan2(d.x, d.z), -3.14159265f + 0.03f, 1e-4f);
  EXPECT_NEAR(hmMagnitude(d), 2.0f, 1e-5f);
  c.TiltRight();
  c.TiltRight();
  hmSub(c.GetPos(false), c.GetTarget(false), d);
  EXPECT_NEAR(std::atan2(d.x, d.z), 3.14159265f - 0.03f, 1e-4f);
}

TEST(FreeCamera, UpAndDownScaleWithTheZoom) {
  FreeCamera c;
  Place(c);
  c.Up();
  EXPECT_NEAR(c.GetPos(false).y, 0.1f, 1e-6f);
  EXPECT_NEAR(c.GetTarget(false).y, 0.1f, 1e-6f);
  c.ZoomOut(16);
  c.ZoomOut(16);
  c.Down();
  // Two zoom-outs double the step: 0.1 up at level 2, then 0.2 down at level 4, ends at -0.1.
  EXPECT_NEAR(c.GetPos(false).y, -0.1f, 1e-6f);
}

}  // namespace
