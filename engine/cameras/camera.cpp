/*
 * Keeps a logical view and its curved-world rendering twin in step and turns both into view
 * matrices. The setters write mCurrentView, bending points through CameraCalcRenderingPosUp.
 * Update then steps the shake, chooses the current view or a blend towards it from the
 * transition's start view, and passes the choice to UpdateViewMatrices. A subclass that places its
 * view must therefore do so before calling the base Update if the matrices are to show it in the
 * same frame.
 */
#include "engine/cameras/camera.h"

#include <cstdlib>

#include "engine/cameras/camerainput.h"
#include "foundation/math/hmangle.h"
#include "foundation/system/memfill.h"
#include "graphics/runtime/transform.h"

namespace {

constexpr float kPi = 3.14159265f;

// A zero vector stays zero: a view whose up runs along its line of sight has no
// basis, and zeros keep its matrix finite where a plain normalise gives NaNs.
void NormalizeOrZero(hmVector3& v) {
  if (v.x * v.x + v.y * v.y + v.z * v.z > 0.0f) Vorn::Math::Normalize(v, v);
}

}  // namespace

float CameraHeadingDegrees(const hmVector3& from, const hmVector3& to) {
  hmVector3 d;
  hmSub(to, from, d);
  return hmAngle(d).GetValue() * (180.0f / kPi);
}

void CameraMatrixInverse(const hmMatrix4& m, hmMatrix4& out) {
  static_assert(sizeof(VornGL::Transform) == sizeof(hmMatrix4));
  VornGL::Transform in, inv;
  MEM_copy(&in, &m, sizeof in);
  inv.BuildIdentity();  // kept for a singular matrix
  VornGL::Transform::Invert(in, inv);
  MEM_copy(&out, &inv, sizeof out);
}

Camera::Camera() {
  mCurrentView.mPos = hmVector3(0.0f, 14.0f, 0.0f);
  mCurrentView.mTarget = hmVector3(0.0f, 0.0f, 0.0f);
  mCurrentView.mUp = hmVector3(0.0f, 1.0f, 0.0f);
  // The flat and the curved world agree on the vertical line through the
  // origin, so the rendering view starts as the logical one.
  mCurrentView.mRenderPos = mCurrentView.mPos;
  mCurrentView.mRenderTarget = mCurrentView.mTarget;
  mCurrentView.mRenderUp = mCurrentView.mUp;
  mBlendedView = mCurrentView;
  mTransitionStartView = mCurrentView;
  const CameraBasis identity{hmVector3(1.0f, 0.0f, 0.0f), hmVector3(0.0f, 1.0f, 0.0f),
                             hmVector3(0.0f, 0.0f, 1.0f)};
  mLogicalBasis = identity;
  mRenderBasis = identity;
  hmSetIdentity(mRenderViewMatrix);
  hmSetIdentity(mRenderViewMatrixTranspose);
  hmSetIdentity(mRenderViewMatrixInverse);
  hmSetIdentity(mLogicalViewMatrix);
}

const CameraViewInfo& Camera::GetCameraViewInfo(bool blended) const {
  return blended && mTransitionRunning ? mBlendedView : mCurrentView;
}

// The single getters read mBlendedView without asking whether a transition runs. Update copies the
// current view there when none does, so after a setter the blended answer lags until the next
// Update.
const hmVector3& Camera::GetPos(bool blended) const {
  return blended ? mBlendedView.mPos : mCurrentView.mPos;
}
const hmVector3& Camera::GetTarget(bool blended) const {
  return blended ? mBlendedView.mTarget : mCurrentView.mTarget;
}
const hmVector3& Camera::GetUp(bool blended) const {
  return blended ? mBlendedView.mUp : mCurrentView.mUp;
}
const hmVector3& Camera::GetRenderPos(bool blended) const {
  return blended ? mBlendedView.mRenderPos : mCurrentView.mRenderPos;
}
const hmVector3& Camera::GetRenderTarget(bool blended) const {
  return blended ? mBlendedView.mRenderTarget : mCurrentView.mRenderTarget;
}

// The up bent at the eye is dropped, as the rendering up belongs to the target and is set by
// SetTarget.
void Camera::SetPos(const hmVector3& pos) {
  mCurrentView.mPos = pos;
  hmVector3 unusedUp;
  CameraCalcRenderingPosUp(pos, mCurrentView.mRenderPos, unusedUp);
}

