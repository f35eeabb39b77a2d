/*
 * Looks at the midpoint of two points from a set distance and height. UpdateInput places the view,
 * so it must run before Update.
 */
#include "engine/cameras/framecamera.h"

#include "engine/cameras/camerainput.h"
#include "foundation/math/hmangle.h"

float gFrameCameraDistance = 2.9f;
float gFrameCameraHeight = 1.1f;
float gFrameCameraAngle = -0.52f;
float gFrameCameraTargetHeight = 0.0f;

namespace {
constexpr float kPi = 3.14159265f;
}  // namespace

FrameCamera::FrameCamera() {
  mPointA = hmVector3(0.0f, 0.0f, 0.0f);
  mPointB = hmVector3(0.0f, 0.0f, 0.0f);
  SetUp(hmVector3(0.0f, 1.0f, 0.0f));
  hmVector3 target(0.0f, 0.0f, 0.0f);
  CameraCharacterInfo kid;
  if (CameraGetPlayerCharacter(0, &kid)) target = kid.position;
  SetTarget(target);
  // The 0.2 keeps the line of sight off the vertical, where up would give no basis.
  SetPos(hmVector3(target.x, target.y + 7.0f + mExtraHeight, target.z - 0.2f));
}

void FrameCamera::UpdateInput(int) {
  const hmVector3 mid((mPointA.x + mPointB.x) * 0.5f, (mPointA.y + mPointB.y) * 0.5f,
                      (mPointA.z + mPointB.z) * 0.5f);
  hmVector3 ab;
  hmSub(mPointB, mPointA, ab);
  // Half a turn puts the eye on A's side: with B along +z from A, the heading is 2.62 and u about
  // (0.50, 0, -0.87).
  const hmAngle g = hmAngle(ab) + (gFrameCameraAngle + kPi);
  const hmVector3 u = g.AsDir();
  SetTarget(hmVector3(mid.x, mid.y + gFrameCameraTargetHeight, mid.z));
  SetPos(hmVector3(mid.x + u.x * gFrameCameraDistance, mid.y + gFrameCameraHeight + mExtraHeight,
                   mid.z + u.z * gFrameCameraDistance));
}
