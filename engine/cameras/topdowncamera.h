// Looks straight down on a target from a fixed offset.
#pragma once

#include "engine/cameras/camera.h"

class TopDownCamera : public PlacedCamera {
 public:
  TopDownCamera();

  void Update(int ms) override;

  // Moves the camera with its target.
  void SetTarget(hmVector3 target);

 private:
  hmVector3 mOffset;
};
