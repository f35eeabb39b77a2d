// One car's speed controller: turns a target speed, the throttle, boosts,
// speed strips, collisions and hazards into the car's speed each frame. All
// speeds are in track units (metres) per second.
#pragma once

class RcSpeedManager {
 public:
  static constexpr float kBoost = 3.0f;
  static constexpr float kMinBase = -5.0f;
  static constexpr int kAccelStripMs = 200;
  static constexpr int kDecelStripMs = 300;

  RcSpeedManager() = default;
  ~RcSpeedManager() { mInitialized = false; }

  void Initialize(bool humanDriven);
  void Reset();
  void Update(bool accelerating, int ms);

  void Boost() { mBoostRequested = true; }
  void EnterAccelStrip() { mAccelStripTimer = kAccelStripMs; }
  void EnterDecelStrip() { mDecelStripTimer = kDecelStripMs; }
  void HardSpeedSet(float v);
  void SpeedChangeFromCollision(float d);
  // With ms above 0 the target changes once ms have passed.
  void SetTargetSpeed(float v, int ms);
  void SetTargetSpeedMultiplier(float m) { mTargetMultiplier = m; }
  void SetHazardMultiplier(float m) { mHazardMultiplier = m; }

  float GetSpeed() const { return mSpeed; }
  float GetTargetSpeed() const { return mTargetSpeed; }
  float GetTargetSpeedMultiplier() const { return mTargetMultiplier; }
  float GetBaseSpeed() const { return mBaseSpeed; }
  float GetBoostPart() const { return mBoostPart; }
  float GetDecelPart() const { return mDecelPart; }
  bool IsInitialized() const { return mInitialized; }

 private:
  void Clear();

  float mSpeed = 0.0f;
  float mTargetSpeed = 0.0f;
  float mPendingTarget = 0.0f;
  int mPendingDelay = 0;
  bool mPending = false;
  float mBaseSpeed = 0.0f;
  float mBoostPart = 0.0f;
  float mAccelPart = 0.0f;
  float mDecelPart = 0.0f;
  int mAccelStripTimer = 0;
  int mDecelStripTimer = 0;
  bool mBoostRequested = false;
  float mTargetMultiplier = 1.0f;
  float mHazardMultiplier = 1.0f;
  bool mInitialized = false;
};
