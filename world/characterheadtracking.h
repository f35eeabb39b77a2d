// Turns a kid's head toward a point of interest while its body animation goes
// on: a yaw and a pitch moved with limited acceleration and speed, faded in
// and out over 150 ms, written over the head bones after the pose is built.
#pragma once

#include "engine/animstate/animationstate.h"
#include "foundation/math/mat4math.h"

class Character;

class CharacterHeadTracking : public ProceduralAnimationHandler {
 public:
  enum Phase : int { PHASE_OFF = 0, PHASE_FADING_IN = 1, PHASE_TRACKING = 2, PHASE_FADING_OUT = 3 };
  static constexpr int kFadeMs = 150;
  static constexpr float kMaxYaw = 1.2f, kMaxPitch = 0.6f;
  static constexpr float kRejectYaw = 1.5f, kRejectPitch = 0.9f;
  static constexpr float kAcceleration = 32.0f;  // rad/s^2
  static constexpr float kReturnSpeed = 3.3f, kTrackSpeed = 9.6f;  // rad/s
  static constexpr float kHeadHeight = 0.8f;
  static constexpr int kBones[5] = {32, 33, 34, 35, 36};
  static constexpr bool kBonesEnabled[5] = {false, true, true, false, false};

  explicit CharacterHeadTracking(const Character* owner) : mOwner(owner) {}
  ~CharacterHeadTracking() override = default;

  void SetEnabled(bool enabled);
  // False (and nothing changed but the targets) when disabled or the point
  // lies too far to the side, behind, above or below.
  bool SetTargetPos(const hmVector3& p);
  void Update(int ms);
  void DoProceduralAnimation(VornGLAnim::Skeleton* skeleton, float* pose, float* scratch) override;

  // The blend weight of this frame's override.
  float Weight() const;

  int mPhase = PHASE_OFF;
  int mPhaseTimer = 0;
  bool mEnabled = false;
  const Character* mOwner;
  hmVector3 mTargetPoint{0.0f, 0.0f, 0.0f};
  float mTargetYaw = 0.0f, mTargetPitch = 0.0f;
  float mYaw = 0.0f, mPitch = 0.0f;
  float mYawSpeed = 0.0f, mPitchSpeed = 0.0f;
};
