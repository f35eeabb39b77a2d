// A camera placed in a court's own axes: its target and position are given
// relative to the court and follow the court's transform into the world. The
// court games' cameras build on it; it takes no player input.
#pragma once

#include "engine/cameras/camera.h"

class CourtCamera : public Camera {
 public:
  CourtCamera();

  float GetTotalCameraRotation() const override { return mTotalRotation; }
  void ZoomIn(int) override {}
  void ZoomOut(int) override {}
  void Move(int, float, float) override {}
  void Reorient() override {}
  void UpdateInput(int) override {}

  void SetTransform(const hmMatrix4& court);
  void SetCenterTarget(const hmVector3& v);
  void SetCenterPos(const hmVector3& v);
  void SetRelativeTarget(const hmVector3& v);
  void SetRelativePos(const hmVector3& v);
  void SetDesiredOffset(const hmVector3& v) { mDesiredOffset = v; }

  const hmVector3& GetRelativeTarget() const { return mRelativeTarget; }
  const hmVector3& GetRelativePos() const { return mRelativePos; }
  const hmVector3& GetDesiredOffset() const { return mDesiredOffset; }

 protected:
  hmMatrix4 mCourt;
  hmMatrix4 mInverse;
  hmVector3 mCenterTarget{0.0f, 0.0f, 0.0f};
  hmVector3 mCenterPos{0.0f, 0.0f, 0.0f};
  hmVector3 mRelativeTarget{0.0f, 0.0f, 0.0f};
  hmVector3 mRelativePos{0.0f, 0.0f, 0.0f};
  hmVector3 mDesiredOffset{0.0f, 0.0f, 0.0f};
  float mTotalRotation = 0.0f;
};
