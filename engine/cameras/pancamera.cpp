/*
 * Flies a camera along two straight lines, one for the position and one for the target. Initialize
 * sets the ends and speeds, Update interpolates by elapsed time up to nine tenths of the way, and
 * UpdateEasing then advances from the current view in shrinking steps until the phase is idle.
 * Calling Initialize again restarts the flight from its new start.
 */
#include "engine/cameras/pancamera.h"

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kEaseStart = 0.9f;  // fraction of the way flown at constant speed
constexpr float kMinStep = 0.001f;  // metres a frame while easing, so the ease always arrives

hmVector3 UnitOrZero(const hmVector3& from, const hmVector3& to) {
  hmVector3 d;
  hmSub(to, from, d);
  // A line of no length gives a zero direction, so the minimum step in UpdateEasing cannot move an
  // end that should stand still.
  if (hmMagnitude(d) > 0.0f) hmNormalize(d, d);
  return d;
}

}  // namespace

PanCamera::PanCamera() {
  const hmVector3 zero(0.0f, 0.0f, 0.0f);
  mStartPos = mStartTarget = mEndPos = mEndTarget = zero;
}

void PanCamera::Initialize(const hmVector3& startPos, const hmVector3& endPos, const hmVector3& startTarget,
                           const hmVector3& endTarget, int ms) {
  mStartPos = startPos;
  mEndPos = endPos;
  mStartTarget = startTarget;
  mEndTarget = endTarget;
  mDuration = ms;
  mElapsed = 0;
  const float seconds = static_cast<float>(ms) / 1000.0f;
  // No flight time means a jump to the end view, which also keeps a zero duration out of the
  // divisions here and in Update.
  if (seconds <= 0.0f) {
    SetPos(endPos);
    SetTarget(endTarget);
    mPhase = PHASE_IDLE;
    mPosSpeed = 0.0f;
    mTargetSpeed = 0.0f;
    return;
  }
  SetPos(startPos);
  SetTarget(startTarget);
  mPosSpeed = hmDistance(endPos, startPos) / seconds;
  mTargetSpeed = hmDistance(endTarget, startTarget) / seconds;
  mPhase = PHASE_LINEAR;
}

void PanCamera::Update(int ms) {
  Camera::Update(ms);
  if (mPhase == PHASE_LINEAR) {
    mElapsed += ms;
    const float t = static_cast<float>(mElapsed) / static_cast<float>(mDuration);
    hmVector3 p, q;
    Vorn::Math::Lerp(mStartPos, mEndPos, t, p);
    Vorn::Math::Lerp(mStartTarget, mEndTarget, t, q);
    SetPos(p);
    SetTarget(q);
    // The easing starts with the next Update, from the view just set.
    if (t >= kEaseStart) {
      mPhase = PHASE_EASING;
      mElapsed = 0;
    }
  } else if (mPhase == PHASE_EASING) {
    UpdateEasing(ms);
  }
  mHeading = CameraHeadingDegrees(mCurrentView.mPos, mCurrentView.mTarget);
}

void PanCamera::UpdateEasing(int ms) {
  const float s = static_cast<float>(ms) / 1000.0f;
  const hmVector3 pd = UnitOrZero(mStartPos, mEndPos);
  const hmVector3 td = UnitOrZero(mStartTarget, mEndTarget);
  hmVector3 p = mCurrentView.mPos;
  hmVector3 q = mCurrentView.mTarget;
  const float posLength = hmDistance(mEndPos, mStartPos);
  const float targetLength = hmDistance(mEndTarget, mStartTarget);

  // How far through the last tenth we are, measured on whichever line moves.
  float frac = 1.0f;
  if (0.1f * posLength > 0.0f) {
    const hmVector3 easeStart = mStartPos + pd * (kEaseStart * posLength);
    frac = hmDistance(easeStart, p) / (0.1f * posLength);
  } else if (0.1f * targetLength > 0.0f) {
    const hmVector3 easeStart = mStartTarget + td * (kEaseStart * targetLength);
    frac = hmDistance(easeStart, q) / (0.1f * targetLength);
  }
  // If neither line has any length, frac is still 1 and the flight ends here at once.
  if (frac >= 1.0f) {
    mPhase = PHASE_IDLE;
    mElapsed = 0;
    return;
  }
  // The speed factor falls from 1 to 0 along a quarter sine. On a 10 m line flown in 5 s, the
  // point 9.5 m along has frac 0.5 and e about 0.71, so a 16 ms frame moves about 0.023 m instead
  // of 0.032.
  const float e = hmSin((1.0f - frac) * (kPi / 2.0f));
  const float posStep = hmfMax(e * mPosSpeed * s, kMinStep);
  const float targetStep = hmfMax(e * mTargetSpeed * s, kMinStep);
  p += pd * posStep;
  q += td * targetStep;
  SetPos(p);
  SetTarget(q);
}
