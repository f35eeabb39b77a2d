// The court camera of dodgeball (camera kind 9): it stands in court space
// beside the court looking across it, slides along the court to follow the
// kids' middle and moves in and out so that every kid on court stays in the
// picture.
#pragma once

#include "engine/cameras/camera.h"
#include "foundation/math/hmangle.h"

class DodgeballCamera : public Camera {
 public:
  static constexpr float kDefaultFramingSize = 5.0f;
  static constexpr float kStartDistance = 35.0f;
  static constexpr float kNearest = 22.0f;
  static constexpr float kFarthest = 35.0f;

  DodgeballCamera();

  float GetTotalCameraRotation() const override { return mTotalRotation; }
  void ZoomIn(int) override {}
  void ZoomOut(int) override {}
  void Move(int, float, float) override {}
  void Reorient() override {}
  void Reset() override;
  void UpdateInput(int) override {}
  void Update(int ms) override;

  void SetTransform(const hmMatrix4& court);
  void SetCenterTarget(const hmVector3& v);
  void SetCenterPos(const hmVector3& v);
  void SetRelativeTarget(const hmVector3& v);
  void SetRelativePos(const hmVector3& v);
  void SetDesiredOffset(const hmVector3& v) { mDesiredOffset = v; }
  void SetLargestDistances(float x, float zSpan);
  void SetCameraToCourtAngle(const hmVector3& v);

  float GetFramingSize() const { return mFramingSize; }
  float GetCurrentDistance() const { return mDistance; }
  const hmVector3& GetRelativeTarget() const { return mRelativeTarget; }
  const hmVector3& GetRelativePos() const { return mRelativePos; }
  float GetCameraToCourtAngle() const { return mAngle.GetValue(); }

 private:
  hmMatrix4 mCourt;
  hmMatrix4 mInverse;
  hmVector3 mCenterTarget{0.0f, 0.0f, 0.0f};
  hmVector3 mCenterPos{0.0f, 0.0f, 0.0f};
  hmVector3 mRelativeTarget{0.0f, 0.0f, 0.0f};
  hmVector3 mRelativePos{0.0f, 0.0f, 0.0f};
  hmVector3 mDesiredOffset{0.0f, 0.0f, 0.0f};
  float mTotalRotation = 0.0f;
  float mFramingSize = kDefaultFramingSize;
  hmAngle mAngle;
  float mAspect = 4.0f / 3.0f;
  float mInverseAspect = 3.0f / 4.0f;
  float mDistance = kStartDistance;
};
