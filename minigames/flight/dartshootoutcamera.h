// The dart shootout's rail camera (camera kind 8): placed by the encounters,
// it adds to the base camera's shake and transitions only a walking bob while
// it moves between encounters, and a pause of its own.
#pragma once

#include "engine/cameras/camera.h"

class DartShootoutCamera : public Camera {
 public:
  static constexpr float kBobStep = 0.01f;  // per frame
  static constexpr float kBobTop = 0.06f;
  static constexpr float kBobBottom = -0.04f;

  DartShootoutCamera();
  static void Register();

  float GetTotalCameraRotation() const override { return mTotalRotation; }
  void ZoomIn(int) override {}
  void ZoomOut(int) override {}
  void Move(int, float, float) override {}
  void Reorient() override {}
  void Reset() override;
  void UpdateInput(int) override {}
  void Update(int ms) override;

  void GenerateWalkEffect(int ms);
  // The view matrix of a camera at position looking at target.
  hmMatrix4 CalculateCameraMatrix(const hmVector3& position, const hmVector3& target) const;

  bool mWalkActive = false;
  int mWalkTime = 0;  // ms left
  bool mBobRising = false;
  hmVector3 mBobOffset{0.0f, 0.0f, 0.0f};
  bool mPaused = false;
  float mTotalRotation = 0.0f;  // degrees
};
