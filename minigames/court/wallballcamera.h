// The wallball camera (camera kind 13): fixed to the court behind the play
// line and sliding along the court's z axis towards the sideways offset the
// game feeds it, a tenth of the remaining way each frame.
#pragma once

#include "engine/cameras/camera.h"

class WallballCamera : public Camera {
 public:
  static constexpr float kMaxOffset = 0.45f;
  static constexpr float kStepPerMs = 0.005f;

  WallballCamera();

  float GetTotalCameraRotation() const override { return mTotalRotation; }
  void ZoomIn(int) override {}
  void ZoomOut(int) override {}
  void Move(int, float, float) override {}
  void Reorient() override {}
  void Reset() override {}
  void UpdateInput(int) override {}
  void Update(int ms) override;

  // Puts this class into the camera builders' table under kind 13.
  static void Register();

  void SetTransform(const hmMatrix4& court);
  void SetCenterTarget(const hmVector3& v);
  void SetCenterPos(const hmVector3& v);
  void SetRelativeTarget(const hmVector3& v);
  void SetRelativePos(const hmVector3& v);
  void SetDesiredOffset(const hmVector3& v) { mDesiredOffset = v; }

  const hmVector3& GetRelativeTarget() const { return mRelativeTarget; }
  const hmVector3& GetRelativePos() const { return mRelativePos; }
  const hmVector3& GetDesiredOffset() const { return mDesiredOffset; }

 private:
  hmMatrix4 mCourt;
  hmMatrix4 mInverse;
  hmVector3 mCenterTarget{0.0f, 0.0f, 0.0f};
  hmVector3 mCenterPos{0.0f, 0.0f, 0.0f};
  hmVector3 mRelativeTarget{0.0f, 0.0f, 0.0f};
  hmVector3 mRelativePos{0.0f, 0.0f, 0.0f};
  hmVector3 mDesiredOffset{0.0f, 0.0f, 0.0f};
  float mTotalRotation = 0.0f;
};
