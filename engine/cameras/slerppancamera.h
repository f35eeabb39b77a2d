// Holds a start view, swings to an end view along an S-shaped time curve
// (turning the line of sight on the unit sphere rather than sliding the
// target), then holds the end view.
#pragma once

#include "engine/cameras/camera.h"

class SlerpPanCamera : public PlacedCamera {
 public:
  SlerpPanCamera();

  void Update(int ms) override;

  void Initialize(const hmVector3& startPos, const hmVector3& endPos, const hmVector3& startTarget,
                  const hmVector3& endTarget, int moveMs, int startHoldMs, int endHoldMs);
  // The elapsed time has reached the total, both holds included.
  bool IsFinished() const { return mElapsed >= mTotal; }

 private:
  hmVector3 mStartPos;
  hmVector3 mEndPos;
  hmVector3 mStartTarget;
  hmVector3 mEndTarget;
  hmVector3 mStartLook;  // unit
  hmVector3 mEndLook;    // unit
  float mStartLookLength = 0.0f;
  float mEndLookLength = 0.0f;
  int mElapsed = 0;  // ms
  int mTotal = 0;    // ms
  int mStartHold = 0;
  int mEndHold = 0;
};
