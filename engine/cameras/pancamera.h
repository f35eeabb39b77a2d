// Flies position and target along straight lines at constant speed, easing
// into the end over the last tenth of the way.
#pragma once

#include "engine/cameras/camera.h"

class PanCamera : public PlacedCamera {
 public:
  enum Phase : int { PHASE_IDLE = 0, PHASE_LINEAR = 1, PHASE_EASING = 2 };

  PanCamera();

  float GetTotalCameraRotation() const override { return mHeading; }
  void Update(int ms) override;

  void Initialize(const hmVector3& startPos, const hmVector3& endPos, const hmVector3& startTarget,
                  const hmVector3& endTarget, int ms);
  // 0 once the flight has stopped.
  int GetPhase() const { return mPhase; }

 private:
  void UpdateEasing(int ms);

  hmVector3 mStartPos;
  hmVector3 mStartTarget;
  hmVector3 mEndPos;
  hmVector3 mEndTarget;
  int mPhase = PHASE_IDLE;
  int mElapsed = 0;   // ms
  int mDuration = 0;  // ms
  float mPosSpeed = 0.0f;     // metres a second
  float mTargetSpeed = 0.0f;  // metres a second
  float mHeading = 0.0f;      // degrees
};
