/*
 * Trails a character with a hinge point kept behind its chest and the camera farther out on the
 * same line. Update eases rotation and distance by one step and leaves the turn as the difference
 * between mCurrentRotation and mPreviousRotation. UpdateInput swings the hinge by that difference,
 * rebuilds position and target from it and pulls the camera in where a ray is blocked. Distance,
 * pitch and damping live in globals, so constructing or resetting one camera changes them for the
 * others too.
 */
#include "engine/cameras/hingecamera.h"

#include "engine/cameras/camerainput.h"
#include "foundation/math/hmangle.h"
#include "foundation/system/halxmath.h"

float gHingeCameraDistance = 3.6f;
float gHingeCameraDistanceFar = 3.8f;
float gHingeCameraAngle = 10.5f;
float gHingeDistPercentage = 0.75f;
float gCameraDampening = 0.1f;
float gDampeningCap = 6.0f;
float gCurrentDistance = 3.6f;
bool gUpdateDesiredRotation = false;

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kDegToRad = kPi / 180.0f;
// Between these two arcs of facing against the camera's back the distance goal
// keeps its value, so a kid walking across the view never makes it flicker.
constexpr float kTowardsCameraArc = 1.4708f;
// The band reaches 0.1 radians to either side of a right angle, pi / 2 = 1.5708.
constexpr float kAwayFromCameraArc = 1.6708f;

}  // namespace

HingeCamera::HingeCamera() {
  mHingePoint = hmVector3(0.0f, 0.0f, 0.0f);
  SetUp(hmVector3(0.0f, 1.0f, 0.0f));
  gCameraDampening = 0.1f;
  gDampeningCap = 6.0f;
  Reset();
  // Makes the first UpdateInput jump to its view instead of easing in from whatever the
  // constructor left.
  mHasRun = false;
}

// mHeadingRest is the view heading of the last UpdateInput less the rotation at that moment, so
// the sum is that heading plus any change of mCurrentRotation since.
float HingeCamera::GetTotalCameraRotation() const { return mHeadingRest + mCurrentRotation; }

void HingeCamera::Reset() {
  gHingeDistPercentage = 0.75f;
  gHingeCameraDistance = 3.6f;
  gHingeCameraAngle = 10.5f;
  CameraCharacterInfo kid;
  if (CameraGetPlayerCharacter(0, &kid)) {
    const hmVector3 facing = hmAngle(kid.facing).AsDir();
    // The hinge goes behind the kid's back, which is the side the next UpdateInput puts the camera
    // on. Without a kid it stays where it was.
    hmSub(kid.position, facing, mHingePoint);
  }
  mDistanceGoal = gHingeCameraDistance;
  gCurrentDistance = gHingeCameraDistance;
}

void HingeCamera::Reorient() {
  gUpdateDesiredRotation = true;
  CameraCharacterInfo kid;
  // The flag set above lets this call through. Without a kid it stays set until another call of
  // SetDesiredRotationAboutTarget uses it up.
  if (CameraGetPlayerCharacter(0, &kid)) SetDesiredRotationAboutTarget(kid.facing * 180.0f / kPi);
  const hmVector3& target = mCurrentView.mTarget;
  mCurrentRotation = 360.0f * ratan(target.x - mHingePoint.x, target.z - mHingePoint.z);
  // Equal values leave no swing, so the hinge is not turned by this jump in the rotation.
  mPreviousRotation = mCurrentRotation;
}

void HingeCamera::SetDesiredRotationAboutTarget(float degrees) {
  if (!gUpdateDesiredRotation) return;
  mDesiredRotation = degrees;
  gUpdateDesiredRotation = false;
}

void HingeCamera::ZoomIn(int ms) {
  // The frame time enters squared: a long press zooms faster than a short one.
  mDistanceGoal -= 0.002f * static_cast<float>(ms) * static_cast<float>(ms);
  if (mDistanceGoal < 1.1f) mDistanceGoal = 1.1f;
}

void HingeCamera::ZoomOut(int ms) {
  mDistanceGoal += 0.002f * static_cast<float>(ms) * static_cast<float>(ms);
  if (mDistanceGoal > 50.0f) mDistanceGoal = 50.0f;
}

void HingeCamera::Move(int ms, float x, float y) {
  const float s = static_cast<float>(ms) / 1000.0f;
  if (y != 0.0f) gHingeCameraAngle = hmfClamp(gHingeCameraAngle + 50.0f * y * s, 2.0f, 80.0f);
  if (x != 0.0f) {
    // Collected here and used up by the next UpdateInput; full deflection for 20 ms adds 1 degree.
    mHeadingOffset += 50.0f * x * s;
    if (mHeadingOffset > 360.0f) mHeadingOffset -= 360.0f;
    if (mHeadingOffset < -360.0f) mHeadingOffset += 360.0f;
  }
}

