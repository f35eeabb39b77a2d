// Frames two points from the side, as in a two-shot.
#pragma once

#include "engine/cameras/camera.h"

// Read at each UpdateInput, so a change to these shows at the next one.
extern float gFrameCameraDistance;      // 2.9
extern float gFrameCameraHeight;        // 1.1
extern float gFrameCameraAngle;         // -0.52 radians
extern float gFrameCameraTargetHeight;  // 0

class FrameCamera : public PlacedCamera {
 public:
  FrameCamera();

  void UpdateInput(int ms) override;

  // The points are copied, so a moving pair must be set again as it moves.
  void SetFramePoints(const hmVector3& a, const hmVector3& b) {
    mPointA = a;
    mPointB = b;
  }
  void SetPointA(const hmVector3& a) { mPointA = a; }
  void SetPointB(const hmVector3& b) { mPointB = b; }
  // Raises the eye but not the target, which steepens the view.
  void SetExtraHeight(float h) { mExtraHeight = h; }

 private:
  hmVector3 mPointA;
  hmVector3 mPointB;
  float mExtraHeight = 0.0f;
};
