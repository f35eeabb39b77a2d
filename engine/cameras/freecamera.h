// The developer's fly-through camera, steered only by the developer camera
// actions of the game core.
#pragma once

#include "engine/cameras/camera.h"

class FreeCamera : public Camera {
 public:
  FreeCamera();

  float GetTotalCameraRotation() const override { return 0.0f; }
  void ZoomIn(int ms) override;
  void ZoomOut(int ms) override;
  void Move(int ms, float x, float y) override;
  void Reorient() override {}
  void Reset() override;
  void UpdateInput(int) override {}
  void Update(int ms) override;

  void TiltUp();
  void TiltDown();
  void TiltLeft();
  void TiltRight();
  void Up();
  void Down();
  float GetZoomMultiplier() const;

  int GetZoomLevel() const { return mZoomLevel; }
  float GetLookDistance() const { return mLookDistance; }
  int GetMessageTimer() const { return mMessageTimer; }

 private:
  void ApplyZoom();
  void Tilt(float pitchStep, float headingStep);

  int mMessageTimer = 1000;  // ms the zoom message stays up
  float mLookDistance;
  int mZoomLevel = 2;
};
