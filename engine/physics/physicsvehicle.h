// The remote-control car's body in the physics world: a chassis driven by a
// ray-cast vehicle with engine, gearbox, clutch, brake, steering, suspension,
// analog driver input and a velocity damper.
#pragma once

#include "engine/physics/physicsuserdata.h"
#include "foundation/math/hmangle.h"

class btDiscreteDynamicsWorld;
class btRigidBody;
class btTransform;
namespace PhysicsKit {
class KitVehicle;
class TyreMarks;
struct VehicleParts;
}  // namespace PhysicsKit

// The tuning record the racing game fills, in this order.
struct PhysicsVehicleInfo {
  float aerodynamics;
  float unused0[3];
  // brake
  float maxBrakingTorque;
  float unused1;
  float minPedalInputToBlock[4];
  float minTimeToBlock;
  // analog driver input
  float slopeChangePointX;
  float initialSlope;
  float deadZone;
  // engine
  float maxTorque;
  float minRPM;
  float optRPM;
  float maxRPM;
  float torqueFactorAtMinRPM;
  float torqueFactorAtMaxRPM;
  float resistanceFactorAtMinRPM;
  float resistanceFactorAtOptRPM;
  float resistanceFactorAtMaxRPM;
  // steering
  float maxSteeringAngleDegrees;
  float maxSpeedFullSteeringAngle;
  float unused2;
  // suspension
  float suspensionLength[4];
  float suspensionStrength;
  float suspensionDampingCompression;
  float suspensionDampingRelaxation;
  float hardpointFrontX;
  float hardpointBackX;
  float hardpointFrontY;
  float hardpointBackY;
  float hardpointFrontZ;
  float hardpointBackZ;
  // transmission
  float downshiftRPM;
  float upshiftRPM;
  float primaryTransmissionRatio;
  float clutchDelayTime;
  float reverseGearRatio;
  float gearRatio;
  float wheelsTorqueRatio[4];
  // tyre marks
  float minTyremarkEnergy;
  float maxTyremarkEnergy;
  // chassis
  float chassisMass;
  float renderHeightOffset;
  float chassisHalfExtentX;
  float chassisHalfExtentZ;
  float chassisHalfExtentY;
  // vehicle data
  float frictionEqualizer;
  float torqueRollFactor;
  float torquePitchFactor;
  float torqueYawFactor;
  float extraTorqueFactor;
  float maxVelocityForPositionalFriction;
  float chassisUnitInertiaYaw;
  float chassisUnitInertiaRoll;
  float chassisUnitInertiaPitch;
  // wheels
  int wheelAxle[4];
  float wheelFriction[4];
  float wheelSlipAngle[4];
  float wheelRadius;
  float wheelWidth;
  float wheelMass;
  float wheelViscosityFriction;
  float wheelMaxFrictionFactor;
  float wheelForceFeedbackMultiplier;
  // velocity damper
  float normalSpinDamping;
  float collisionSpinDamping;
  float collisionThreshold;
};

class PhysicsVehicle {
 public:
  PhysicsVehicle() = default;
  virtual ~PhysicsVehicle();
  PhysicsVehicle(const PhysicsVehicle&) = delete;
  PhysicsVehicle& operator=(const PhysicsVehicle&) = delete;

  // With a null chassis a box chassis is built from the record and owned.
  void Initialize(btDiscreteDynamicsWorld* world, btRigidBody* chassis, hmVector3 position, PhysicsVehicleInfo* info,
                  void* owner);
  void UnInitialize();
  void Update(int ms);
  void Reset();
  void SetMotionFixed(bool fixed);

  // The driver's controls for the coming steps: steering -1 (left) to 1,
  // pedal -1 (brake) to 1 (throttle), both through the analog input curve.
  void SetDriverInput(float steering, float pedal, bool handbrake, bool reverse);

  hmVector3 GetPos() const;
  void SetPos(hmVector3 p);
  hmVector3 GetVel() const;
  void SetVel(hmVector3 v);
  void SetAngularVelocity(hmVector3 v);
  hmMatrix4 GetBodyMat() const;
  void SetBodyMat(hmMatrix4 m);
  hmVector3 GetDir() const;
  float GetRot() const;
  void SetDir(hmVector3 dir);
  float GetSpeed() const;
  hmVector3 GetWheelPos(int wheel) const;
  hmMatrix4 GetWheelMat(int wheel) const;
  hmMatrix4 GetBodyRenderMat() const;
  hmMatrix4 GetWheelRenderMat(int wheel) const;

  // A gearbox with more forward gears than the record's one (first gear
  // first); false when the table is unusable.
  bool SetGearRatios(const float* ratios, int count);
  bool GetWheelsOnGround() const;
  // Where the chassis carries its weight, in world space.
  hmVector3 GetCentreOfMass() const;
  int GetCurrentGear() const;
  float GetRPM() const;
  void SetFrictionOverride(bool on, float value);
  // The skid marks the wheels left (null before Initialize).
  const PhysicsKit::TyreMarks* GetTyreMarks() const;
  PhysicsUserData* GetUserData() { return &mTag; }
  btRigidBody* GetChassis() const { return mChassis; }
  bool IsInitialized() const { return mInitialized; }

 private:
  // The chassis's own frame; the body's is at its centre of mass.
  btTransform ChassisTransform() const;
  void SetChassisTransform(const btTransform& chassis);

  PhysicsKit::KitVehicle* mVehicle = nullptr;
  PhysicsKit::VehicleParts* mParts = nullptr;
  btRigidBody* mChassis = nullptr;
  void* mChassisTag = nullptr;
  btDiscreteDynamicsWorld* mWorld = nullptr;
  void* mOwner = nullptr;
  PhysicsUserData mTag{PhysicsUserData::TYPE_VEHICLE, this};
  float mRenderHeightOffset = 0.0f;
  float mAerodynamics[2] = {0.0f, 0.0f};
  bool mAeroFlag = false;
  bool mOwnsChassis = false;
  bool mInitialized = false;
};
