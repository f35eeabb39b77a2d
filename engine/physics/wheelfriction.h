// Tyre grip per wheel: the record's friction times its maximum friction
// factor, pulled towards the mean of the wheels on the same axle by the
// friction equaliser, so a car with uneven tyres does not pull to one side.
#pragma once

namespace PhysicsKit {

constexpr int kVehicleWheels = 4;

// equaliser 0 keeps each wheel's own grip, 1 gives every wheel of an axle the
// axle's mean; values outside are clamped.
void EqualiseAxleFriction(const int axle[kVehicleWheels], const float friction[kVehicleWheels], float equaliser,
                          float out[kVehicleWheels]);

}  // namespace PhysicsKit
