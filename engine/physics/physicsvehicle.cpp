#include "engine/physics/physicsvehicle.h"

#include "engine/physics/kitvehicle.h"
#include "engine/physics/physicskit.h"
#include "engine/physics/physicsmanager.h"
#include "engine/physics/physicsrenderbend.h"

using PhysicsKit::KitBody;
using PhysicsKit::KitVehicle;

namespace PhysicsKit {

// The raycaster lives beside the vehicle it serves, and so does the shift of
// a borrowed chassis's centre of mass: the library keeps a body's centre of
// mass at its frame's origin, so the chassis's shape sits in a compound moved
// the other way and the body's frame is the centre of mass's.
struct VehicleParts {
  WheelRaycaster* raycaster;
  PhysicsVehicleInfo info;
  btVector3 centreOfMass{0, 0, 0};      // in chassis space
  btCompoundShape* shifted = nullptr;   // null while the centre is not moved
  btCollisionShape* ownShape = nullptr;  // the chassis's shape, given back on release
};

namespace {

// Where a borrowed chassis carries its weight: a little low, so the car
// does not tip in corners.
const btVector3 kChassisCentreOfMass(0, -0.2f, 0);

void ShiftCentreOfMass(KitBody* body, VehicleParts* parts, const btVector3& centre) {
  parts->centreOfMass = centre;
  parts->ownShape = body->getCollisionShape();
  parts->shifted = new btCompoundShape(false, 1);
  parts->shifted->addChildShape(btTransform(btMatrix3x3::getIdentity(), -centre), parts->ownShape);
  body->setCollisionShape(parts->shifted);
}

void RestoreCentreOfMass(KitBody* body, VehicleParts* parts, const btTransform& chassis) {
  if (parts->shifted == nullptr) return;
  body->setCollisionShape(parts->ownShape);
  parts->shifted->removeChildShapeByIndex(0);
  delete parts->shifted;
  parts->shifted = nullptr;
  parts->centreOfMass.setZero();
  body->setWorldTransform(chassis);
  body->setInterpolationWorldTransform(chassis);
}

}  // namespace

}  // namespace PhysicsKit

namespace {

// The wheel rays' layer: the cars' own, which sees the track and the other
// cars.
constexpr unsigned int kWheelRayLayer = 3;

// The manager's filter is not reachable from a bare world; the wheel rays use
// the game's fixed matrix.
const CollisionFilter& WheelFilter() {
  static const CollisionFilter filter = [] {
    CollisionFilter f;
    f.CreateCollisionFilter();
    return f;
  }();
  return filter;
}

}  // namespace

PhysicsVehicle::~PhysicsVehicle() { UnInitialize(); }

