/*
 * Tests the camera that trails a kid, using a fake world that supplies the kid's position and
 * facing and a scripted collision ray. A frame is UpdateInput followed by Update; some tests call
 * Update alone to look at a single step. The expected positions follow from a target 1.2 m above
 * the kid, a distance of 3.6 m and a tilt of 10.5 degrees. Tilt, current distance and hinge
 * percentage are globals shared by all hinge cameras, so what one test writes can be seen by
 * another.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/cameras/hingecamera.h"
#include "fakecameraworld.h"
#include "foundation/math/hmangle.h"
#include "casename.h"

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kRad = kPi / 180.0f;

class HingeCameraTest : public testing::Test {
 protected:
  void SetUp() override {
    // Globals outlive a test, so a value written by an earlier one would shift the distances and
    // the one-time switch checked here.
    gHingeCameraDistanceFar = 3.8f;
    gUpdateDesiredRotation = false;
  }
  // Input comes before the update, the order in which CameraManager runs its slots.
  void Frame(HingeCamera& c, int ms = 16) {
    c.UpdateInput(ms);
    c.Update(ms);
  }
  // The first frame judges the facing against the constructed basis; the
  // second against the camera's real one.
  void Settle(HingeCamera& c) {
    Frame(c);
    Frame(c);
  }
  // Installed before the test body makes its camera and removed after that camera is gone, so the
  // camera does not outlive the world it reads.
  ScopedCameraWorld w;
};

TEST_F(HingeCameraTest, FirstFrameLandsDirectlyBehindTheKid) {
  w.world.SetKid(0, hmVector3(2.0f, 0.0f, 5.0f), 0.0f);  // facing +z
  HingeCamera c;
  Frame(c);
  // Horizontally 3.6 * cos 10.5 degrees is about 3.54 m and vertically 3.6 * sin is about 0.66 m,
  // which puts the camera near (2, 1.86, 1.46).
  const float d = 3.6f, a = 10.5f * kRad;
  EXPECT_NEAR(c.GetTarget(false).x, 2.0f, 1e-6f);
  EXPECT_NEAR(c.GetTarget(false).y, 1.2f, 1e-6f);
  EXPECT_NEAR(c.GetTarget(false).z, 5.0f, 1e-6f);
  EXPECT_NEAR(c.GetPos(false).x, 2.0f, 1e-5f);
  EXPECT_NEAR(c.GetPos(false).y, 1.2f + d * std::sin(a), 1e-5f);
  EXPECT_NEAR(c.GetPos(false).z, 5.0f - d * std::cos(a), 1e-5f);
  // The hinge lies at three quarters of the horizontal distance behind the kid, about 2.65 m.
  EXPECT_NEAR(c.GetHingePoint().z, 5.0f - 0.75f * d * std::cos(a), 1e-5f);
  EXPECT_EQ(w.world.lastFilter, kHingeCameraCollisionFilter);
  // The total rotation is the camera's heading towards the kid.
  EXPECT_NEAR(c.GetTotalCameraRotation(), 0.0f, 1e-3f);
}

TEST_F(HingeCameraTest, FollowsAMovingKid) {
  hmVector3 kid(0.0f, 0.0f, 0.0f);
  w.world.SetKid(0, kid, kPi / 2.0f);  // walking along +x
  HingeCamera c;
  // 180 frames of 16 ms at 3 m/s carry the kid 8.64 m, long enough for the lag to become steady.
  for (int frame = 0; frame < 180; ++frame) {
    kid.x += 3.0f * 0.016f;
    w.world.kids[0].position = kid;
    Frame(c);
    // Eased at a tenth of the way per 10 ms, the camera never drifts far.
    ASSERT_LT(hmDistance(c.GetTarget(false), hmVector3(kid.x, 1.2f, kid.z)), 0.5f) << frame;
  }
  const hmVector3& p = c.GetPos(false);
  EXPECT_LT(p.x, kid.x - 3.0f);  // trailing behind
  EXPECT_NEAR(p.z, 0.0f, 1e-3f);
  EXPECT_NEAR(hmDistanceXZ(p, c.GetTarget(false)), 3.6f * std::cos(10.5f * kRad), 0.05f);
  EXPECT_NEAR(p.y - c.GetTarget(false).y, 3.6f * std::sin(10.5f * kRad), 0.05f);
  EXPECT_NEAR(c.GetTotalCameraRotation(), 90.0f, 0.5f);
}

TEST_F(HingeCameraTest, WallPullsTheCameraInAlongTheRay) {
  w.world.SetKid(0, hmVector3(0.0f, 0.0f, 0.0f), 0.0f);
  w.world.rayHits = true;
  // The ray runs from the target to the wanted position, so a hit at 0.25 leaves the camera 0.9 m
  // from the target, on the same line.
  w.world.rayFraction = 0.25f;
  HingeCamera c;
  Frame(c);
  const float d = 3.6f, a = 10.5f * kRad;
  EXPECT_NEAR(c.GetPos(false).z, -0.25f * d * std::cos(a), 1e-5f);
  EXPECT_NEAR(c.GetPos(false).y, 1.2f + 0.25f * d * std::sin(a), 1e-5f);
}

struct DistanceCase {
  float facingFromBack;  // radians between the kid's facing and the camera's back
  float startGoal;
  float expectedGoal;
  const char* why;
};

class HingeCameraDistance : public HingeCameraTest, public testing::WithParamInterface<DistanceCase> {};

TEST_P(HingeCameraDistance, GoalFollowsTheFacing) {
  const DistanceCase& tc = GetParam();
  w.world.SetKid(0, hmVector3(0.0f, 0.0f, 0.0f), 0.0f);
  HingeCamera c;
  Settle(c);  // camera at -z: its back vector has heading pi
  // A settled camera has the near goal of 3.6. To start from the far goal of 3.8, the kid must
  // first face the camera for a frame; 3.7 merely separates the two.
  if (tc.startGoal > 3.7f) {
    w.world.kids[0].facing = kPi;
    Frame(c);
  }
  ASSERT_FLOAT_EQ(c.GetDistanceGoal(), tc.startGoal);
  // The camera's back vector points from the kid to the camera, at heading pi. Adding 0 therefore
  // faces the camera, and adding pi faces away from it.
  w.world.kids[0].facing = kPi + tc.facingFromBack;
  c.Update(16);
  EXPECT_FLOAT_EQ(c.GetDistanceGoal(), tc.expectedGoal) << tc.why;
}

// Around a right angle the goal keeps its former value, so a kid walking sideways does not make it
// flip between 3.6 and 3.8 with small turns.
INSTANTIATE_TEST_SUITE_P(
    Facings, HingeCameraDistance,
    testing::Values(DistanceCase{0.0f, 3.6f, 3.8f, "walking straight at the camera backs it off"},
                    DistanceCase{1.4f, 3.6f, 3.8f, "still towards the camera"},
                    DistanceCase{kPi, 3.8f, 3.6f, "walking away returns it"},
                    DistanceCase{1.5708f, 3.6f, 3.6f, "sideways keeps the near goal"},
                    DistanceCase{1.5708f, 3.8f, 3.8f, "sideways keeps the far goal"},
                    DistanceCase{-1.6f, 3.8f, 3.8f, "sideways on the other hand"}),
    CaseName());

TEST_F(HingeCameraTest, DistanceEasesAtFiveMetresASecond) {
  w.world.SetKid(0, hmVector3(0.0f, 0.0f, 0.0f), 0.0f);
  HingeCamera c;
  Settle(c);
  ASSERT_FLOAT_EQ(gCurrentDistance, 3.6f);
  w.world.kids[0].facing = kPi;  // towards the camera
  // 5 m/s over 16 ms is 0.08 m a frame. The third step would reach 3.84 and stops at the goal of
  // 3.8.
  const float expected[] = {3.68f, 3.76f, 3.8f, 3.8f};
  for (const float e : expected) {
    Frame(c);
    EXPECT_NEAR(gCurrentDistance, e, 1e-5f);
  }
}

TEST_F(HingeCameraTest, MoveTiltsAndTurns) {
  HingeCamera c;
  // Full stick tilts by 50 degrees a second: 10.5 becomes 60.5, the next second would give 110.5
  // and is held at 80, and two seconds down are held at 2.
  c.Move(1000, 0.0f, 1.0f);
  EXPECT_NEAR(gHingeCameraAngle, 60.5f, 1e-4f);
  c.Move(1000, 0.0f, 1.0f);
  EXPECT_FLOAT_EQ(gHingeCameraAngle, 80.0f);
  c.Move(2000, 0.0f, -1.0f);
  EXPECT_FLOAT_EQ(gHingeCameraAngle, 2.0f);
  c.Move(1000, 0.5f, 0.0f);
  EXPECT_NEAR(c.GetHeadingOffset(), 25.0f, 1e-4f);
  // Adds 400 degrees to the offset of 25.
  c.Move(8000, 1.0f, 0.0f);  // 425 wraps back by a turn
  EXPECT_NEAR(c.GetHeadingOffset(), 65.0f, 1e-3f);
}

TEST_F(HingeCameraTest, ZoomTakesTheFrameTimeSquaredWithinLimits) {
  HingeCamera c;
  // 10 ms takes off 0.2 m; ten times the time takes a hundred times as much, 20 m, and so runs
  // into the lower limit of 1.1. Zooming out for 200 ms would add 80 m and stops at 50.
  c.ZoomIn(10);
  EXPECT_NEAR(c.GetDistanceGoal(), 3.4f, 1e-5f);
  c.ZoomIn(100);
  EXPECT_FLOAT_EQ(c.GetDistanceGoal(), 1.1f);
  c.ZoomOut(200);
  EXPECT_FLOAT_EQ(c.GetDistanceGoal(), 50.0f);
}

struct TurnCase {
  float startFacingDeg;
  float newFacingDeg;
  // Signed degrees; negative means the rotation goes down.
  float firstStep;
  const char* why;
};

class HingeCameraReorient : public HingeCameraTest, public testing::WithParamInterface<TurnCase> {};

TEST_P(HingeCameraReorient, TurnsTheShortWayAtMostSixDegreesAFrame) {
  const TurnCase& tc = GetParam();
  w.world.SetKid(0, hmVector3(0.0f, 0.0f, 0.0f), tc.startFacingDeg * kRad);
  HingeCamera c;
  Frame(c);
  w.world.kids[0].facing = tc.newFacingDeg * kRad;
  c.Reorient();
  // Reorient only sets the goal; the current rotation is still the old facing and is turned by the
  // updates. The remainder folds differences into half a turn either way, so 350 and -10 count as
  // equal.
  EXPECT_NEAR(std::remainder(c.GetCurrentRotation() - tc.startFacingDeg, 360.0f), 0.0f, 1e-3f);
  float last = c.GetCurrentRotation();
  c.Update(16);
  // The step is a tenth of the shorter gap, at most 6. From 10 to 350 the short way is -20, giving
  // -2; a gap of 90 would give 9 and is cut to 6.
  EXPECT_NEAR(std::remainder(c.GetCurrentRotation() - last, 360.0f), tc.firstStep, 1e-3f) << tc.why;
  // A second Reorient-free frame keeps turning the same way, never faster.
  last = c.GetCurrentRotation();
  c.UpdateInput(16);
  c.Update(16);
  const float second = std::remainder(c.GetCurrentRotation() - last, 360.0f);
  EXPECT_LE(std::fabs(second), 6.0f + 1e-4f);
  // A positive product means both steps have the same sign.
  EXPECT_GT(second * tc.firstStep, 0.0f);
}

INSTANTIATE_TEST_SUITE_P(
    Facings, HingeCameraReorient,
    testing::Values(TurnCase{10.0f, 350.0f, -2.0f, "350 from 10 goes down by a tenth of 20"},
                    TurnCase{350.0f, 10.0f, 2.0f, "and up the other way"},
                    TurnCase{0.0f, 30.0f, 3.0f, "a tenth of the gap"},
                    TurnCase{0.0f, 90.0f, 6.0f, "capped at 6"},
                    TurnCase{90.0f, 0.0f, -6.0f, "capped at -6"}),
    CaseName());

TEST_F(HingeCameraTest, RotationSwingsTheHingeAboutTheKid) {
  w.world.SetKid(0, hmVector3(0.0f, 0.0f, 0.0f), 0.0f);
  HingeCamera c;
  Frame(c);
  w.world.kids[0].facing = kPi / 2.0f;
  c.Reorient();
  // 6.4 s of frames, because a step that shrinks with the gap takes long over the last degrees.
  for (int i = 0; i < 400; ++i) Frame(c);
  // Now behind a kid facing +x: the camera sits at -x.
  EXPECT_NEAR(c.GetPos(false).z, 0.0f, 0.05f);
  EXPECT_LT(c.GetPos(false).x, -3.0f);
  EXPECT_NEAR(c.GetTotalCameraRotation(), 90.0f, 0.5f);
}

TEST_F(HingeCameraTest, DesiredRotationPassesOnlyOnceAfterTheSwitch) {
  HingeCamera c;
  c.SetDesiredRotationAboutTarget(40.0f);
  EXPECT_EQ(c.GetDesiredRotation(), 0.0f);
  gUpdateDesiredRotation = true;
  c.SetDesiredRotationAboutTarget(40.0f);
  // Raising the switch lets a single value through: 40 is taken and 80 is ignored.
  c.SetDesiredRotationAboutTarget(80.0f);
  EXPECT_EQ(c.GetDesiredRotation(), 40.0f);
}

TEST_F(HingeCameraTest, WithoutAKidTheCameraStaysPut) {
  // No kid was set, so the world's lookup returns false. Update, Reorient and Reset each have to
  // cope with that and leave the height alone.
  HingeCamera c;
  const hmVector3 before = c.GetPos(false);
  Frame(c);
  EXPECT_EQ(c.GetPos(false).y, before.y);
  c.Reorient();
  c.Reset();
  Frame(c);
  EXPECT_EQ(c.GetPos(false).y, before.y);
}

TEST_F(HingeCameraTest, ResetRestoresTheTunablesAndTheDistance) {
  HingeCamera c;
  // Tilt, distance goal and hinge percentage are each moved off their defaults first, so that
  // Reset has something to undo.
  c.Move(1000, 0.0f, 1.0f);
  c.ZoomOut(100);
  gHingeDistPercentage = 0.5f;
  c.Reset();
  EXPECT_FLOAT_EQ(gHingeCameraAngle, 10.5f);
  EXPECT_FLOAT_EQ(gHingeDistPercentage, 0.75f);
  EXPECT_FLOAT_EQ(c.GetDistanceGoal(), 3.6f);
  EXPECT_FLOAT_EQ(gCurrentDistance, 3.6f);
}

}  // namespace
