// The chase camera of one paper plane, one per split-screen viewport: it
// follows a point behind and above the plane, leans with the plane's roll,
// pulls its sideways position toward the course's centre line, lags behind
// for a moment when the plane surges forward and then catches up, and moves
// its distance behind the plane smoothly.
#pragma once

#include "engine/cameras/camera.h"
#include "foundation/math/hmangle.h"

class PaperAirplaneCamera : public Camera {
 public:
  PaperAirplaneCamera();

  float GetTotalCameraRotation() const override { return 0.0f; }
  void ZoomIn(int ms) override;
  void ZoomOut(int ms) override;
  void Move(int ms, float yaw, float height) override;
  void Reorient() override {}
  void Reset() override {}
  void UpdateInput(int) override {}
  void Update(int ms) override;

  void SetPlanePos(const hmVector3* p) { mPlanePos = *p; }
  void SetDir(const hmVector3* dir);
  void SetRoll(hmAngle roll);
  // A running chase is lengthened by ms; `on` only counts when none runs.
  void SetChaseMode(bool on, int ms);
  void SetDesiredBackwardsOffset(float d, unsigned ms);

  // One step of the followed point toward the plane while chasing.
  void UpdatePlaneChase(const hmVector3& plane, const hmVector3& previous, hmVector3& followed, unsigned dt);
  // Moves value toward target at a speed that changes by the acceleration.
  static void SoftTransition(float& value, const float& target, float& velocity, float& acceleration,
                             const unsigned& dt);

  // The camera manager's builder for type 11.
  static Camera* Build();
  static void Register();

  hmVector3 mCurrentPositionOffset{0.0f, 0.55f, 0.0f};
  hmVector3 mDesiredPositionOffset{0.0f, 0.55f, 0.0f};
  hmVector3 mCurrentTargetOffset{0.0f, 0.55f, 0.0f};
  hmVector3 mDesiredTargetOffset{0.0f, 0.55f, 0.0f};
  hmAngle mDirection;
  hmAngle mDirectionCopies[2];
  float mCurrentBackwardsOffset = 1.4f;
  float mDesiredBackwardsOffset = 1.4f;
  float mZoom = 0.0f;
  bool mZoomingIn = false, mZoomingOut = false, mMoved = false;
  hmVector3 mPlanePos{0.0f, 0.0f, 0.0f};
  hmVector3 mFollowedPoint{0.0f, 0.0f, 0.0f};
  hmVector3 mPreviousFollowedPoint{0.0f, 0.0f, 0.0f};
  hmAngle mRoll;
  hmVector3 mChaseStart{0.0f, 0.0f, 0.0f};
  bool mChasing = false;
  int mChaseDuration = 0;  // ms
  int mChaseElapsed = 0;   // ms
  float mBackwardsVelocity = 0.0f;      // per ms
  float mBackwardsAcceleration = 0.0f;  // per ms squared
  float mOffsetVelocity = 0.0f;
  float mOffsetAcceleration = 0.0f;
};
