// The ray-cast vehicle with the game's drivetrain on top: wheel rays on one
// collision layer that never see the car's own chassis, the wheels-on-ground
// flag after each pass, the ground-friction override and the spin damper.
#pragma once

#include <btBulletDynamicsCommon.h>

#include "engine/physics/collisionfilter.h"
#include "engine/physics/tyremarks.h"
#include "engine/physics/vehicledrivetrain.h"

namespace PhysicsKit {

class WheelRaycaster : public btVehicleRaycaster {
 public:
  WheelRaycaster(btCollisionWorld* world, const btCollisionObject* chassis, unsigned int filterInfo,
                 const CollisionFilter* filter)
      : mWorld(world), mChassis(chassis), mFilterInfo(filterInfo), mFilter(filter) {}
  void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override;

 private:
  btCollisionWorld* mWorld;
  const btCollisionObject* mChassis;
  unsigned int mFilterInfo;
  const CollisionFilter* mFilter;
};

ATTRIBUTE_ALIGNED16(class) KitVehicle : public btRaycastVehicle {
 public:
  BT_DECLARE_ALIGNED_ALLOCATOR();
  KitVehicle(const btVehicleTuning& tuning, btRigidBody* chassis, WheelRaycaster* raycaster,
             const PhysicsVehicleInfo& info);
  void updateVehicle(btScalar step) override;
  // The tyres' impulses, with the pitch and yaw they give the chassis scaled
  // by the record's torque factors (roll is scaled by the library's roll
  // influence, where the impulse is applied).
  void updateFriction(btScalar step) override;

  DriverInput mInput;
  VehicleDrivetrain mDrivetrain;
  TyreMarks mTyreMarks;
  bool mWheelsOnGround = false;
  bool mFrictionOverride = false;
  float mFrictionOverrideValue = 0.0f;

 private:
  const PhysicsVehicleInfo& mInfo;
};

}  // namespace PhysicsKit
