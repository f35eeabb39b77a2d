/*
 * Turns the driver's input, the car's speed and the wheel spin into steering, drive torque, brake
 * torque and wheel locks. Step shapes both inputs with AnalogCurve, derives the engine speed from
 * the wheels, chooses the gear and then looks up torque and drag. The gear, the clutch timer and
 * the block timers carry over from step to step. Setup must run first, and the record passed to it
 * must outlive the use of this object, because only its address is kept.
 */
#include "engine/physics/vehicledrivetrain.h"

#include <cmath>

#include "engine/physics/physicsvehicle.h"

namespace PhysicsKit {

namespace {

float Lerp(float a, float b, float t) { return a + (b - a) * (t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t)); }
float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

}  // namespace

void VehicleDrivetrain::Setup(const PhysicsVehicleInfo& info) {
  mInfo = &info;
  mMaxSteering = info.maxSteeringAngleDegrees * (3.14159265f / 180.0f);
  mFullSteeringSpeed = info.maxSpeedFullSteeringAngle * 0.445833f;
  // The gearbox goes back to one forward gear here, so SetGearRatios has to be called after Setup,
  // not before.
  mForwardGears = 1;
  mGearRatios[0] = info.gearRatio;
  mGear = 0;
  mRPM = info.minRPM;
  mClutchTimer = 0.0f;
  for (float& t : mBlockTimer) t = 0.0f;
}

float VehicleDrivetrain::AnalogCurve(float x) const {
  const float sign = x < 0.0f ? -1.0f : 1.0f;
  float a = Clamp(std::fabs(x), 0.0f, 1.0f);
  const float dz = Clamp(mInfo->deadZone, 0.0f, 0.99f);
  if (a <= dz) return 0.0f;
  a = (a - dz) / (1.0f - dz);
  const float p = Clamp(mInfo->slopeChangePointX, 0.01f, 0.99f);
  const float s = mInfo->initialSlope;
  const float knee = p * s;
  // The second piece runs from the knee to 1 at full input, whatever the slope. With dead zone
  // 0.2, change point 0.5 and slope 0.5, input 0.8 becomes a = 0.75, the knee is 0.25 and y = 0.25
  // + 0.25 * 0.75 / 0.5 = 0.625.
  const float y = a < p ? a * s : knee + (a - p) * (1.0f - knee) / (1.0f - p);
  return sign * Clamp(y, 0.0f, 1.0f);
}

bool VehicleDrivetrain::SetGearRatios(const float* ratios, int count) {
  if (ratios == nullptr || count < 1 || count > kMaxGears) return false;
  // The whole table is checked before any ratio is copied, so a refusal changes nothing. The
  // negated test also refuses NaN.
  for (int g = 0; g < count; ++g)
    if (!(ratios[g] > 0.0f)) return false;
  for (int g = 0; g < count; ++g) mGearRatios[g] = ratios[g];
  mForwardGears = count;
  // A shorter table may not hold the current gear, and Ratio indexes the table with it.
  if (mGear >= count) mGear = count - 1;
  return true;
}

float VehicleDrivetrain::Ratio(int gear) const {
  return gear < 0 ? -mInfo->reverseGearRatio : mGearRatios[gear];
}

float VehicleDrivetrain::TorqueFactor(float rpm) const {
  const PhysicsVehicleInfo& i = *mInfo;
  if (rpm > i.maxRPM) return 0.0f;  // the rev limiter
  // Lerp limits its position to 0 to 1, so engine speeds below the minimum keep the factor at the
  // minimum.
  if (rpm <= i.optRPM) return Lerp(i.torqueFactorAtMinRPM, 1.0f, (rpm - i.minRPM) / (i.optRPM - i.minRPM));
  return Lerp(1.0f, i.torqueFactorAtMaxRPM, (rpm - i.optRPM) / (i.maxRPM - i.optRPM));
}

float VehicleDrivetrain::ResistanceFactor(float rpm) const {
  const PhysicsVehicleInfo& i = *mInfo;
  if (rpm <= i.optRPM)
    return Lerp(i.resistanceFactorAtMinRPM, i.resistanceFactorAtOptRPM, (rpm - i.minRPM) / (i.optRPM - i.minRPM));
  return Lerp(i.resistanceFactorAtOptRPM, i.resistanceFactorAtMaxRPM, (rpm - i.optRPM) / (i.maxRPM - i.optRPM));
}

