// A kid's collision presence in the physics world: a moving proxy or a fixed
// capsule behind one interface, and the listener that reports what a moving
// kid touches and overlaps.
#pragma once

#include "engine/physics/physicsuserdata.h"

class btCollisionObject;
class btCollisionShape;
class PhysicsManager;

// What the physics layer reads and writes of the kid it stands for. The world
// layer's character implements it.
class PhysicsCharacterHost {
 public:
  virtual float GetCollisionRadius() const = 0;
  virtual float GetCollisionHeight() const = 0;
  // Places the kid's state position and marks it changed.
  virtual void SetStatePosition(const hmVector3& position) = 0;

 protected:
  ~PhysicsCharacterHost() = default;
};

class PhysicsCharacter {
 public:
  explicit PhysicsCharacter(PhysicsCharacterHost* character) : mCharacter(character) {}
  // Derived characters leave their world in their own destructors, while
  // what the world holds still exists.
  virtual ~PhysicsCharacter() = default;
  PhysicsCharacter(const PhysicsCharacter&) = delete;
  PhysicsCharacter& operator=(const PhysicsCharacter&) = delete;

  virtual void Update(int ms) = 0;
  virtual bool IsStatic() const = 0;
  virtual void SetSpeed(float speed) = 0;
  virtual void SetOrientation(float orientation) = 0;
  virtual void SetDestination(const hmVector3* destination) = 0;
  virtual void SetPosition(const hmVector3* position) = 0;
  virtual hmVector3 GetPosition() const = 0;
  virtual void OverrideShape(btCollisionShape*) {}
  virtual void RevertToDefaultShape() {}
  virtual void OverrideGravity(const hmVector3*) {}
  virtual void ApplyVelocity(const hmVector3* velocity, int ms) = 0;

  void AddToWorld(PhysicsManager* manager);
  void RemoveFromCurrentWorld();

  PhysicsUserData* GetUserData() { return &mTag; }
  PhysicsManager* GetManager() const { return mManager; }
  const hmVector3& GetGravity() const { return mGravity; }
  PhysicsCharacterHost* GetCharacter() const { return mCharacter; }
  // The object the world holds for this character: the proxy's shape phantom
  // or the fixed body.
  virtual btCollisionObject* KitObject() const = 0;

 protected:
  // The character joined or left a world.
  virtual void WorldChanged() {}

  PhysicsUserData mTag{PhysicsUserData::TYPE_CHARACTER, this};
  hmVector3 mGravity{0.0f, -9.81f, 0.0f};
  PhysicsCharacterHost* mCharacter;
  PhysicsManager* mManager = nullptr;
};

class PhysicsCharacterListener {
 public:
  explicit PhysicsCharacterListener(PhysicsCharacter* character);
  virtual ~PhysicsCharacterListener();
  PhysicsCharacterListener(const PhysicsCharacterListener&) = delete;
  PhysicsCharacterListener& operator=(const PhysicsCharacterListener&) = delete;

  virtual void CharacterInteractionCallback(const PhysicsUserData* other, const PhysicsContactPoint* point);
  virtual void ObjectInteractionCallback(const PhysicsUserData* other, const PhysicsContactPoint* point);
  virtual void ContactAddedCallback(const PhysicsUserData* other, const PhysicsContactPoint* point);
  virtual void ContactRemovedCallback(const PhysicsUserData* other, const PhysicsContactPoint* point);
  // False keeps the kid from colliding with that object.
  virtual bool OverlapAddedCallback(const PhysicsUserData* other);
  virtual void OverlapRemovedCallback(const PhysicsUserData* other, bool wasAdded);

  PhysicsCharacter* mCharacter;
  // Off: moving bodies the kid touches do not carry it along.
  bool mKeepSurfaceVelocity = true;

 private:
  class InternalListener;
  InternalListener* mInternal = nullptr;
};
