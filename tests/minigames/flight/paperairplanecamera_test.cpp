// The chase camera: the chase and its extension, the soft transition of the
// distance behind the plane, the lowest eye, the pull toward the centre line,
// the direction and the roll.
#include <gtest/gtest.h>

#include <cmath>

#include "minigames/flight/paperairplanecamera.h"

namespace {

constexpr float kPi = 3.1415927f;

PaperAirplaneCamera Following(const hmVector3& plane) {
  PaperAirplaneCamera cam;
  const hmVector3 dir(-1.0f, 0.0f, 0.0f);
  cam.SetDir(&dir);
  cam.SetPlanePos(&plane);
  // Starts the camera already settled on the plane, so the first update has no distance to catch
  // up and the tests see only the effect they set up.
  cam.mFollowedPoint = plane;
  return cam;
}

TEST(PaperAirplaneCameraTest, TheDirectionOfTheCourseIsThreeQuarterTurns) {
  PaperAirplaneCamera cam;
  const hmVector3 dir(-1.0f, 0.0f, 0.0f);
  cam.SetDir(&dir);
  // The angle is the one whose sine is the x direction and whose cosine is the z direction: sin(3
  // pi / 2) = -1 and the cosine is 0.
  EXPECT_NEAR(cam.mDirection.GetValue(), 3.0f * kPi / 2.0f, 1e-5f);
  EXPECT_EQ(cam.mDirectionCopies[0].GetValue(), cam.mDirection.GetValue());
}

TEST(PaperAirplaneCameraTest, ABoostDuringAChaseLengthensItAndTheFollowedPointClosesByTheSquareRoot) {
  PaperAirplaneCamera cam = Following(hmVector3(0, 1, 0));
  cam.SetChaseMode(true, 400);
  const hmVector3 ahead(-4, 1, 0);
  cam.SetPlanePos(&ahead);
  // The chase is still running, so its 600 ms are added to the 400 already set, and the starting
  // point stays where the first chase began.
  cam.SetChaseMode(true, 600);
  EXPECT_TRUE(cam.mChasing);
  EXPECT_EQ(cam.mChaseDuration, 1000) << "extended, not restarted";
  EXPECT_EQ(cam.mChaseStart.x, 0.0f);

  PaperAirplaneCamera half = Following(hmVector3(0, 1, 0));
  half.SetChaseMode(true, 400);
  hmVector3 followed;
  // 100 of 400 ms: sqrt(0.25) = 0.5 of the way.
  half.UpdatePlaneChase(hmVector3(-4, 1, 0), hmVector3(0, 1, 0), followed, 100);
  EXPECT_NEAR(followed.x, -2.0f, 1e-5f);
  EXPECT_TRUE(half.mChasing);
  // 401 ms in all is past the duration, so the chase ends with the followed point exactly on the
  // plane.
  half.UpdatePlaneChase(hmVector3(-4, 1, 0), hmVector3(0, 1, 0), followed, 301);
  EXPECT_FALSE(half.mChasing);
  EXPECT_NEAR(followed.x, -4.0f, 1e-5f);
}

TEST(PaperAirplaneCameraTest, TheEyeNeverGoesBelowAQuarterMetre) {
  PaperAirplaneCamera cam = Following(hmVector3(-3, 0, 0));
  // Current and desired values are set alike here and below, so no transition moves the camera.
  // The eye would be at a height of 0.06 and is raised to 0.25.
  cam.mCurrentPositionOffset = cam.mDesiredPositionOffset = hmVector3(0, 0.06f, 0);
  cam.mCurrentTargetOffset = cam.mDesiredTargetOffset = hmVector3(0, 0, 0);
  cam.mCurrentBackwardsOffset = cam.mDesiredBackwardsOffset = -1.5f;
  cam.Update(16);
  EXPECT_FLOAT_EQ(cam.GetPos(false).y, 0.25f);
  // sin(3 pi / 2) = -1: 1.5 behind the plane.
  EXPECT_NEAR(cam.GetPos(false).x, -1.5f, 1e-5f);
  EXPECT_FLOAT_EQ(cam.GetTarget(false).x, -3.0f);
}

TEST(PaperAirplaneCameraTest, EyeAndLookAtArePulledTowardTheCentreLine) {
  struct Case {
    float z, eyeZ, targetZ;
  } cases[] = {
      {0.0f, 0.0f, 0.0f},
      // h = 0.0625, a = 3.625, b = 3.43125: eye 3.43125 / 3.625, look-at 1 - 0.5 (0.19375 / 3.625).
      {1.0f, 0.946552f, 0.973276f},
  };
  for (const Case& c : cases) {
    PaperAirplaneCamera cam = Following(hmVector3(-3, 0, c.z));
    cam.mCurrentPositionOffset = cam.mDesiredPositionOffset = hmVector3(0, 0.06f, 0);
    cam.mCurrentTargetOffset = cam.mDesiredTargetOffset = hmVector3(0, 0, 0);
    cam.Update(16);
    EXPECT_FLOAT_EQ(cam.GetPos(false).y, 0.25f);
    EXPECT_NEAR(cam.GetPos(false).z, c.eyeZ, 1e-5f) << c.z;
    EXPECT_NEAR(cam.GetTarget(false).z, c.targetZ, 1e-5f) << c.z;
  }
}

TEST(PaperAirplaneCameraTest, TheDistanceBehindSlowsDownEvenlyAndArrivesAfterAboutTwiceItsTime) {
  struct Case {
    int frame, arrivalMs;
  } cases[] = {{16, 896}, {17, 884}};
  for (const Case& c : cases) {
    PaperAirplaneCamera cam = Following(hmVector3(-3, 1, 0));
    cam.mCurrentBackwardsOffset = cam.mDesiredBackwardsOffset = -1.5f;
    cam.SetDesiredBackwardsOffset(-0.6f, 500);
    // From -1.5 to -0.6 is 0.9, and 0.9 / 500 gives the starting speed. The braking of 0.0018 /
    // 1000 would end it after 1000 ms, having covered 0.0018 x 1000 / 2 = 0.9.
    EXPECT_NEAR(cam.mBackwardsVelocity, 0.0018f, 1e-8f);
    EXPECT_NEAR(cam.mBackwardsAcceleration, -0.0000018f, 1e-11f);
    // Taken as a new request, this would raise the speed to 0.9 / 100 = 0.009.
    cam.SetDesiredBackwardsOffset(-0.6f, 100);
    EXPECT_NEAR(cam.mBackwardsVelocity, 0.0018f, 1e-8f) << "the same target again changes nothing";
    int t = 0;
    // The exact comparison works because the offset is set to the target itself on arrival. The
    // limit of 5000 ms keeps a camera that never arrives from hanging the test.
    while (cam.mCurrentBackwardsOffset != -0.6f && t < 5000) {
      cam.Update(c.frame);
      t += c.frame;
    }
    EXPECT_EQ(t, c.arrivalMs) << c.frame << " ms frames";
    EXPECT_EQ(cam.mBackwardsVelocity, 0.0f);
  }
}

TEST(PaperAirplaneCameraTest, TheRollFollowsTheBankByAtwentiethAndLeansTheUp) {
  PaperAirplaneCamera cam;
  cam.SetRoll(kPi / 2.0f);
  EXPECT_NEAR(cam.mRoll.GetValue(), 0.0785398f, 1e-6f);
  // The up vector leans by a quarter of the sine of the roll and is then brought back to length 1.
  const float s = 0.25f * std::sin(0.0785398f);
  const float l = std::sqrt(1.0f + s * s);
  EXPECT_NEAR(cam.GetUp(false).y, 1.0f / l, 1e-6f);
  EXPECT_NEAR(cam.GetUp(false).z, s / l, 1e-6f);
  // A bank the other way: 3 pi / 2 counts as -pi / 2, so 0.095 - 0.0785.
  PaperAirplaneCamera back;
  back.mRoll = 0.1f;
  // Without the wrap the roll would grow to 0.095 + 0.2356 = 0.3306 instead of falling to about
  // 0.0165.
  back.SetRoll(3.0f * kPi / 2.0f);
  EXPECT_NEAR(back.mRoll.GetValue(), 0.95f * 0.1f - 0.05f * kPi / 2.0f, 1e-6f);
}

}  // namespace