void VehicleDrivetrain::Step(const DriverInput& in, float dt, float forwardSpeed, float wheelSpin, Output* out) {
  const PhysicsVehicleInfo& info = *mInfo;
  *out = Output();
  const float steer = AnalogCurve(in.steering);
  const float pedal = AnalogCurve(in.pedal);
  const float speed = std::fabs(forwardSpeed);
  // Full lock only up to the speed of full steering; less above it.
  float angle = steer * mMaxSteering;
  if (mFullSteeringSpeed > 0.0f && speed > mFullSteeringSpeed) angle *= mFullSteeringSpeed / speed;
  out->steeringAngle = angle;
  out->extraYawAcceleration = info.extraTorqueFactor * steer;

  // Reverse is engaged and left only while nearly stopped.
  if (in.reverse && mGear >= 0 && speed < 1.0f) {
    mGear = -1;
    mClutchTimer = info.clutchDelayTime;
  } else if (!in.reverse && mGear < 0 && speed < 1.0f) {
    mGear = 0;
    mClutchTimer = info.clutchDelayTime;
  }
  // The ratio is negative in reverse, which later turns the engine torque around.
  const float ratio = Ratio(mGear) * info.primaryTransmissionRatio;
  // Radians per second to revolutions per minute: wheels at 30 with a total ratio of 10 turn the
  // engine at 300, about 2865 RPM.
  mRPM = std::fabs(wheelSpin * ratio) * (60.0f / 6.2831855f);
  if (mRPM < info.minRPM) mRPM = info.minRPM;
  if (mGear >= 0) {
    // No shift starts while the clutch is out, so the gears change one at a time. After a shift,
    // ratio and mRPM keep the old gear's values until the next step.
    if (mRPM > info.upshiftRPM && mGear + 1 < mForwardGears && mClutchTimer <= 0.0f) {
      ++mGear;
      mClutchTimer = info.clutchDelayTime;
    } else if (mRPM < info.downshiftRPM && mGear > 0 && mClutchTimer <= 0.0f) {
      --mGear;
      mClutchTimer = info.clutchDelayTime;
    }
  }
  const float throttle = pedal > 0.0f ? pedal : 0.0f;
  const float brake = pedal < 0.0f ? -pedal : 0.0f;
  float engine = throttle * info.maxTorque * TorqueFactor(mRPM);
  // Off the throttle the engine drags against the way the wheels turn.
  float drag = std::fabs(wheelSpin) > 0.5f
                   ? (1.0f - throttle) * ResistanceFactor(mRPM) * info.maxTorque * (mRPM / info.maxRPM)
                   : 0.0f;
  if (mClutchTimer > 0.0f) {
    // The step that starts a shift and the one in which the timer runs out both pass no engine
    // torque or drag.
    mClutchTimer -= dt;
    engine = drag = 0.0f;
  }
  const float against = wheelSpin > 0.0f ? -1.0f : 1.0f;
  for (int w = 0; w < kWheels; ++w) {
    // Drag takes its sign from the wheel spin alone, hence the absolute ratio; the signed one
    // would make it push the car along in reverse.
    out->wheelTorque[w] = (engine * ratio + against * drag * std::fabs(ratio)) * info.wheelsTorqueRatio[w];
    out->brakeTorque[w] = brake * info.maxBrakingTorque;
    // Held hard enough for long enough, a wheel locks.
    if (brake >= info.minPedalInputToBlock[w] && brake > 0.0f) {
      mBlockTimer[w] += dt;
    } else {
      mBlockTimer[w] = 0.0f;
    }
    out->blocked[w] = mBlockTimer[w] >= info.minTimeToBlock && brake > 0.0f;
  }
  // The handbrake overrides wheels 2 and 3 at once and leaves their timers alone, so on release
  // only the pedal decides whether they stay locked.
  if (in.handbrake) {
    out->blocked[2] = out->blocked[3] = true;
    out->brakeTorque[2] = out->brakeTorque[3] = info.maxBrakingTorque;
  }
}

}  // namespace PhysicsKit
