/*
 * Turns a plane's position and roll into the eye point, look-at point and up vectors of its
 * camera. SetPlanePos has to come first: SetChaseMode takes its starting point from the stored
 * position, and Update reads it again. Update copies that position or, during a chase, eases
 * toward it, then derives eye and target from the resulting followed point. SetRoll works with the
 * followed point that the last Update left behind.
 */
#include "minigames/flight/paperairplanecamera.h"

#include <cmath>

#include "engine/cameras/camerainput.h"
#include "engine/cameras/cameramanager.h"
#include "foundation/base/MemMgr.h"

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kMinTransitionSpeed = 0.0001f;  // per ms
constexpr float kMinEyeHeight = 0.25f;
constexpr float kMaxZoom = 3.5f;
constexpr float kZoomRate = 0.002f;  // per ms

// Into (-pi, pi].
float Signed(float a) { return a > kPi ? a - 2.0f * kPi : a; }

// A zero-length vector gives straight up, which avoids a division by zero.
hmVector3 Normalized(float x, float y, float z) {
  const float l = std::sqrt(x * x + y * y + z * z);
  return l > 0.0f ? hmVector3(x / l, y / l, z / l) : hmVector3(0.0f, 1.0f, 0.0f);
}

}  // namespace

PaperAirplaneCamera::PaperAirplaneCamera() {
  SetUp(hmVector3(0.0f, 1.0f, 0.0f));
  Reset();
}

Camera* PaperAirplaneCamera::Build() {
  return new ("PaperAirplaneCamera", static_cast<MemMgr::PoolType>(MemMgr::sDefaultPool), MemMgr::ALLOC_BOTTOM)
      PaperAirplaneCamera;
}

void PaperAirplaneCamera::Register() { CameraManager::RegisterCameraBuilder(CAMERA_PAPERAIRPLANE, &Build); }

void PaperAirplaneCamera::SetDir(const hmVector3* dir) {
  mDirection.Set(dir);
  mDirectionCopies[0] = mDirectionCopies[1] = mDirection;
}

void PaperAirplaneCamera::SetRoll(hmAngle roll) {
  // Both angles are made signed before blending, so that a small lean to the other side doesn't
  // swing the long way round: 6.18 counts as about -0.10 and moves a level camera by -0.005, not
  // by +0.31. The blend is per call, not per millisecond.
  const float stored = Signed(mRoll.GetValue());
  const float wanted = Signed(roll.GetValue());
  mRoll.Set(0.95f * stored + 0.05f * wanted);
  const float s = 0.25f * std::sin(mRoll.GetValue());
  hmVector3 pos, up;
  CameraCalcRenderingPosUp(mFollowedPoint, pos, up);
  SetRenderUp(Normalized(up.x, up.y, s));
  SetUp(Normalized(0.0f, 1.0f, s));
}

void PaperAirplaneCamera::SetChaseMode(bool on, int ms) {
  if (mChasing) {
    mChaseDuration += ms;
    return;
  }
  mChaseStart = mPlanePos;
  mChasing = on;
  mChaseDuration = ms;
  mChaseElapsed = 0;
}

void PaperAirplaneCamera::SetDesiredBackwardsOffset(float d, unsigned ms) {
  // Asking again for the same distance must not restart the motion, so callers may repeat the
  // request each frame.
  if (d == mDesiredBackwardsOffset) return;
  mDesiredBackwardsOffset = d;
  const float distance = std::fabs(d - mCurrentBackwardsOffset);
  const float t = ms > 0 ? static_cast<float>(ms) : 1.0f;
  // The speed starts at distance / ms and falls from there. Going from 1.4 to 2.4 with ms = 1000
  // starts at 0.001 per ms and has covered about three quarters of the way after 1000 ms.
  mBackwardsVelocity = distance / t;
  mBackwardsAcceleration = -0.5f * distance / (t * t);
}

void PaperAirplaneCamera::SoftTransition(float& value, const float& target, float& velocity, float& acceleration,
                                         const unsigned& dt) {
  if (value == target) return;
  const float step = static_cast<float>(dt);
  const bool up = target > value;
  value += (up ? velocity : -velocity) * step;
  velocity += acceleration * step;
  // The floor keeps a slowing value moving until it arrives; without it the speed could reach zero
  // or turn negative short of the target.
  if (velocity < kMinTransitionSpeed) velocity = kMinTransitionSpeed;
  if (up ? value >= target : value <= target) {
    value = target;
    velocity = acceleration = 0.0f;
  }
}

