/*
 * Turns a world position into yaw and pitch targets for the head and moves the current angles
 * toward them over time. SetTargetPos measures the point against the owner's position and facing,
 * then starts or reverses a fade; Update advances the fade timer and both angles;
 * DoProceduralAnimation blends the turned bones into the pose with the share that Weight gives.
 * The phase, its timer and the two angles with their speeds are the state these calls share, so
 * Update has to run each frame for a new target to show.
 */
#include "world/characterheadtracking.h"

#include <algorithm>
#include <cmath>

#include "animation/FnPoseBlender.h"
#include "animation/Skeleton.h"
#include "foundation/math/hmangle.h"
#include "world/character.h"

namespace {

constexpr float kPi = 3.14159265f;

// Wrapped into [0, 2 pi), then into (-pi, pi].
float Signed(float a) {
  // An angle of 3 pi / 2 comes out as -pi / 2, so the limits on yaw and pitch can be tested with
  // fabs.
  const float w = hmAngle(a).GetValue();
  return w >= kPi ? w - kHmTwoPi : w;
}

// Moves x toward g under a 32 rad/s^2 acceleration and a speed limit,
// braking so as to stop at g.
void Approach(float& x, float g, float& v, int ms) {
  if (x == g) return;
  const float dt = static_cast<float>(ms) / 1000.0f;
  const float a0 = CharacterHeadTracking::kAcceleration;
  bool braking = false;
  // Braking is considered only while already moving toward g. With x = 0, g = 1 and v = 8,
  // stopping takes 8 / 32 = 0.25 s and covers 2 - 1 = 1 rad, which reaches g, so the acceleration
  // is reversed.
  if ((x < g && v > 0.0f) || (x > g && v < 0.0f)) {
    const float t = std::fabs(v) / a0;
    const float a = v > 0.0f ? -a0 : a0;
    const float s = v * t + a * t * t / 2.0f;
    braking = (v > 0.0f) ? x + s >= g : x + s <= g;
  }
  float accel = x < g ? a0 : -a0;
  if (braking) accel = -accel;
  float nv = v + accel * dt;
  const float limit = g == 0.0f ? CharacterHeadTracking::kReturnSpeed : CharacterHeadTracking::kTrackSpeed;
  float distance;
  if (std::fabs(nv) > limit) {
    const float signedLimit = v < 0.0f ? -limit : limit;
    const float t1 = (limit - std::fabs(v)) / a0;
    nv = signedLimit;
    distance = signedLimit * (dt - t1) + signedLimit * t1 + accel * t1 * t1 / 2.0f;
  } else {
    distance = nv * dt + accel * dt * dt / 2.0f;
  }
  // A step that would pass the goal lands exactly on it with zero speed. Update compares against
  // exact zeros to see that the head is at rest, so this snap is what lets the fade-out begin.
  if (std::fabs(g - x) < std::fabs(distance)) {
    x = g;
    v = 0.0f;
  } else {
    x += distance;
    v = nv;
  }
}

// Quaternions are stored x, y, z, w. The result is held in locals until the end, so out may be the
// same array as a or b.
void QuatMul(const float* a, const float* b, float* out) {
  const float x = a[3] * b[0] + a[0] * b[3] + a[1] * b[2] - a[2] * b[1];
  const float y = a[3] * b[1] - a[0] * b[2] + a[1] * b[3] + a[2] * b[0];
  const float z = a[3] * b[2] + a[0] * b[1] - a[1] * b[0] + a[2] * b[3];
  const float w = a[3] * b[3] - a[0] * b[0] - a[1] * b[1] - a[2] * b[2];
  out[0] = x, out[1] = y, out[2] = z, out[3] = w;
}

void AxisAngle(float ax, float ay, float az, float angle, float* q) {
  const float s = std::sin(angle / 2.0f);
  q[0] = ax * s, q[1] = ay * s, q[2] = az * s, q[3] = std::cos(angle / 2.0f);
}

}  // namespace

void CharacterHeadTracking::SetEnabled(bool enabled) {
  mEnabled = enabled;
  // Only the targets are cleared, so Update still brings the head back to the centre and fades it
  // out instead of letting it jump.
  if (!enabled) mTargetYaw = mTargetPitch = 0.0f;
}

