/*
 * Drives a car on top of Bullet's raycast vehicle. Each step feeds the forward speed and the
 * driven wheels' mean spin to the drivetrain, then turns its output into steering, engine force
 * and brake impulse before the library's update consumes them. That update casts the wheel rays
 * through the raycaster here and calls back into the friction override, which scales how far tyre
 * forces turn the chassis. Tyre marks, extra yaw and spin damping come last, since they need the
 * new contacts and velocities.
 */
#include "engine/physics/kitvehicle.h"

#include <cmath>

#include "engine/physics/physicskit.h"
#include "engine/physics/physicsvehicle.h"
#include "engine/physics/wheelfriction.h"

namespace PhysicsKit {

namespace {

struct WheelRay : btCollisionWorld::ClosestRayResultCallback {
  WheelRay(const btVector3& from, const btVector3& to, const btCollisionObject* chassis, unsigned int info,
           const CollisionFilter* filter)
      : ClosestRayResultCallback(from, to), mChassis(chassis), mInfo(info), mFilter(filter) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    const btCollisionObject* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    // Admitting rigid bodies alone is what lets castRay upcast its hit without getting null. This
    // test stands in for the base callback's group and mask check.
    if (o == mChassis || o->getInternalType() != btCollisionObject::CO_RIGID_BODY || !o->hasContactResponse())
      return false;
    return mFilter == nullptr || mFilter->IsCollisionEnabled(mInfo, FilterInfoOf(o));
  }
  const btCollisionObject* mChassis;
  unsigned int mInfo;
  const CollisionFilter* mFilter;
};

}  // namespace

void* WheelRaycaster::castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) {
  WheelRay ray(from, to, mChassis, mFilterInfo, mFilter);
  mWorld->rayTest(from, to, ray);
  // Null tells the library that the wheel found no ground within its ray.
  if (!ray.hasHit()) return nullptr;
  result.m_hitPointInWorld = ray.m_hitPointWorld;
  result.m_hitNormalInWorld = ray.m_hitNormalWorld.normalized();
  result.m_distFraction = ray.m_closestHitFraction;
  return const_cast<btRigidBody*>(btRigidBody::upcast(ray.m_collisionObject));
}

KitVehicle::KitVehicle(const btVehicleTuning& tuning, btRigidBody* chassis, WheelRaycaster* raycaster,
                       const PhysicsVehicleInfo& info)
    : btRaycastVehicle(tuning, chassis, raycaster), mInfo(info) {
  mDrivetrain.Setup(info);
  mTyreMarks.Setup(info.minTyremarkEnergy, info.maxTyremarkEnergy);
}

