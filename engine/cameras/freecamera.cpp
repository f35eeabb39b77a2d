/*
 * Moves an eye and its target in steps of a fixed size per call, whatever time has passed. Move,
 * Up and Down shift both points together, the tilts swing the eye round the target, and zooming
 * slides the target along the line of sight and scales later moves. The base Update then turns the
 * changed view into matrices.
 */
#include "engine/cameras/freecamera.h"

#include "engine/cameras/hingecamera.h"
#include "foundation/math/hmangle.h"

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kTiltStep = 0.03f;     // radians a call
constexpr float kMaxPitch = 1.4708f;   // just short of straight up or down
constexpr int kMessageMs = 1000;

struct ZoomLevel {
  float distanceScale;
  float moveMultiplier;
};
constexpr ZoomLevel kZoomLevels[] = {
    {0.5f, 0.3f}, {1.0f / 1.5f, 0.7f}, {1.0f, 1.0f}, {2.0f, 1.5f}, {4.0f, 2.0f},
};
constexpr int kZoomLevelCount = static_cast<int>(sizeof(kZoomLevels) / sizeof(kZoomLevels[0]));

}  // namespace

FreeCamera::FreeCamera() : mLookDistance(gHingeCameraDistance) {
  SetUp(hmVector3(0.0f, 1.0f, 0.0f));
  Reset();
}

void FreeCamera::Reset() {
  mLookDistance = gHingeCameraDistance;
  mZoomLevel = 2;
  mMessageTimer = 0;
}

float FreeCamera::GetZoomMultiplier() const {
  if (mZoomLevel < 0 || mZoomLevel >= kZoomLevelCount) return 1.0f;
  return kZoomLevels[mZoomLevel].moveMultiplier;
}

void FreeCamera::ApplyZoom() {
  if (mZoomLevel >= 0 && mZoomLevel < kZoomLevelCount) {
    // Level 1 divides, so its distance is exactly the base distance / 1.5.
    mLookDistance = mZoomLevel == 1 ? gHingeCameraDistance / 1.5f
                                    : gHingeCameraDistance * kZoomLevels[mZoomLevel].distanceScale;
  }
  // The eye stays put. If it coincides with the target, look stays zero and so does the distance
  // between them.
  hmVector3 look;
  hmSub(mCurrentView.mTarget, mCurrentView.mPos, look);
  if (hmMagnitude(look) > 0.0f) hmNormalize(look, look);
  SetTarget(mCurrentView.mPos + look * mLookDistance);
  mMessageTimer = kMessageMs;
}

// At the last level the zoom is still applied, so the message timer restarts.
void FreeCamera::ZoomIn(int) {
  if (mZoomLevel > 0) --mZoomLevel;
  ApplyZoom();
}

void FreeCamera::ZoomOut(int) {
  if (mZoomLevel < kZoomLevelCount - 1) ++mZoomLevel;
  ApplyZoom();
}

void FreeCamera::Move(int, float x, float y) {
  hmVector3 look;
  hmSub(mCurrentView.mTarget, mCurrentView.mPos, look);
  hmVector3 f;
  hmNormalizeXZ(look, f);
  // A quarter turn less than the heading is the view's right: facing +z it is -x. A negative y
  // moves forward, and at the widest zoom a full stick gives 0.2 * 2 = 0.4 a call.
  const hmVector3 r = (hmAngle(f) - kPi / 2.0f).AsDir();
  const float m = GetZoomMultiplier();
  const hmVector3 step = (r * (0.2f * x) - f * (0.2f * y)) * m;
  const hmVector3 pos = mCurrentView.mPos + step;
  const hmVector3 target = mCurrentView.mTarget + step;
  SetPos(pos);
  SetTarget(target);
}

void FreeCamera::Tilt(float pitchStep, float headingStep) {
  const hmVector3& target = mCurrentView.mTarget;
  hmVector3 offset;
  hmSub(mCurrentView.mPos, target, offset);
  const float dist = hmMagnitude(offset);
  const float across = hmMagnitudeXZ(offset);
  // The limit stops the eye short of the vertical, where it would lose its heading: from 1.46 a
  // step of 0.03 ends at 1.4708, not 1.49.
  const float pitch = hmfClamp(hmATan(offset.y, across) + pitchStep, -kMaxPitch, kMaxPitch);
  const hmAngle heading = hmAngle(hmATan(offset.x, offset.z)) + headingStep;
  const float c = hmCos(pitch) * dist;
  SetPos(hmVector3(target.x + hmSin(heading) * c, target.y + hmSin(pitch) * dist,
                   target.z + hmCos(heading) * c));
}

void FreeCamera::TiltUp() { Tilt(kTiltStep, 0.0f); }
void FreeCamera::TiltDown() { Tilt(-kTiltStep, 0.0f); }
void FreeCamera::TiltLeft() { Tilt(0.0f, kTiltStep); }
void FreeCamera::TiltRight() { Tilt(0.0f, -kTiltStep); }

void FreeCamera::Up() {
  const float d = 0.1f * GetZoomMultiplier();
  SetPos(hmVector3(mCurrentView.mPos.x, mCurrentView.mPos.y + d, mCurrentView.mPos.z));
  SetTarget(hmVector3(mCurrentView.mTarget.x, mCurrentView.mTarget.y + d, mCurrentView.mTarget.z));
}

void FreeCamera::Down() {
  const float d = 0.1f * GetZoomMultiplier();
  SetPos(hmVector3(mCurrentView.mPos.x, mCurrentView.mPos.y - d, mCurrentView.mPos.z));
  SetTarget(hmVector3(mCurrentView.mTarget.x, mCurrentView.mTarget.y - d, mCurrentView.mTarget.z));
}

void FreeCamera::Update(int ms) {
  Camera::Update(ms);
  // The last step may overshoot below zero, so an expired timer is one that is not positive.
  if (mMessageTimer > 0) mMessageTimer -= ms;
}
