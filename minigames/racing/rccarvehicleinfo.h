// The physics tuning of the race's two car types, filled once.
#pragma once

#include "engine/physics/physicsvehicle.h"

// The same numbers name the car models: 0 buggy, 1 touring car.
enum RcCarVehicleType : int { RC_VEHICLE_BUGGY = 0, RC_VEHICLE_TOURING = 1, RC_VEHICLE_COUNT = 2 };
using RcCarModelType = RcCarVehicleType;

class RcCarVehicleInfo {
 public:
  RcCarVehicleInfo() { Initialize(); }
  static void Initialize();
  // Null for a type other than 0 and 1.
  static PhysicsVehicleInfo* GetInfo(RcCarVehicleType type);
  // Half the chassis box of the record.
  static hmVector3 HalfExtents(const PhysicsVehicleInfo& info);

  static PhysicsVehicleInfo mInfo[RC_VEHICLE_COUNT];
  static bool mInitialized;
};