void HingeCamera::UpdateInput(int ms) {
  CameraCharacterInfo kid;
  // The world keeps player 0's kid while this camera is in use; without one
  // the camera simply stays where it is.
  if (!CameraGetPlayerCharacter(0, &kid)) return;
  hmVector3 target = kid.position;
  target.y += HINGECAMERA_CHARACTER_CHEST_OFFSET;
  const hmVector3 oldTarget = mCurrentView.mTarget;
  const hmVector3 oldPos = mCurrentView.mPos;

  // Swing the hinge about the chest by the rotation made since the last frame,
  // less what the player turned by hand.
  const float swing = ((mCurrentRotation - mPreviousRotation) - mHeadingOffset) * kDegToRad;
  // Cleared once used, or the same hand turn would be applied again next frame.
  mHeadingOffset = 0.0f;
  const float c = hmCos(swing);
  const float s = hmSin(swing);
  const float dx = mHingePoint.x - target.x;
  const float dz = mHingePoint.z - target.z;
  mHingePoint.x = target.x + c * dx + s * dz;
  mHingePoint.z = target.z - s * dx + c * dz;

  hmVector3 toTarget;
  hmSub(target, mHingePoint, toTarget);
  hmVector3 n;
  hmNormalizeXZ(toTarget, n);

  const float pitch = gHingeCameraAngle * kDegToRad;
  const float dist = gCurrentDistance;
  // At distance 3.6 and pitch 10.5 the camera stands about 3.54 out and 0.66 above the chest, with
  // the hinge about 2.65 out.
  const float h = dist * hmCos(pitch);
  const float hinge = h * gHingeDistPercentage;
  mHingePoint = hmVector3(target.x - n.x * hinge, target.y - n.y * hinge, target.z - n.z * hinge);
  hmVector3 pos(target.x - n.x * h, target.y + dist * hmSin(pitch), target.z - n.z * h);

  float fraction = 1.0f;
  if (CameraCastRay(target, pos, kHingeCameraCollisionFilter, &fraction)) {
    hmVector3 ray;
    hmSub(pos, target, ray);
    pos = hmVector3(target.x + ray.x * fraction, target.y + ray.y * fraction, target.z + ray.z * fraction);
  }

  if (!mTransitionRunning && mHasRun) {
    // A 16 ms frame covers 16 % of the remaining way; from 100 ms on k is 1 and the view arrives
    // at once.
    const float k = hmfClamp(10.0f * static_cast<float>(ms) / 1000.0f, 0.0f, 1.0f);
    Vorn::Math::Lerp(oldPos, pos, k, pos);
    Vorn::Math::Lerp(oldTarget, target, k, target);
  }

  SetTarget(target);
  SetPos(pos);
  mHasRun = true;
  mHeadingRest = 360.0f * ratan(target.x - pos.x, target.z - pos.z) - mCurrentRotation;
}

void HingeCamera::Update(int ms) {
  // A full turn is added or taken so that the ease goes the short way: wanted 350 and current 10
  // become 350 and 370, a turn of -20 instead of 340.
  if (mDesiredRotation - mCurrentRotation > 180.0f) mCurrentRotation += 360.0f;
  if (mCurrentRotation - mDesiredRotation > 180.0f) mCurrentRotation -= 360.0f;
  // Both values shift together, which keeps the angles small and their difference unchanged.
  if (mDesiredRotation > 360.0f) {
    mDesiredRotation -= 360.0f;
    mCurrentRotation -= 360.0f;
  }
  if (mDesiredRotation < -360.0f) {
    mDesiredRotation += 360.0f;
    mCurrentRotation += 360.0f;
  }
  // The step is per call and does not depend on ms: with the default values 30 degrees left give
  // 3, while 90 give 9 and are cut to 6.
  const float step = hmfClamp(gCameraDampening * (mDesiredRotation - mCurrentRotation), -gDampeningCap,
                              gDampeningCap);
  // Taken after the full-turn shifts, so UpdateInput sees just the eased step and not a jump of
  // 360.
  mPreviousRotation = mCurrentRotation;
  mCurrentRotation += step;

  CameraCharacterInfo kid;
  if (CameraGetPlayerCharacter(0, &kid)) {
    const hmAngle facing(kid.facing);
    const hmAngle back(mLogicalBasis.mBack);
    float arc = (facing - back).GetValue();
    if (arc > kPi) arc = kHmTwoPi - arc;
    if (arc < kTowardsCameraArc) {
      mDistanceGoal = gHingeCameraDistanceFar;
    } else if (arc > kAwayFromCameraArc) {
      mDistanceGoal = gHingeCameraDistance;
    }
  }

  // A 20 ms frame may change the distance by 0.1; the comparisons below stop it on the goal
  // instead of letting it swing past.
  const float maxStep = 0.005f * static_cast<float>(ms);
  if (gCurrentDistance < mDistanceGoal) {
    gCurrentDistance = gCurrentDistance + maxStep < mDistanceGoal ? gCurrentDistance + maxStep : mDistanceGoal;
  } else if (gCurrentDistance > mDistanceGoal) {
    gCurrentDistance = gCurrentDistance - maxStep > mDistanceGoal ? gCurrentDistance - maxStep : mDistanceGoal;
  }

  Camera::Update(ms);
}