void KitVehicle::updateVehicle(btScalar step) {
  // The library refreshes this speed inside its own update, so here it is still the previous
  // step's; 36 km/h gives 10 m/s.
  const float forward = getCurrentSpeedKmHour() / 3.6f;
  float spin = 0.0f;
  int driven = 0;
  for (int w = 0; w < getNumWheels(); ++w) {
    if (mInfo.wheelsTorqueRatio[w] <= 0.0f) continue;
    // The turn is the one the last update left, in radians: 0.5 over a 0.02 s step is 25 rad/s. A
    // zero step divides by 1 instead.
    spin += getWheelInfo(w).m_deltaRotation / (step > 0.0f ? step : 1.0f);
    ++driven;
  }
  if (driven > 0) spin /= float(driven);
  VehicleDrivetrain::Output out;
  mDrivetrain.Step(mInput, step, forward, spin, &out);
  float own[kVehicleWheels], grip[kVehicleWheels];
  for (int w = 0; w < kVehicleWheels; ++w) own[w] = mInfo.wheelFriction[w] * mInfo.wheelMaxFrictionFactor;
  EqualiseAxleFriction(mInfo.wheelAxle, own, mInfo.frictionEqualizer, grip);
  // Crawling with no throttle, the tyres hold where they stand instead of
  // letting the car creep.
  const bool holding = std::fabs(forward) < mInfo.maxVelocityForPositionalFriction &&
                       mDrivetrain.AnalogCurve(mInput.pedal) <= 0.0f;
  for (int w = 0; w < getNumWheels(); ++w) {
    btWheelInfo& wheel = getWheelInfo(w);
    if (w < 2) setSteeringValue(out.steeringAngle, w);
    const float radius = wheel.m_wheelsRadius > 0.0f ? wheel.m_wheelsRadius : 1.0f;
    if (holding) out.blocked[w] = true;
    // A braking wheel takes no drive: the library reads the brake only then.
    const bool braking = out.blocked[w] || out.brakeTorque[w] > 0.0f;
    applyEngineForce(braking ? 0.0f : out.wheelTorque[w] / radius, w);
    wheel.m_frictionSlip = mFrictionOverride ? mFrictionOverrideValue : grip[w];
    // The library's brake is the rolling impulse a wheel may take per step;
    // a blocked wheel takes what its tyre can grip.
    const float grip = wheel.m_wheelsSuspensionForce * step * wheel.m_frictionSlip;
    // Torque over radius is a force, and times the step an impulse: 300 Nm on a 0.3 m wheel for
    // 0.02 s gives 20 Ns. The suspension force behind the blocked case dates from the previous
    // update.
    setBrake(out.blocked[w] ? grip : out.brakeTorque[w] / radius * step, w);
  }
  btRaycastVehicle::updateVehicle(step);
  mWheelsOnGround = false;
  for (int w = 0; w < getNumWheels(); ++w) mWheelsOnGround = mWheelsOnGround || getWheelInfo(w).m_raycastInfo.m_isInContact;
  btRigidBody* chassis = getRigidBody();
  // A tyre slides with the car's speed where it lets go of the ground, and
  // wholly when its wheel is blocked.
  const float speed = chassis->getLinearVelocity().length();
  for (int w = 0; w < getNumWheels() && w < kVehicleWheels; ++w) {
    const btWheelInfo& wheel = getWheelInfo(w);
    const btVector3& at = wheel.m_raycastInfo.m_contactPointWS;
    const float point[3] = {at.x(), at.y(), at.z()};
    // The library's skid value is 1 at full grip, so 0.75 at 20 m/s yields 5, and a gripping,
    // unblocked wheel yields 0.
    const float energy = out.blocked[w] ? std::fabs(forward) : (1.0f - wheel.m_skidInfo) * speed;
    mTyreMarks.Step(w, wheel.m_raycastInfo.m_isInContact, point, energy);
  }
  // The extra turn goes the way the steered wheels turn the car: the other
  // way round when it backs.
  if (mWheelsOnGround && out.extraYawAcceleration != 0.0f) {
    const btVector3 up = chassis->getWorldTransform().getBasis().getColumn(1);
    const float way = forward < 0.0f ? -1.0f : 1.0f;
    chassis->setAngularVelocity(chassis->getAngularVelocity() + up * (way * out.extraYawAcceleration * step));
  }
  // Spin damping, harder right after a knock.
  const btVector3 omega = chassis->getAngularVelocity();
  // The spin tested here already includes the extra yaw. Dividing by 1 + damping * step shrinks it
  // without ever reversing it: damping 2 over 0.02 s leaves about 96%.
  const float damping = omega.length() > mInfo.collisionThreshold ? mInfo.collisionSpinDamping : mInfo.normalSpinDamping;
  if (damping > 0.0f) chassis->setAngularVelocity(omega / (1.0f + damping * step));
}

void KitVehicle::updateFriction(btScalar step) {
  btRigidBody* chassis = getRigidBody();
  const btVector3 before = chassis->getAngularVelocity();
  btRaycastVehicle::updateFriction(step);
  const btMatrix3x3& basis = chassis->getWorldTransform().getBasis();
  const btVector3 up = basis.getColumn(getUpAxis());
  const btVector3 right = basis.getColumn(getRightAxis());
  const btVector3 change = chassis->getAngularVelocity() - before;
  const btScalar yaw = change.dot(up), pitch = change.dot(right);
  // Only the turn added by this friction pass is scaled, and only about the up and right axes;
  // roll passes whole. With a yaw factor of 0.6, a yaw change of 0.5 rad/s is kept as 0.3.
  chassis->setAngularVelocity(before + change - up * (yaw * (1.0f - mInfo.torqueYawFactor)) -
                              right * (pitch * (1.0f - mInfo.torquePitchFactor)));
}

}  // namespace PhysicsKit