void PaperAirplaneCamera::UpdatePlaneChase(const hmVector3& plane, const hmVector3&, hmVector3& followed,
                                           unsigned dt) {
  mChaseElapsed += static_cast<int>(dt);
  // The square root makes the catch-up quick at first: 100 ms into a 400 ms chase, t is already
  // 0.5. The end point is the plane's current position, so the path bends with the plane.
  float t = mChaseDuration > 0 ? std::sqrt(static_cast<float>(mChaseElapsed) / static_cast<float>(mChaseDuration))
                               : 1.0f;
  if (t > 1.0f) {
    t = 1.0f;
    mChasing = false;
  }
  followed = hmVector3(mChaseStart.x + (plane.x - mChaseStart.x) * t, mChaseStart.y + (plane.y - mChaseStart.y) * t,
                       mChaseStart.z + (plane.z - mChaseStart.z) * t);
}

void PaperAirplaneCamera::Update(int ms) {
  const unsigned dt = ms > 0 ? static_cast<unsigned>(ms) : 0u;
  if (mChasing) {
    UpdatePlaneChase(mPlanePos, mPreviousFollowedPoint, mFollowedPoint, dt);
    // Flight runs toward negative x, so a smaller x means the point has overtaken the plane and
    // the chase is over.
    if (mFollowedPoint.x < mPlanePos.x) mChasing = false;
  } else {
    mFollowedPoint = mPlanePos;
  }
  SoftTransition(mCurrentBackwardsOffset, mDesiredBackwardsOffset, mBackwardsVelocity, mBackwardsAcceleration, dt);
  SoftTransition(mCurrentPositionOffset.x, mDesiredPositionOffset.x, mOffsetVelocity, mOffsetAcceleration, dt);
  SoftTransition(mCurrentPositionOffset.z, mDesiredPositionOffset.z, mOffsetVelocity, mOffsetAcceleration, dt);
  SoftTransition(mCurrentPositionOffset.y, mDesiredPositionOffset.y, mOffsetVelocity, mOffsetAcceleration, dt);
  const hmVector3 f = mFollowedPoint;
  mPreviousFollowedPoint = f;

  hmVector3 target(f.x + mCurrentTargetOffset.x, f.y + mCurrentTargetOffset.y, 0.0f);
  hmVector3 eye(0.0f, f.y + mCurrentPositionOffset.y, 0.0f);
  if (eye.y < kMinEyeHeight) eye.y = kMinEyeHeight;
  eye.x = f.x + mCurrentPositionOffset.x + mCurrentBackwardsOffset * std::sin(mDirection.GetValue());
  // Toward the centre line: the higher the eye, the less it follows the plane sideways.
  const float h = eye.y * 0.25f;
  // The eye takes b / a of the plane's z, and the target is pulled in half as much. At eye height
  // 0.25 the ratio is about 0.95, at height 4 it is 5.4 / 5.5 = 0.98, and at height 8 it reaches
  // 1. The height floor above keeps a positive, so the divisions hold.
  const float a = 2.0f * h + 3.5f;
  const float b = 2.1f * h + 3.3f;
  target.z = f.z - 0.5f * (f.z / a) * (a - b) + mCurrentTargetOffset.z;
  eye.z = f.z * (b / a) + mCurrentPositionOffset.z;
  SetTarget(target);
  SetPos(eye);
  Camera::Update(ms);
}

void PaperAirplaneCamera::Move(int ms, float yaw, float height) {
  mMoved = true;
  // Changes only the current offset; Update then eases it back toward the desired one.
  if (height != 0.0f) mCurrentPositionOffset.y += height / 100.0f;
  if (yaw != 0.0f) {
    float d = mDirection.GetValue() + 5.0f * yaw * static_cast<float>(ms) / 1000.0f;
    if (d > 2.0f * kPi) d -= 2.0f * kPi;
    if (d < -2.0f * kPi) d += 2.0f * kPi;
    mDirection.Set(d);
    mDirectionCopies[0] = mDirectionCopies[1] = mDirection;
  }
}

void PaperAirplaneCamera::ZoomIn(int ms) {
  // At 0.002 per ms the full range of 3.5 takes 1750 ms.
  mZoom += kZoomRate * static_cast<float>(ms);
  if (mZoom > kMaxZoom) {
    mZoom = kMaxZoom;
    mZoomingIn = false;
  }
}

void PaperAirplaneCamera::ZoomOut(int ms) {
  mZoom -= kZoomRate * static_cast<float>(ms);
  if (mZoom < 0.0f) {
    mZoom = 0.0f;
    mZoomingOut = false;
  }
}