bool CharacterHeadTracking::SetTargetPos(const hmVector3& p) {
  if (!mEnabled || mOwner == nullptr) return false;
  mTargetPoint = p;
  const CharacterState& s = mOwner->mState;
  const float vx = p.x - s.mPosition.x, vz = p.z - s.mPosition.z;
  // The yaw is relative to the body: zero means straight ahead, whichever way the kid faces in the
  // world.
  const float yaw = Signed(std::atan2(vx, vz) - s.mFacingAngle.GetValue());
  const float horizontal = std::sqrt(vx * vx + vz * vz);
  const float pitch = Signed(std::atan2(p.y - (s.mPosition.y + kHeadHeight), horizontal));
  // The reject limits are wider than the clamp limits. A yaw of 1.3 is still followed, held at
  // 1.2, while 1.6 sends the head back to the centre.
  if (std::fabs(yaw) > kRejectYaw || std::fabs(pitch) > kRejectPitch) {
    mTargetYaw = mTargetPitch = 0.0f;
    return false;
  }
  mTargetYaw = std::clamp(yaw, -kMaxYaw, kMaxYaw);
  mTargetPitch = std::clamp(pitch, -kMaxPitch, kMaxPitch);
  if (mPhase == PHASE_OFF) {
    mPhase = PHASE_FADING_IN;
    mPhaseTimer = 0;
  } else if (mPhase == PHASE_FADING_OUT) {
    // The weight goes on from where the fade-out left it.
    mPhase = PHASE_FADING_IN;
    // After 50 ms of fade-out the weight is 1 - 50/150 = 2/3; the timer becomes 100, and 100/150
    // is again 2/3.
    mPhaseTimer = kFadeMs - mPhaseTimer;
  }
  return true;
}

void CharacterHeadTracking::Update(int ms) {
  mPhaseTimer += ms;
  if (mPhase == PHASE_FADING_IN && mPhaseTimer > kFadeMs) mPhase = PHASE_TRACKING;
  if (mPhase == PHASE_FADING_OUT && mPhaseTimer > kFadeMs) mPhase = PHASE_OFF;
  if (mPhase == PHASE_OFF) return;
  Approach(mYaw, mTargetYaw, mYawSpeed, ms);
  Approach(mPitch, mTargetPitch, mPitchSpeed, ms);
  // The test against PHASE_FADING_OUT keeps a head at rest from restarting the fade timer on every
  // update, which would stop the phase from ever reaching PHASE_OFF.
  if (mYaw == 0.0f && mPitch == 0.0f && mYawSpeed == 0.0f && mPitchSpeed == 0.0f && mPhase != PHASE_FADING_OUT) {
    mPhase = PHASE_FADING_OUT;
    mPhaseTimer = 0;
  }
}

float CharacterHeadTracking::Weight() const {
  const float t = static_cast<float>(std::min(mPhaseTimer, kFadeMs)) / kFadeMs;
  switch (mPhase) {
    case PHASE_FADING_IN: return t;
    case PHASE_FADING_OUT: return 1.0f - t;
    case PHASE_TRACKING: return 1.0f;
    default: return 0.0f;
  }
}

void CharacterHeadTracking::DoProceduralAnimation(VornGLAnim::Skeleton* skeleton, float* pose, float* scratch) {
  if (mPhase == PHASE_OFF || skeleton == nullptr) return;
  constexpr int kTurnedBone = 33;
  // The mask enables bones 33 and 34, so the skeleton needs at least 35 bones.
  if (skeleton->GetNumBones() <= kTurnedBone + 1) return;
  VornGLAnim::BoneMask mask;
  for (int i = 0; i < 5; ++i) mask.SetBone(kBones[i], kBonesEnabled[i]);
  // The turn is applied to the still pose rather than the animated one, so the body animation does
  // not add its own head motion to the override.
  skeleton->GetStillPose(scratch, &mask);
  float* rotation = scratch + kTurnedBone * AnimationState::kFloatsPerBone + 4;
  float yaw[4], pitch[4], turn[4];
  AxisAngle(1.0f, 0.0f, 0.0f, mYaw, yaw);
  AxisAngle(0.0f, 1.0f, 0.0f, mPitch, pitch);
  QuatMul(yaw, pitch, turn);
  QuatMul(turn, rotation, rotation);
  VornGLAnim::FnPoseBlender::Blend(skeleton->GetNumBones(), Weight(), pose, scratch, pose, &mask);
}