void Camera::SetTarget(const hmVector3& target) {
  mCurrentView.mTarget = target;
  if (mRenderUpOverride) {
    hmVector3 unusedUp;
    CameraCalcRenderingPosUp(target, mCurrentView.mRenderTarget, unusedUp);
    mRenderUpOverride = false;
    return;
  }
  CameraCalcRenderingPosUp(target, mCurrentView.mRenderTarget, mCurrentView.mRenderUp);
}

void Camera::SetUp(const hmVector3& up) { mCurrentView.mUp = up; }

void Camera::SetRenderUp(const hmVector3& up) {
  mCurrentView.mRenderUp = up;
  mRenderUpOverride = true;
}

// Only the start is stored. The end is mCurrentView, read afresh at each Update, so the camera may
// keep moving while the blend closes in on it.
void Camera::StartCameraSysTransition(const CameraViewInfo& start, int ms, bool curved) {
  mTransitionStartView = start;
  if (curved) {
    hmVector3 unusedUp;
    CameraCalcRenderingPosUp(start.mPos, mTransitionStartView.mRenderPos, unusedUp);
    CameraCalcRenderingPosUp(start.mTarget, mTransitionStartView.mRenderTarget,
                             mTransitionStartView.mRenderUp);
  }
  mTransitionElapsed = 0.0f;
  mTransitionDuration = static_cast<float>(ms);
  mTransitionRunning = true;
}

void Camera::Shake(int ms, float magnitude) {
  mShakeTimeLeft = ms;
  mShakeDuration = ms;
  mShakeMagnitude = magnitude;
  mShakeInitialMagnitude = magnitude;
  mShakeRunning = true;
}

void Camera::Update(int ms) {
  // Stepped before the matrices are built, since SetViewMatrix reads the magnitude. It fades
  // linearly: 100 ms into a 400 ms shake t is 0.25 and three quarters of the strength remain.
  if (mShakeRunning) {
    mShakeTimeLeft -= ms;
    float t = mShakeDuration > 0
                  ? static_cast<float>(mShakeDuration - mShakeTimeLeft) / static_cast<float>(mShakeDuration)
                  : 1.0f;
    if (t < 0.0f) t = 0.0f;
    mShakeMagnitude = mShakeInitialMagnitude * (1.0f - t);
    if (mShakeTimeLeft <= 0) mShakeRunning = false;
  }

  if (!mTransitionRunning) {
    mBlendedView = mCurrentView;
    UpdateViewMatrices(mCurrentView);
    return;
  }

  mTransitionElapsed += static_cast<float>(ms);
  // A zero-length transition is over at its first update, even one of 0 ms.
  if (mTransitionElapsed > mTransitionDuration || mTransitionDuration <= 0.0f) {
    // Cleared before the callback, so a transition that the callback starts stays running.
    mTransitionRunning = false;
    // At t = 1 the blend is the current view; take it exactly.
    mBlendedView = mCurrentView;
    UpdateViewMatrices(mCurrentView);
    // Last, so a callback that replaces this camera finds nothing left to do.
    if (mTransitionDoneCallback != nullptr) mTransitionDoneCallback(mTransitionDoneArg);
    return;
  }
  BlendTransition(mTransitionElapsed / mTransitionDuration);
  UpdateViewMatrices(mBlendedView);
}

