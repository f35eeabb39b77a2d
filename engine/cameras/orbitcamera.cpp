/*
 * Swings a camera round a fixed target so that it stands on the tracked point's side. UpdateInput
 * takes the heading from tracked point to target, moves it out of the forbidden arc, turns
 * mCurrentHeading towards it within the speed limit and backs the camera off along the result. The
 * globals are copied at construction, so later changes to them reach only cameras built
 * afterwards.
 */
#include "engine/cameras/orbitcamera.h"

float gOrbitCameraDistance = 20.0f;
float gOrbitCameraHeight = 3.8f;
float gOrbitCameraTargetX = 41.9f;
float gOrbitCameraTargetZ = -83.8f;
float gOrbitCameraRestrictLeft = 2.84f;

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kOrbitCameraTargetY = -5.2f;

// The smaller of the two arcs from a to b, and whether it runs downwards.
float SmallerArc(float a, float b, bool* decreasing) {
  const float up = AngleBetween(a, b, true).GetValue();
  const float down = AngleBetween(a, b, false).GetValue();
  *decreasing = down < up;
  return *decreasing ? down : up;
}

}  // namespace

OrbitCamera::OrbitCamera()
    : mTrackedPoint(0.0f, 0.0f, 0.0f),
      mCurrentHeading(kPi),
      mForbiddenCentre(0.0f),
      mDistance(gOrbitCameraDistance),
      mHeight(gOrbitCameraHeight),
      mTarget(gOrbitCameraTargetX, kOrbitCameraTargetY, gOrbitCameraTargetZ),
      mForbiddenHalfWidth(gOrbitCameraRestrictLeft) {
  // Gives the camera a view before its first frame; 1 ms turns the heading by 0.002 radians at
  // most.
  UpdateInput(1);
}

void OrbitCamera::UpdateInput(int ms) {
  hmVector3 d;
  hmSub(mTarget, mTrackedPoint, d);
  d.y = 0.0f;
  hmAngle desired;
  if (!(hmfAbs(d.x) < 0.001f && hmfAbs(d.y) < 0.001f && hmfAbs(d.z) < 0.001f)) desired = hmAngle(d);

  if (mForbiddenArc) {
    bool decreasing = false;
    // A wanted heading inside the arc goes to its nearer edge. A half-width of 2.84 leaves about
    // 0.60 radians free, less than half a turn, so the shorter way between two free headings stays
    // out of the arc.
    if (SmallerArc(mForbiddenCentre, desired, &decreasing) <= mForbiddenHalfWidth) {
      desired = decreasing ? mForbiddenCentre - mForbiddenHalfWidth : mForbiddenCentre + mForbiddenHalfWidth;
    }
  }

  bool decreasing = false;
  float swept = SmallerArc(mCurrentHeading, desired, &decreasing);
  const float limit = mSpeedLimit * static_cast<float>(ms) / 1000.0f;
  if (swept > limit) swept = limit;
  mCurrentHeading += decreasing ? -swept : swept;

  const hmVector3 dir = mCurrentHeading.AsDir();
  SetTarget(mTarget);
  // mHeight is a world height, not an offset: 3.8 is 9 above the target at -5.2.
  SetPos(hmVector3(mTarget.x - dir.x * mDistance, mHeight, mTarget.z - dir.z * mDistance));
  mHeading = mCurrentHeading.GetValue() * (180.0f / kPi);
}