void PhysicsVehicle::Initialize(btDiscreteDynamicsWorld* world, btRigidBody* chassis, hmVector3 position,
                                PhysicsVehicleInfo* info, void* owner) {
  if (mInitialized) UnInitialize();
  mWorld = world;
  mOwnsChassis = chassis == nullptr;
  if (chassis == nullptr) {
    btBoxShape* box = PhysicsKit::NewShape<btBoxShape>(
        btVector3(info->chassisHalfExtentX, info->chassisHalfExtentY, info->chassisHalfExtentZ));
    btVector3 inertia;
    box->calculateLocalInertia(info->chassisMass, inertia);
    btRigidBody::btRigidBodyConstructionInfo ci(info->chassisMass, nullptr, box, inertia);
    ci.m_friction = 0.8f;
    KitBody* body = new KitBody(ci);
    PhysicsKit::ShapeRelease(box);
    PhysicsKit::SetFilterInfo(body, PhysicsManager::CalculateFilterInfo(kWheelRayLayer));
    PhysicsKit::ApplyMotion(body, 4, info->chassisMass, &inertia);
    chassis = body;
  }
  mChassis = chassis;
  KitBody* body = static_cast<KitBody*>(chassis);
  mParts = new PhysicsKit::VehicleParts{nullptr, *info};
  if (!mOwnsChassis) {
    // The body changes shape: the world sorts it anew when it rejoins below.
    PhysicsKit::RemoveBody(body);
    PhysicsKit::ShiftCentreOfMass(body, mParts, PhysicsKit::kChassisCentreOfMass);
  }
  btTransform t = body->getWorldTransform();
  t.setOrigin(AsBtVector3(position));
  SetChassisTransform(t);
  // The record's unit inertia, scaled by the mass: roll about the forward X
  // axis, yaw about up, pitch about the right-hand Z axis.
  const float mass = body->getInvMass() > 0.0f ? 1.0f / body->getInvMass() : info->chassisMass;
  if (info->chassisUnitInertiaRoll > 0.0f && info->chassisUnitInertiaYaw > 0.0f && info->chassisUnitInertiaPitch > 0.0f) {
    const btVector3 inertia(info->chassisUnitInertiaRoll * mass, info->chassisUnitInertiaYaw * mass,
                            info->chassisUnitInertiaPitch * mass);
    body->mInertia = inertia;
    body->setMassProps(mass, inertia);
    body->updateInertiaTensor();
  }
  mParts->raycaster = new PhysicsKit::WheelRaycaster(world, chassis, PhysicsManager::CalculateFilterInfo(kWheelRayLayer),
                                                     &WheelFilter());
  btRaycastVehicle::btVehicleTuning tuning;
  tuning.m_suspensionStiffness = info->suspensionStrength;
  tuning.m_suspensionCompression = info->suspensionDampingCompression;
  tuning.m_suspensionDamping = info->suspensionDampingRelaxation;
  tuning.m_frictionSlip = info->wheelFriction[0] * info->wheelMaxFrictionFactor;
  mVehicle = new KitVehicle(tuning, chassis, mParts->raycaster, mParts->info);
  mVehicle->setCoordinateSystem(2, 1, 0);
  const btVector3 down(0, -1, 0), axle(0, 0, 1);
  for (int w = 0; w < 4; ++w) {
    const bool front = w < 2;
    const float z = (w == 0 || w == 2) ? -(front ? info->hardpointFrontZ : info->hardpointBackZ)
                                       : (front ? info->hardpointFrontZ : info->hardpointBackZ);
    // Hardpoints are in chassis space; the body's frame is at the centre of mass.
    const btVector3 hardpoint = btVector3(front ? info->hardpointFrontX : info->hardpointBackX,
                                          front ? info->hardpointFrontY : info->hardpointBackY, z) -
                                mParts->centreOfMass;
    btWheelInfo& wheel =
        mVehicle->addWheel(hardpoint, down, axle, info->suspensionLength[w], info->wheelRadius, tuning, front);
    wheel.m_rollInfluence = info->torqueRollFactor;
    wheel.m_maxSuspensionTravelCm = info->suspensionLength[w] * 100.0f;
    // Enough to carry the car with its wheels at twice gravity.
    wheel.m_maxSuspensionForce = mass * 9.81f * 2.0f * 4.0f;
  }
  mVehicle->resetSuspension();
  PhysicsKit::AddBody(world, body);
  body->setActivationState(DISABLE_DEACTIVATION);
  world->addAction(mVehicle);
  mOwner = owner;
  mTag = PhysicsUserData(PhysicsUserData::TYPE_VEHICLE, this);
  mChassisTag = chassis->getUserPointer();
  chassis->setUserPointer(&mTag);
  mAerodynamics[0] = mAerodynamics[1] = info->aerodynamics;
  mRenderHeightOffset = info->renderHeightOffset;
  mInitialized = true;
}

void PhysicsVehicle::UnInitialize() {
  if (!mInitialized) return;
  if (mWorld != nullptr) mWorld->removeAction(mVehicle);
  PhysicsKit::RemoveBody(static_cast<KitBody*>(mChassis));
  delete mVehicle;
  mVehicle = nullptr;
  PhysicsKit::RestoreCentreOfMass(static_cast<KitBody*>(mChassis), mParts, ChassisTransform());
  delete mParts->raycaster;
  delete mParts;
  mParts = nullptr;
  // A borrowed chassis gets back the tag its scene gave it.
  mChassis->setUserPointer(mChassisTag);
  if (mOwnsChassis) delete static_cast<KitBody*>(mChassis);
  mChassis = nullptr;
  mWorld = nullptr;
  mInitialized = false;
}

void PhysicsVehicle::Update(int) {
  if (mChassis != nullptr) mChassis->activate(true);
}

void PhysicsVehicle::Reset() { SetMotionFixed(false); }

void PhysicsVehicle::SetMotionFixed(bool fixed) {
  KitBody* body = static_cast<KitBody*>(mChassis);
  PhysicsKit::ApplyMotion(body, fixed ? 7 : body->mKitMotion == 7 ? 4 : body->mKitMotion, body->mMass);
  body->activate(true);
}

void PhysicsVehicle::SetDriverInput(float steering, float pedal, bool handbrake, bool reverse) {
  mVehicle->mInput = PhysicsKit::DriverInput{steering, pedal, handbrake, reverse};
}

btTransform PhysicsVehicle::ChassisTransform() const {
  const btTransform& body = mChassis->getWorldTransform();
  return btTransform(body.getBasis(), body * -mParts->centreOfMass);
}

void PhysicsVehicle::SetChassisTransform(const btTransform& chassis) {
  const btTransform body(chassis.getBasis(), chassis * mParts->centreOfMass);
  mChassis->setWorldTransform(body);
  mChassis->setInterpolationWorldTransform(body);
}

