// A moving kid (a character proxy that walks to a destination at a speed each
// frame) and a kid that never moves (a fixed capsule).
#pragma once

#include "engine/physics/physicscharacter.h"

// Only pointers to Bullet types are used here, so forward declarations are enough. Code that looks
// inside those types must include the library itself.
class btCapsuleShape;
class btConvexShape;
class btRigidBody;
namespace PhysicsKit {
class CharacterProxy;
class CharacterContext;
class ProxyPhantom;
}  // namespace PhysicsKit

class PhysicsDynamicCharacter : public PhysicsCharacter {
 public:
  static constexpr float kHeightOffset = 0.05f;

  PhysicsDynamicCharacter(PhysicsCharacterHost* character, const hmVector3* position, PhysicsManager* manager);
  ~PhysicsDynamicCharacter() override;

  void Update(int ms) override;
  bool IsStatic() const override { return false; }
  // Only stores the value, as SetOrientation does; calling it moves nothing by itself.
  void SetSpeed(float speed) override { mSpeed = speed; }
  void SetOrientation(float orientation) override { mOrientation = orientation; }
  void SetDestination(const hmVector3* destination) override;
  void SetPosition(const hmVector3* position) override;
  hmVector3 GetPosition() const override;
  void OverrideShape(btCollisionShape* shape) override;
  void RevertToDefaultShape() override;
  void OverrideGravity(const hmVector3* gravity) override;
  void ApplyVelocity(const hmVector3* velocity, int ms) override;
  btCollisionObject* KitObject() const override;

  // Can be null, since mProxy starts out that way.
  PhysicsKit::CharacterProxy* GetProxy() const { return mProxy; }
  // The context's state: 0 on ground, 1 jumping, 2 in air, 3 climbing.
  int GetCharacterState() const;

  // Set by an overlap listener: this frame's update does not snap the kid.
  bool mNoSnap = false;

 private:
  void WorldChanged() override;
  void UseShape(btCollisionShape* shape);

  float mSpeed = 0.0f;
  float mOrientation = 0.0f;
  hmVector3 mDestination{0.0f, 0.0f, 0.0f};
  // Kept apart from mDestination because that starts at the origin, which is also a place a kid
  // may be sent.
  bool mDestinationSet = false;
  hmVector3 mPushedVelocity{0.0f, 0.0f, 0.0f};
  hmVector3 mPushChangePerSecond{0.0f, 0.0f, 0.0f};
  int mPushRemainingMs = 0;
  // The push is timed in milliseconds while its change is per second, so 250 ms counts as 0.25 of
  // mPushChangePerSecond.
  int mPushTotalMs = 0;
  btCollisionShape* mCurrentShape = nullptr;
  // Held next to mCurrentShape so that an overridden shape can be undone.
  btCapsuleShape* mDefaultShape = nullptr;
  PhysicsKit::ProxyPhantom* mPhantom = nullptr;
  PhysicsKit::CharacterProxy* mProxy = nullptr;
  PhysicsKit::CharacterContext* mContext = nullptr;
  hmVector3 mGravityOverride{0.0f, 0.0f, 0.0f};
  // A separate flag, because zero gravity is itself a valid override.
  bool mGravityOverridePending = false;
};

class PhysicsStaticCharacter : public PhysicsCharacter {
 public:
  static constexpr float kHeightOffset = 0.05f;

  PhysicsStaticCharacter(PhysicsCharacterHost* character, const hmVector3* position, PhysicsManager* manager);
  ~PhysicsStaticCharacter() override;

  // Movement calls are empty here, so callers can treat both kinds alike without asking IsStatic.
  void Update(int) override {}
  bool IsStatic() const override { return true; }
  void SetSpeed(float) override {}
  void SetOrientation(float) override {}
  void SetDestination(const hmVector3*) override {}
  void SetPosition(const hmVector3* position) override;
  hmVector3 GetPosition() const override;
  void ApplyVelocity(const hmVector3*, int) override {}
  btCollisionObject* KitObject() const override;

 private:
  // Must be a KitBody: AsKitBody casts each rigid body it is given to that type.
  btRigidBody* mBody = nullptr;
};