// Swings the eye round the moving target instead of sliding it along a straight line. Of the plain
// lerps the target, the up and the eye's height survive; the eye's x and z come from a blended
// heading and distance, and the rendering half is bent anew from the result.
void Camera::BlendTransition(float t) {
  const CameraViewInfo& a = mTransitionStartView;
  const CameraViewInfo& b = mCurrentView;
  CameraViewInfo& out = mBlendedView;
  Vorn::Math::Lerp(a.mPos, b.mPos, t, out.mPos);
  Vorn::Math::Lerp(a.mTarget, b.mTarget, t, out.mTarget);
  Vorn::Math::Lerp(a.mUp, b.mUp, t, out.mUp);
  Vorn::Math::Lerp(a.mRenderPos, b.mRenderPos, t, out.mRenderPos);
  Vorn::Math::Lerp(a.mRenderTarget, b.mRenderTarget, t, out.mRenderTarget);
  Vorn::Math::Lerp(a.mRenderUp, b.mRenderUp, t, out.mRenderUp);

  // Turn the heading the short way round, keeping the lerped height difference.
  hmVector3 d;
  hmSub(b.mTarget, b.mPos, d);
  const hmAngle a1(d);
  hmSub(a.mTarget, a.mPos, d);
  const hmAngle a0(d);
  hmAngle h;
  // A start at 350 degrees and an end at 10 differ by 20 after wrapping, so the heading rises and
  // is at 0 half way rather than at 180.
  if ((a1 - a0).GetValue() < kPi) {
    h = a0.GetValue() + t * AngleBetween(a0, a1, true).GetValue();
  } else {
    h = a0.GetValue() - t * AngleBetween(a0, a1, false).GetValue();
  }
  // With both eyes 5 from a shared target on opposite sides, this holds 5 throughout, where the
  // lerped positions would pass through the target's x and z.
  const float d0 = hmDistanceXZ(a.mPos, a.mTarget);
  const float d1 = hmDistanceXZ(b.mPos, b.mTarget);
  const float dist = d0 + t * (d1 - d0);
  const hmVector3 offset(hmSin(h) * dist, out.mTarget.y - out.mPos.y, hmCos(h) * dist);
  hmSub(out.mTarget, offset, out.mPos);

  hmVector3 unusedUp;
  CameraCalcRenderingPosUp(out.mPos, out.mRenderPos, unusedUp);
  CameraCalcRenderingPosUp(out.mTarget, out.mRenderTarget, out.mRenderUp);
}

// Each SetViewMatrix call draws its own random offsets, so during a shake the scene and sky
// matrices are displaced separately.
void Camera::UpdateViewMatrices(const CameraViewInfo& view) {
  SetBase(view.mRenderTarget, view.mRenderPos, view.mRenderUp, mRenderBasis);
  SetViewMatrix(view.mRenderPos, mRenderBasis, mRenderViewMatrix);
  Vorn::Math::Transpose(mRenderViewMatrix, mRenderViewMatrixTranspose);
  CameraMatrixInverse(mRenderViewMatrix, mRenderViewMatrixInverse);
  SetBase(view.mTarget, view.mPos, view.mUp, mLogicalBasis);
  SetViewMatrix(view.mPos, mLogicalBasis, mLogicalViewMatrix);
}

// The second cross product makes up square to the line of sight, so the given up need only not be
// parallel to it. Looking along -z with up +y gives right +x, up +y and back +z.
void Camera::SetBase(const hmVector3& target, const hmVector3& pos, const hmVector3& up,
                     CameraBasis& out) {
  hmVector3 forward;
  hmSub(target, pos, forward);
  Vorn::Math::Cross(forward, up, out.mRight);
  Vorn::Math::Cross(out.mRight, forward, out.mUp);
  out.mBack = hmVector3(-forward.x, -forward.y, -forward.z);
  NormalizeOrZero(out.mRight);
  NormalizeOrZero(out.mUp);
  NormalizeOrZero(out.mBack);
}

void Camera::SetViewMatrix(const hmVector3& eye, const CameraBasis& basis, hmMatrix4& out) const {
  // The shake moves this copy, so the stored view stays steady and the offsets never accumulate.
  hmVector3 e = eye;
  if (mShakeRunning) {
    // rand() % n / 1000 lies in [0, magnitude]: the shake only ever adds.
    const int n = static_cast<int>(1000.0f * mShakeMagnitude + 1.0f);
    if (n > 0) {
      e.x += static_cast<float>(std::rand() % n) / 1000.0f;
      e.y += static_cast<float>(std::rand() % n) / 1000.0f;
      e.z += static_cast<float>(std::rand() % n) / 1000.0f;
    }
  }
  const hmVector3& r = basis.mRight;
  const hmVector3& u = basis.mUp;
  const hmVector3& b = basis.mBack;
  out.Set(r.x, u.x, b.x, 0.0f,
          r.y, u.y, b.y, 0.0f,
          r.z, u.z, b.z, 0.0f,
          -hmDot(e, r), -hmDot(e, u), -hmDot(e, b), 1.0f);
}
