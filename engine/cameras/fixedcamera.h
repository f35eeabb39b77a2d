// Stays where its owner puts it (SetPos, SetTarget).
#pragma once

#include "engine/cameras/camera.h"

class FixedCamera : public PlacedCamera {
 public:
  FixedCamera();

  float GetTotalCameraRotation() const override { return mHeading; }
  void Update(int ms) override;

 private:
  float mHeading = 0.0f;  // degrees, from position to target
};
