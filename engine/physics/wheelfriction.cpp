/*
 * Blends each wheel's friction with the mean of the wheels sharing its axle number.
 */
#include "engine/physics/wheelfriction.h"

namespace PhysicsKit {

void EqualiseAxleFriction(const int axle[kVehicleWheels], const float friction[kVehicleWheels], float equaliser,
                          float out[kVehicleWheels]) {
  const float k = equaliser < 0.0f ? 0.0f : (equaliser > 1.0f ? 1.0f : equaliser);
  for (int w = 0; w < kVehicleWheels; ++w) {
    float sum = 0.0f;
    int count = 0;
    for (int o = 0; o < kVehicleWheels; ++o) {
      if (axle[o] != axle[w]) continue;
      sum += friction[o];
      ++count;
    }
    // A wheel always matches its own axle, so count is at least 1. Frictions 1.0 and 0.6 with k
    // 0.5 become 0.9 and 0.7.
    out[w] = friction[w] + k * (sum / float(count) - friction[w]);
  }
}

}  // namespace PhysicsKit
