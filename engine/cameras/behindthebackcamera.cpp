/*
 * Places a camera behind mStartPos and aims it ahead of that point along the heading. Setters
 * store goals with a starting speed, and Update eases the current values toward them before
 * deriving target and position. Zooming, Move and SetDir change current values directly. Times are
 * in milliseconds and angles in radians.
 */
#include "engine/cameras/behindthebackcamera.h"

#include "foundation/math/hmangle.h"

namespace {

constexpr float kMinSoftSpeed = 0.0001f;  // per ms: a transition never stalls short of its goal

// Speed and deceleration that cover d in n ms, slowing linearly. A time of 0
// is taken as 1 ms, so the change lands at once instead of dividing by zero.
void StartSoft(float d, unsigned n, float& speed, float& deceleration) {
  // For d = 2 and n = 100 the speed is 0.02 per ms and the deceleration -0.0001; a first step of
  // 16 ms then moves 0.32 and leaves a speed of 0.0184.
  const float t = static_cast<float>(n == 0 ? 1u : n);
  speed = d / t;
  deceleration = -0.5f * d / (t * t);
}

}  // namespace

BehindTheBackCamera::BehindTheBackCamera() {
  mPositionOffset = hmVector3(0.0f, 0.55f, 0.0f);
  mDesiredPositionOffset = mPositionOffset;
  mTargetOffset = hmVector3(0.0f, 0.55f, 0.0f);
  mDesiredTargetOffset = mTargetOffset;
  mStartPos = hmVector3(0.0f, 0.0f, 0.0f);
}

// Speed is a magnitude and the branch supplies the direction. Passing the goal snaps to it and
// zeroes the speed, which Update reads as the end of a rotation.
void BehindTheBackCamera::SoftTransition(float& value, float goal, float& speed, float& deceleration,
                                         int ms) {
  const float t = static_cast<float>(ms);
  if (value < goal) {
    value += speed * t;
    speed = hmfMax(speed + deceleration * t, kMinSoftSpeed);
    if (value > goal) {
      value = goal;
      speed = deceleration = 0.0f;
    }
  } else if (value > goal) {
    value -= speed * t;
    speed = hmfMax(speed + deceleration * t, kMinSoftSpeed);
    if (value < goal) {
      value = goal;
      speed = deceleration = 0.0f;
    }
  }
}

void BehindTheBackCamera::SetBackwardsOffset(float offset) {
  mBackwardsOffset = offset;
  // With value and goal equal, Update has nothing to ease and the change shows at once.
  mDesiredBackwardsOffset = offset;
}

void BehindTheBackCamera::SetDesiredPositionOffset(const hmVector3* v, unsigned n) {
  // Repeating the same goal must not restart the speed, so callers may set it every frame.
  if (!(*v != mDesiredPositionOffset)) return;
  mDesiredPositionOffset = *v;
  StartSoft(hmDistance(mDesiredPositionOffset, mPositionOffset), n, mPositionOffsetSpeed,
            mPositionOffsetDeceleration);
}

void BehindTheBackCamera::SetDesiredTargetOffset(const hmVector3* v, unsigned n) {
  if (!(*v != mDesiredTargetOffset)) return;
  mDesiredTargetOffset = *v;
  StartSoft(hmDistance(mDesiredTargetOffset, mTargetOffset), n, mTargetOffsetSpeed,
            mTargetOffsetDeceleration);
}

void BehindTheBackCamera::SetDesiredRotationAboutTarget(float angle, unsigned n) {
  mRotationTransition = true;
  if (angle == mDesiredRotation) return;
  mDesiredRotation = angle;
  StartSoft(hmfAbs(angle - mRotation), n, mRotationSpeed, mRotationDeceleration);
}

void BehindTheBackCamera::SetDir(const hmVector3* dir) {
  const float h = hmAngle(*dir).GetValue();
  mHeading = h;
  // Setting value and goal together also ends any turn in progress.
  mRotation = h;
  mDesiredRotation = h;
}

void BehindTheBackCamera::ZoomIn(int ms) {
  // The full range from 0 to 3.5 takes 1750 ms.
  mZoom += 0.002f * static_cast<float>(ms);
  if (mZoom > 3.5f) mZoom = 3.5f;
}

void BehindTheBackCamera::ZoomOut(int ms) {
  mZoom -= 0.002f * static_cast<float>(ms);
  if (mZoom < 0.0f) mZoom = 0.0f;
}

void BehindTheBackCamera::Move(int ms, float x, float y) {
  if (y != 0.0f) mPositionOffset.y += y / 100.0f;
  mRotationTransition = true;
  if (x != 0.0f) {
    // With x = 1 this turns 5 radians per second, or 0.08 in 16 ms.
    mHeading += 5.0f * x * static_cast<float>(ms) / 1000.0f;
    if (mHeading > kHmTwoPi) mHeading -= kHmTwoPi;
    if (mHeading < -kHmTwoPi) mHeading += kHmTwoPi;
    // Update copies mRotation into mHeading, so without these two lines the turn would be undone
    // or eased back.
    mRotation = mHeading;
    mDesiredRotation = mHeading;
  }
}

void BehindTheBackCamera::Update(int ms) {
  if (mRotationTransition) {
    SoftTransition(mRotation, mDesiredRotation, mRotationSpeed, mRotationDeceleration, ms);
    if (mRotationSpeed == 0.0f) mRotationTransition = false;
  }
  mHeading = mRotation;
  SoftTransition(mPositionOffset.y, mDesiredPositionOffset.y, mPositionOffsetSpeed,
                 mPositionOffsetDeceleration, ms);
  SoftTransition(mTargetOffset.y, mDesiredTargetOffset.y, mTargetOffsetSpeed, mTargetOffsetDeceleration,
                 ms);
  SoftTransition(mBackwardsOffset, mDesiredBackwardsOffset, mBackwardsOffsetSpeed,
                 mBackwardsOffsetDeceleration, ms);

  const float sh = hmSin(mHeading);
  const float ch = hmCos(mHeading);
  const float sr = hmSin(mRotation);
  const float cr = hmCos(mRotation);
  const hmVector3& s = mStartPos;
  const float z = mZoom;
  const float b = mBackwardsOffset;
  const float ahead = z + mLookAheadDistance;
  // With heading 0, zoom 1 and a backwards offset of 3, the camera sits at s.z - 2 and looks
  // toward s.z + 1 plus the look-ahead distance. Zoom thus moves both points forward together.
  SetTarget(hmVector3(s.x + ahead * sh, s.y + mTargetOffset.y, s.z + ahead * ch));
  SetPos(hmVector3(s.x + z * sh - b * sr, s.y + mPositionOffset.y, s.z + z * ch - b * cr));
  Camera::Update(ms);
}
