/*
 * Builds a car's speed from a throttle-driven base plus separate boost and strip parts, then
 * scales it by the hazard multiplier. The event calls only set requests, timers or the base;
 * Update turns them into the speed GetSpeed returns.
 */
#include "minigames/racing/rcspeedmanager.h"

#include "foundation/math/mat4math.h"

void RcSpeedManager::Clear() {
  mSpeed = mTargetSpeed = mPendingTarget = 0.0f;
  mPendingDelay = 0;
  mPending = false;
  mBaseSpeed = mBoostPart = mAccelPart = mDecelPart = 0.0f;
  mAccelStripTimer = mDecelStripTimer = 0;
  mBoostRequested = false;
  mTargetMultiplier = mHazardMultiplier = 1.0f;
}

void RcSpeedManager::Initialize(bool) {
  Clear();
  mInitialized = true;
}

void RcSpeedManager::Reset() { Clear(); }

void RcSpeedManager::Update(bool accelerating, int ms) {
  const float dt = static_cast<float>(ms) / 1000.0f;
  if (mPending) {
    mPendingDelay -= ms;
    // The delay is spent before the target is read, so an expiring change already counts in this
    // update.
    if (mPendingDelay <= 0) {
      mTargetSpeed = mPendingTarget;
      mPending = false;
    }
  }
  const float target = mTargetSpeed * mTargetMultiplier;

  // The throttle's part closes on the target without reaching it.
  float v = mBaseSpeed;
  // s is v mapped onto an unbounded scale, where it grows by 4 a second. With target 20, v 10 and
  // dt 0.1, s is 1 + 0.4 and v becomes 20 * 1.4 / 2.4, about 11.67.
  if (v >= 0.0f && accelerating) {
    if (v > target - 0.001f) v = target - 0.001f;
    const float s = v / (target - v) + 4.0f * dt;
    v = target * s / (1.0f + s);
  } else if (v >= 0.0f) {
    v -= 4.0f * dt;
    if (v < 0.0f) v = 0.0f;
  } else {
    v += 5.9f * dt;
    if (v > 0.0f) v = 0.0f;
  }
  mBaseSpeed = v;

  // A request refills the part to kBoost at once; repeated boosts do not stack.
  mBoostPart = hmfClamp(mBoostRequested ? mBoostPart + kBoost : mBoostPart - 0.9f * dt, 0.0f, kBoost);
  mBoostRequested = false;

  if (mAccelStripTimer > 0) {
    mAccelPart += 20.0f * dt;
    mAccelStripTimer -= ms;
  } else {
    mAccelPart -= 1.0f * dt;
  }
  mAccelPart = hmfClamp(mAccelPart, 0.0f, 4.0f);

  if (mDecelStripTimer > 0) {
    mDecelPart -= 15.0f * dt;
    mDecelStripTimer -= ms;
  } else {
    mDecelPart += 10.0f * dt;
  }
  mDecelPart = hmfClamp(mDecelPart, -3.5f, 0.0f);

  const float sum = v + mBoostPart + mAccelPart + mDecelPart;
  // A decelerate strip slows the car to 2.0 and no further.
  if (mDecelPart != 0.0f && sum + mDecelPart <= 2.0f) mDecelPart = 2.0f - sum;
  mSpeed = (sum + mDecelPart) * mHazardMultiplier;
  if (mSpeed < 0.0f) mSpeed = 0.0f;
}

void RcSpeedManager::HardSpeedSet(float v) {
  mBoostPart = mAccelPart = mDecelPart = 0.0f;
  mAccelStripTimer = mDecelStripTimer = 0;
  mBoostRequested = false;
  mTargetMultiplier = mHazardMultiplier = 1.0f;
  // GetSpeed keeps its old value until the next Update.
  mBaseSpeed = hmfClamp(v, kMinBase, mTargetSpeed);
}

// A negative base ignores the throttle until Update has brought it back to 0.
void RcSpeedManager::SpeedChangeFromCollision(float d) { mBaseSpeed = hmfClamp(mBaseSpeed + d, kMinBase, mTargetSpeed); }

void RcSpeedManager::SetTargetSpeed(float v, int ms) {
  if (ms > 0) {
    mPendingTarget = v;
    mPendingDelay = ms;
    mPending = true;
  } else {
    mTargetSpeed = v;
    mPending = false;
  }
}
