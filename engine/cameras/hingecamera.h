// The walkable world's camera: it trails player 0's kid like a trailer on a
// hitch, at a fixed pitch, pulled in by walls and eased every frame.
#pragma once

#include "engine/cameras/camera.h"

// Shared by every hinge camera; they outlive camera switches.
extern float gHingeCameraDistance;      // 3.6
extern float gHingeCameraDistanceFar;   // 3.8, while the kid walks towards the camera
extern float gHingeCameraAngle;         // 10.5, pitch in degrees
extern float gHingeDistPercentage;      // 0.75
extern float gCameraDampening;          // 0.1
extern float gDampeningCap;             // 6 degrees a frame
extern float gCurrentDistance;          // the eased distance in use
extern bool gUpdateDesiredRotation;     // lets one SetDesiredRotationAboutTarget through

constexpr float HINGECAMERA_CHARACTER_CHEST_OFFSET = 1.2f;
// Filter info of the camera-collision layer.
constexpr unsigned kHingeCameraCollisionFilter = 8;

class HingeCamera : public Camera {
 public:
  HingeCamera();

  float GetTotalCameraRotation() const override;
  void ZoomIn(int ms) override;
  void ZoomOut(int ms) override;
  void Move(int ms, float x, float y) override;
  void Reorient() override;
  void Reset() override;
  void UpdateInput(int ms) override;
  void Update(int ms) override;

  void SetDesiredRotationAboutTarget(float degrees);

  float GetCurrentRotation() const { return mCurrentRotation; }
  float GetDesiredRotation() const { return mDesiredRotation; }
  float GetDistanceGoal() const { return mDistanceGoal; }
  float GetHeadingOffset() const { return mHeadingOffset; }
  const hmVector3& GetHingePoint() const { return mHingePoint; }

 private:
  float mHeadingRest = 0.0f;
  float mHeadingOffset = 0.0f;
  float mCurrentRotation = 0.0f;
  float mPreviousRotation = 0.0f;
  float mDesiredRotation = 0.0f;
  float mDistanceGoal = 0.0f;
  hmVector3 mHingePoint;
  bool mHasRun = false;
};