hmVector3 PhysicsVehicle::GetPos() const { return AsHmVector3(ChassisTransform().getOrigin()); }

void PhysicsVehicle::SetPos(hmVector3 p) {
  btTransform t = ChassisTransform();
  t.setOrigin(AsBtVector3(p));
  SetChassisTransform(t);
}

hmVector3 PhysicsVehicle::GetVel() const { return AsHmVector3(mChassis->getLinearVelocity()); }

void PhysicsVehicle::SetVel(hmVector3 v) {
  mChassis->activate(true);
  mChassis->setLinearVelocity(AsBtVector3(v));
}

void PhysicsVehicle::SetAngularVelocity(hmVector3 v) {
  mChassis->activate(true);
  mChassis->setAngularVelocity(AsBtVector3(v));
}

hmMatrix4 PhysicsVehicle::GetBodyMat() const { return AsHmMatrix4(ChassisTransform()); }

void PhysicsVehicle::SetBodyMat(hmMatrix4 m) { SetChassisTransform(AsBtTransform(m)); }

hmVector3 PhysicsVehicle::GetDir() const {
  const btVector3 x = mChassis->getWorldTransform().getBasis().getColumn(0).normalized();
  return AsHmVector3(x);
}

float PhysicsVehicle::GetRot() const { return hmAngle(GetDir()).GetValue(); }

void PhysicsVehicle::SetDir(hmVector3 dir) {
  // The chassis's forward is its X axis, whose heading is a quarter turn more
  // than that of its rotation about +Y.
  const float heading = hmAngle(dir).GetValue();
  btTransform t = ChassisTransform();
  t.setRotation(btQuaternion(btVector3(0, 1, 0), heading - 1.5707964f));
  SetChassisTransform(t);
}

float PhysicsVehicle::GetSpeed() const { return mVehicle->getCurrentSpeedKmHour() / 3.6f; }

hmVector3 PhysicsVehicle::GetWheelPos(int wheel) const {
  if (wheel < 0 || wheel >= mVehicle->getNumWheels()) return GetPos();
  mVehicle->updateWheelTransform(wheel, false);
  return AsHmVector3(mVehicle->getWheelInfo(wheel).m_worldTransform.getOrigin());
}

hmMatrix4 PhysicsVehicle::GetWheelMat(int wheel) const {
  if (wheel < 0 || wheel >= mVehicle->getNumWheels()) return GetBodyMat();
  mVehicle->updateWheelTransform(wheel, false);
  return AsHmMatrix4(mVehicle->getWheelInfo(wheel).m_worldTransform);
}

namespace {

// The drawing transform: the rotation in front of the curved-world model
// matrix of the position raised by the render offset.
hmMatrix4 Raised(hmMatrix4 m, float offset) {
  const hmVector3 position(m(3, 0), m(3, 1) + offset, m(3, 2));
  m(3, 0) = m(3, 1) = m(3, 2) = 0.0f;
  hmMatrix4 bend;
  PhysicsCalcRenderingModelMatrix(position, bend);
  hmMatrix4 out;
  hmMult(m, bend, out);
  return out;
}

}  // namespace

hmMatrix4 PhysicsVehicle::GetBodyRenderMat() const { return Raised(GetBodyMat(), mRenderHeightOffset); }
hmMatrix4 PhysicsVehicle::GetWheelRenderMat(int wheel) const { return Raised(GetWheelMat(wheel), mRenderHeightOffset); }

bool PhysicsVehicle::GetWheelsOnGround() const { return mVehicle != nullptr && mVehicle->mWheelsOnGround; }
bool PhysicsVehicle::SetGearRatios(const float* ratios, int count) {
  return mVehicle != nullptr && mVehicle->mDrivetrain.SetGearRatios(ratios, count);
}
hmVector3 PhysicsVehicle::GetCentreOfMass() const {
  return AsHmVector3(mChassis->getCenterOfMassPosition());
}
int PhysicsVehicle::GetCurrentGear() const { return mVehicle != nullptr ? mVehicle->mDrivetrain.GetGear() : 0; }
float PhysicsVehicle::GetRPM() const { return mVehicle != nullptr ? mVehicle->mDrivetrain.GetRPM() : 0.0f; }

const PhysicsKit::TyreMarks* PhysicsVehicle::GetTyreMarks() const {
  return mVehicle != nullptr ? &mVehicle->mTyreMarks : nullptr;
}

void PhysicsVehicle::SetFrictionOverride(bool on, float value) {
  if (mVehicle == nullptr) return;
  mVehicle->mFrictionOverride = on;
  mVehicle->mFrictionOverrideValue = value;
}
