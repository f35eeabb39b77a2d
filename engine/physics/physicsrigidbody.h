// The game's handles on one rigid body and on one trigger volume of the
// physics world. PhysicsManager makes both; the kit body must be out of the
// world before its handle lets it go.
#pragma once

#include "engine/physics/physicsuserdata.h"
#include "foundation/math/hmangle.h"

class btRigidBody;

// Quality types as the game names them (-1 to 5); the kit's value is one more.
enum PhysicsQualityType : int {
  PHYSICS_QUALITY_INVALID = -1,
  PHYSICS_QUALITY_FIXED = 0,
  PHYSICS_QUALITY_KEYFRAMED = 1,
  PHYSICS_QUALITY_DEBRIS = 2,
  PHYSICS_QUALITY_MOVING = 3,
  PHYSICS_QUALITY_CRITICAL = 4,
  PHYSICS_QUALITY_BULLET = 5,
};

// Motion types as the game names them (0 to 7); the kit's value is one more.
enum PhysicsMotionType : int {
  PHYSICS_MOTION_DYNAMIC = 0,
  PHYSICS_MOTION_SPHERE_INERTIA = 1,
  PHYSICS_MOTION_STABILIZED_SPHERE_INERTIA = 2,
  PHYSICS_MOTION_BOX_INERTIA = 3,
  PHYSICS_MOTION_STABILIZED_BOX_INERTIA = 4,
  PHYSICS_MOTION_KEYFRAMED = 5,
  PHYSICS_MOTION_FIXED = 6,
  PHYSICS_MOTION_THIN_BOX_INERTIA = 7,
};

class PhysicsRigidBody {
 public:
  PhysicsRigidBody() = default;
  virtual ~PhysicsRigidBody();
  PhysicsRigidBody(const PhysicsRigidBody&) = delete;
  PhysicsRigidBody& operator=(const PhysicsRigidBody&) = delete;

  void Initialize(btRigidBody* body, const PhysicsUserData* tag);
  void UnInitialize();

  void SetUserData(const PhysicsUserData* tag);
  PhysicsUserData* GetUserData() { return &mTag; }
  btRigidBody* GetRigidBody() const { return mBody; }
  bool IsInitialized() const { return mInitialized; }

  hmMatrix4 GetMat() const;
  void SetMat(const hmMatrix4& m);
  hmVector3 GetPos() const;
  void SetPos(const hmVector3& p);
  // Turns the body about +Y to the angle, keeping its position.
  void SetRot(const hmAngle& a);
  hmVector3 GetXDir() const;
  hmVector3 GetZDir() const;

  void SetLinearVelocity(const hmVector3& v);
  void SetAngularVelocity(const hmVector3& v);
  hmVector3 GetLinearVelocity() const;
  hmVector3 GetAngularVelocity() const;
  // The force over one time step, through the body's motion.
  void ApplyForce(float deltaTime, const hmVector3& force);
  float GetMass() const;
  void SetQualityType(PhysicsQualityType q);
  void SetMotionType(PhysicsMotionType m);

 protected:
  btRigidBody* mBody = nullptr;
  PhysicsUserData mTag{PhysicsUserData::TYPE_RIGID_BODY, this};
  bool mInitialized = false;
};

// A trigger volume: a fixed body that reports what overlaps it through its
// phantom listener and never pushes anything.
class PhysicsPhantom {
 public:
  PhysicsPhantom() = default;
  virtual ~PhysicsPhantom();
  PhysicsPhantom(const PhysicsPhantom&) = delete;
  PhysicsPhantom& operator=(const PhysicsPhantom&) = delete;

  void Initialize(btRigidBody* body, const PhysicsUserData* tag);
  void UnInitialize();
  void SetUserData(const PhysicsUserData* tag);
  PhysicsUserData* GetUserData() { return &mTag; }

  hmVector3 GetPos() const;
  void SetPos(const hmVector3& p);
  void SetMat(const hmMatrix4& m);
  btRigidBody* GetPhantom() const { return mBody; }

 private:
  btRigidBody* mBody = nullptr;
  PhysicsUserData mTag{PhysicsUserData::TYPE_PHANTOM, this};
  bool mInitialized = false;
};
