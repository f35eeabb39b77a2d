/*
 * Builds a static table of physics settings, one record per car type, and hands out pointers into
 * it. Both records start from the same base values, and the touring car then overrides its
 * suspension strength, hardpoints, chassis box and wheel mass. The table is filled on first use,
 * from the constructor or from GetInfo, and a flag keeps later calls from filling it again. A
 * separate helper turns a record's full box sizes into half extents.
 */
#include "minigames/racing/rccarvehicleinfo.h"

#include <cstring>

PhysicsVehicleInfo RcCarVehicleInfo::mInfo[RC_VEHICLE_COUNT];
bool RcCarVehicleInfo::mInitialized = false;

namespace {

// Four one-byte wheel flags packed in the word the record keeps for them.
float WheelFlags(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
  // The bytes are copied into the float's storage in memory order, with no numeric conversion, so
  // the result is only good for reading back as bytes.
  const uint8_t bytes[4] = {a, b, c, d};
  float word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

// Holds the values common to both cars, so a change here also reaches the touring car wherever
// Initialize doesn't override it.
void Fill(PhysicsVehicleInfo& i) {
  // Clears the whole record first, so a field not set below is zero.
  std::memset(&i, 0, sizeof i);
  i.maxBrakingTorque = 50.0f;
  i.unused1 = WheelFlags(1, 1, 1, 1);
  for (float& p : i.minPedalInputToBlock) p = 0.9f;
  i.minTimeToBlock = 1000.0f;

  i.slopeChangePointX = 0.7f;
  i.initialSlope = 0.5f;
  i.deadZone = 0.0f;

  i.maxTorque = 5.0f;
  i.minRPM = 2000.0f;
  i.optRPM = 4000.0f;
  i.maxRPM = 10000.0f;
  i.torqueFactorAtMinRPM = 0.75f;
  i.torqueFactorAtMaxRPM = 0.0f;
  i.resistanceFactorAtMinRPM = 0.05f;
  i.resistanceFactorAtOptRPM = 0.1f;
  i.resistanceFactorAtMaxRPM = 0.3f;

  i.maxSteeringAngleDegrees = 60.0f;
  i.maxSpeedFullSteeringAngle = 160.0f;
  i.unused2 = WheelFlags(1, 1, 0, 0);

  for (float& l : i.suspensionLength) l = 0.12f;
  i.suspensionStrength = 200.0f;
  i.suspensionDampingCompression = 10.0f;
  i.suspensionDampingRelaxation = 10.0f;
  i.hardpointFrontX = 0.056f;
  i.hardpointBackX = -0.052f;
  i.hardpointFrontY = 0.108f;
  i.hardpointBackY = 0.108f;
  i.hardpointFrontZ = 0.068f;
  i.hardpointBackZ = 0.084f;

  i.downshiftRPM = 1500.0f;
  i.upshiftRPM = 7000.0f;
  i.primaryTransmissionRatio = 2.55f;
  i.clutchDelayTime = 0.0f;
  i.reverseGearRatio = 2.0f;
  i.gearRatio = 2.0f;
  // Four equal shares that add up to 1, so the torque is split evenly over the wheels.
  for (float& t : i.wheelsTorqueRatio) t = 0.25f;

  i.minTyremarkEnergy = 500.0f;
  i.maxTyremarkEnergy = 1000.0f;

  i.chassisMass = 42.0f;
  i.renderHeightOffset = 130.0f;
  i.chassisHalfExtentX = 0.26f;
  i.chassisHalfExtentZ = 0.22f;
  i.chassisHalfExtentY = 0.22f;

  i.frictionEqualizer = 1.0f;
  i.torqueRollFactor = 0.5f;
  i.torquePitchFactor = 0.65f;
  i.torqueYawFactor = 0.65f;
  i.extraTorqueFactor = 0.005f;
  i.maxVelocityForPositionalFriction = 0.0f;
  i.chassisUnitInertiaYaw = 0.3f;
  i.chassisUnitInertiaRoll = 0.4f;
  i.chassisUnitInertiaPitch = 0.3f;
  // Wheels 0 and 1 share the first axle, 2 and 3 the second.
  const int axles[4] = {0, 0, 1, 1};
  for (int w = 0; w < 4; ++w) {
    i.wheelAxle[w] = axles[w];
    i.wheelFriction[w] = 0.0f;
    i.wheelSlipAngle[w] = 0.01f;
  }
  i.wheelRadius = 0.06f;
  i.wheelWidth = 0.04f;
  i.wheelMass = 1.95f;

  i.normalSpinDamping = 4.5f;
  i.collisionSpinDamping = 10.0f;
  i.collisionThreshold = 1.0f;
}

}  // namespace

// The touring overrides have to come after Fill, which would wipe them.
void RcCarVehicleInfo::Initialize() {
  if (mInitialized) return;
  Fill(mInfo[RC_VEHICLE_BUGGY]);
  Fill(mInfo[RC_VEHICLE_TOURING]);
  PhysicsVehicleInfo& t = mInfo[RC_VEHICLE_TOURING];
  t.suspensionStrength = 225.0f;
  t.hardpointFrontX = 0.095f;
  t.hardpointBackX = -0.0844f;
  t.hardpointFrontY = 0.13f;
  t.hardpointBackY = 0.15f;
  t.hardpointFrontZ = 0.0625f;
  t.hardpointBackZ = 0.075f;
  t.chassisHalfExtentX = 0.4f;
  t.chassisHalfExtentZ = 0.24f;
  t.chassisHalfExtentY = 0.24f;
  t.wheelMass = 2.6f;
  mInitialized = true;
}

// Fills the table itself if needed, so no object has to exist first. The pointer leads to the
// shared record: a change made through it is seen by every user of that type.
PhysicsVehicleInfo* RcCarVehicleInfo::GetInfo(RcCarVehicleType type) {
  Initialize();
  if (type != RC_VEHICLE_BUGGY && type != RC_VEHICLE_TOURING) return nullptr;
  return &mInfo[type];
}

// The buggy's 0.26 by 0.22 by 0.22 gives 0.13, 0.11, 0.11, and the touring car's 0.4 by 0.24 by
// 0.24 gives 0.2, 0.12, 0.12.
hmVector3 RcCarVehicleInfo::HalfExtents(const PhysicsVehicleInfo& info) {
  // The record's box runs x, then the two equal sides.
  return hmVector3(info.chassisHalfExtentX * 0.5f, info.chassisHalfExtentZ * 0.5f, info.chassisHalfExtentY * 0.5f);
}
