// The car's engine, gearbox with clutch delay, brake with wheel blocking,
// steering and analog driver input, as numbers per step: what the wheels get
// from the driver's controls.
#pragma once

struct PhysicsVehicleInfo;

namespace PhysicsKit {

struct DriverInput {
  float steering = 0.0f;  // -1 to 1
  float pedal = 0.0f;     // -1 brake to 1 throttle
  bool handbrake = false;
  bool reverse = false;
};

class VehicleDrivetrain {
 public:
  static constexpr int kWheels = 4;
  static constexpr int kMaxGears = 8;
  struct Output {
    float steeringAngle = 0.0f;  // radians, for the steering wheels
    // The chassis's extra turn about its up axis (radians per second per
    // second) that the steering asks for, over what the tyres give.
    float extraYawAcceleration = 0.0f;
    float wheelTorque[kWheels] = {};
    float brakeTorque[kWheels] = {};
    bool blocked[kWheels] = {};
  };

  void Setup(const PhysicsVehicleInfo& info);
  // The tuning record carries one forward gear; a longer gearbox is handed
  // over here, first gear first (at most kMaxGears, ratios above zero).
  // Returns false and keeps the gearbox as it was for an unusable table.
  bool SetGearRatios(const float* ratios, int count);
  // The input curve: a dead zone, then two straight pieces that meet at the
  // slope change point.
  float AnalogCurve(float x) const;
  // One step at the car's forward speed (m/s) with its driven wheels turning
  // at `wheelSpin` radians per second.
  void Step(const DriverInput& in, float dt, float forwardSpeed, float wheelSpin, Output* out);

  int GetGear() const { return mGear; }  // -1 reverse, 0 the first forward gear
  float GetRPM() const { return mRPM; }

 private:
  float TorqueFactor(float rpm) const;
  float ResistanceFactor(float rpm) const;
  float Ratio(int gear) const;

  const PhysicsVehicleInfo* mInfo = nullptr;
  float mMaxSteering = 0.0f;
  float mFullSteeringSpeed = 0.0f;
  int mForwardGears = 1;
  float mGearRatios[kMaxGears] = {};
  int mGear = 0;
  float mRPM = 0.0f;
  float mClutchTimer = 0.0f;  // the clutch is out while above zero
  float mBlockTimer[kWheels] = {};
};

}  // namespace PhysicsKit
