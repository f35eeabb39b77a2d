// The court camera of dodgeball (camera kind 9): it stands in court space
// beside the court looking across it, slides along the court to follow the
// kids' middle and moves in and out so that every kid on court stays in the
// picture.
#pragma once

#include "minigames/courtcamera.h"
#include "foundation/math/hmangle.h"

class DodgeballCamera : public CourtCamera {
 public:
  static constexpr float kDefaultFramingSize = 5.0f;
  static constexpr float kStartDistance = 35.0f;
  static constexpr float kNearest = 22.0f;
  static constexpr float kFarthest = 35.0f;

  DodgeballCamera();

  void Reset() override;
  void Update(int ms) override;

  void SetLargestDistances(float x, float zSpan);
  void SetCameraToCourtAngle(const hmVector3& v);

  float GetFramingSize() const { return mFramingSize; }
  float GetCurrentDistance() const { return mDistance; }
  float GetCameraToCourtAngle() const { return mAngle.GetValue(); }

 private:
  float mFramingSize = kDefaultFramingSize;
  hmAngle mAngle;
  float mAspect = 4.0f / 3.0f;
  float mInverseAspect = 3.0f / 4.0f;
  float mDistance = kStartDistance;
};
