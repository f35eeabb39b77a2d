// The wallball camera (camera kind 13): fixed to the court behind the play
// line and sliding along the court's z axis towards the sideways offset the
// game feeds it, a tenth of the remaining way each frame.
#pragma once

#include "minigames/courtcamera.h"

class WallballCamera : public CourtCamera {
 public:
  static constexpr float kMaxOffset = 0.45f;
  static constexpr float kStepPerMs = 0.005f;

  WallballCamera();

  void Reset() override {}
  void Update(int ms) override;

  // Puts this class into the camera builders' table under kind 13.
  static void Register();
};
