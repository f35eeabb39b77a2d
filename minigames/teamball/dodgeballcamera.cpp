/*
 * Moves the court camera a little on each Update. SetLargestDistances turns the spread of the kids
 * into a framing size, SetCameraToCourtAngle sets the tilt, and Update eases the target, distance
 * and position towards them before the base camera runs. The setters take effect at the next
 * Update.
 */
#include "minigames/teamball/dodgeballcamera.h"

#include <cmath>

#include "engine/render/engine.h"

DodgeballCamera::DodgeballCamera() { Reset(); }

void DodgeballCamera::Reset() {
  const Ren::Engine* engine = Ren::Engine::GetInstance();
  mAspect = engine != nullptr && engine->IsWideScreen() ? 16.0f / 9.0f : 4.0f / 3.0f;
  mInverseAspect = 1.0f / mAspect;
  mFramingSize = kDefaultFramingSize;
  mDistance = kStartDistance;
}

void DodgeballCamera::SetLargestDistances(float x, float zSpan) {
  if (x == 0.0f && zSpan == 0.0f) {
    mFramingSize = kDefaultFramingSize;
    return;
  }
  // The larger need wins: at 4:3, x = 5 and zSpan = 6 give 4.1 and 4.5, so 4.5.
  const float a = 0.82f * x;
  const float b = zSpan / mAspect;
  mFramingSize = a > b ? a : b;
}

void DodgeballCamera::SetCameraToCourtAngle(const hmVector3& v) {
  // The tilt in the camera's own upright plane: across (x) against up (y).
  mAngle.Set(std::atan2(-hmMagnitudeXZ(v), -v.y));
}

void DodgeballCamera::Update(int ms) {
  const float d = hmfClamp(mDesiredOffset.z, -1.0f, 1.0f) / 10.0f;
  const float t = hmfClamp(mRelativeTarget.z - mCenterTarget.z, -1.0f, 1.0f) / 10.0f;
  const float p = hmfClamp(mRelativePos.z - mCenterPos.z, -1.0f, 1.0f) / 10.0f;
  const float step = 0.005f * static_cast<float>(ms);
  hmVector3 target = mRelativeTarget;
  target.z += hmfClamp(d - t, -step, step);
  SetRelativeTarget(target);
  const float goal = hmfClamp(4.3f * mFramingSize + 12.0f, kNearest, kFarthest);
  const float limit = 0.01f * static_cast<float>(ms);
  // Covers a tenth of the gap, capped by time: framing 5 gives goal 33.5, so from 35 a 16 ms step
  // moves 0.15, just under the 0.16 cap.
  mDistance += hmfClamp((goal - mDistance) / 10.0f, -limit, limit);
  const float a = mAngle.GetValue();
  const hmVector3 pos(mDistance * std::sin(a), mDistance * std::cos(a),
                      mRelativePos.z + hmfClamp(d - p, -step, step));
  SetRelativePos(pos);
  Camera::Update(ms);
  mTotalRotation = CameraHeadingDegrees(GetPos(false), GetTarget(false));
}
