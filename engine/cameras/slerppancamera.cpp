/*
 * Moves a camera between two views by blending the position on a line and the look direction as an
 * angle. Initialize splits each view into a unit look and its length; Update picks start hold,
 * move or end hold from the elapsed time and rebuilds the target from the blended position,
 * heading, elevation and length. Time stops at the total, so further updates keep the end view.
 */
#include "engine/cameras/slerppancamera.h"

#include <cmath>

namespace {

constexpr float kPi = 3.14159265f;

// Negative input counts as 0, because rounding can push 1 - y * y just below zero for a vertical
// look.
float Root(float v) { return static_cast<float>(std::sqrt(static_cast<double>(v > 0.0f ? v : 0.0f))); }

// The horizontal part of a look direction as a unit 2D vector; a vertical look
// has no heading of its own and takes +z (its weight below is 0 anyway).
Vorn::Math::Vector2 Horizontal(const hmVector3& d) {
  Vorn::Math::Vector2 h{d.x, d.z};
  const float m = Root(h.x * h.x + h.y * h.y);
  if (m > 0.0f) {
    h.x /= m;
    h.y /= m;
  } else {
    h = {0.0f, 1.0f};
  }
  return h;
}

}  // namespace

SlerpPanCamera::SlerpPanCamera() {
  const hmVector3 zero(0.0f, 0.0f, 0.0f);
  mStartPos = mEndPos = mStartTarget = mEndTarget = zero;
  mStartLook = mEndLook = hmVector3(0.0f, 0.0f, 1.0f);
}

void SlerpPanCamera::Initialize(const hmVector3& startPos, const hmVector3& endPos,
                                const hmVector3& startTarget, const hmVector3& endTarget, int moveMs,
                                int startHoldMs, int endHoldMs) {
  mStartPos = startPos;
  mEndPos = endPos;
  mStartTarget = startTarget;
  mEndTarget = endTarget;
  hmSub(startTarget, startPos, mStartLook);
  mStartLookLength = hmMagnitude(mStartLook);
  // A target on top of its position has no direction; the look stays zero and its length of 0
  // keeps the target there.
  if (mStartLookLength > 0.0f) hmNormalize(mStartLook, mStartLook);
  hmSub(endTarget, endPos, mEndLook);
  mEndLookLength = hmMagnitude(mEndLook);
  if (mEndLookLength > 0.0f) hmNormalize(mEndLook, mEndLook);
  mElapsed = 0;
  mStartHold = startHoldMs;
  mEndHold = endHoldMs;
  mTotal = moveMs + startHoldMs + endHoldMs;
}

void SlerpPanCamera::Update(int ms) {
  Camera::Update(ms);
  mElapsed += ms;
  if (mElapsed > mTotal) mElapsed = mTotal;

  hmVector3 pos, target;
  if (mElapsed < mStartHold) {
    pos = mStartPos;
    target = mStartTarget;
  } else if (mElapsed > mTotal - mEndHold) {
    pos = mEndPos;
    target = mEndTarget;
  } else {
    const int move = mTotal - mStartHold - mEndHold;
    const float u = move > 0 ? static_cast<float>(mElapsed - mStartHold) / static_cast<float>(move) : 1.0f;
    // Starts and stops gently: u = 0.25 gives w of about 0.15, u = 0.5 gives 0.5 and u = 0.75
    // about 0.85.
    const float w = 0.5f * (1.0f + hmSin(kPi * u - kPi / 2.0f));
    Vorn::Math::Lerp(mStartPos, mEndPos, w, pos);

    Vorn::Math::Vector2 h;
    Vorn::Math::SLerp(Horizontal(mStartLook), Horizontal(mEndLook), w, h);
    // Elevation as a unit vector of sine and cosine. From level to 60 degrees up, w = 0.5 gives 30
    // degrees: q.x is 0.5 and the horizontal share about 0.87.
    const Vorn::Math::Vector2 p0{mStartLook.y, Root(1.0f - mStartLook.y * mStartLook.y)};
    const Vorn::Math::Vector2 p1{mEndLook.y, Root(1.0f - mEndLook.y * mEndLook.y)};
    Vorn::Math::Vector2 q;
    Vorn::Math::SLerp(p0, p1, w, q);
    const float horizontal = Root(1.0f - q.x * q.x);
    const float length = mStartLookLength * (1.0f - w) + mEndLookLength * w;
    target = hmVector3(pos.x + h.x * horizontal * length, pos.y + q.x * length,
                       pos.z + h.y * horizontal * length);
  }
  SetPos(pos);
  SetTarget(target);
}
