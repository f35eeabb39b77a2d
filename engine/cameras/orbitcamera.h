// Circles a fixed target at a fixed distance, turning towards a tracked point
// at a limited speed and keeping out of one forbidden arc.
#pragma once

#include "engine/cameras/camera.h"
#include "foundation/math/hmangle.h"

extern float gOrbitCameraDistance;       // 20
extern float gOrbitCameraHeight;         // 3.8
extern float gOrbitCameraTargetX;        // 41.9
extern float gOrbitCameraTargetZ;        // -83.8
extern float gOrbitCameraRestrictLeft;   // 2.84 radians, half-width of the forbidden arc

class OrbitCamera : public PlacedCamera {
 public:
  OrbitCamera();
  ~OrbitCamera() override = default;

  void UpdateInput(int ms) override;

  void SetTrackedPoint(const hmVector3& p) { mTrackedPoint = p; }
  void SetForbiddenCentre(float a) { mForbiddenCentre = a; }
  void SetForbiddenArc(bool on) { mForbiddenArc = on; }
  float GetCurrentHeading() const { return mCurrentHeading.GetValue(); }
  float GetStoredHeading() const { return mHeading; }

 private:
  float mHeading = 0.0f;  // degrees
  hmVector3 mTrackedPoint;
  hmAngle mCurrentHeading;
  hmAngle mForbiddenCentre;
  float mDistance;
  float mHeight;
  hmVector3 mTarget;
  float mSpeedLimit = 2.0f;  // radians a second
  bool mForbiddenArc = true;
  float mForbiddenHalfWidth;
};
