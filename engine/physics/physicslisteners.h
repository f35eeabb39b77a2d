// The game's contact and overlap callbacks. Minigames derive from these and
// override the callbacks; the defaults accept everything and do nothing.
#pragma once

#include "engine/physics/physicsuserdata.h"

class btCollisionObject;
class PhysicsRigidBody;

// Contacts on one body. Attaches to the body on construction and detaches on
// destruction.
class PhysicsRigidBodyListener {
 public:
  explicit PhysicsRigidBodyListener(PhysicsRigidBody* body);
  virtual ~PhysicsRigidBodyListener();
  PhysicsRigidBodyListener(const PhysicsRigidBodyListener&) = delete;
  PhysicsRigidBodyListener& operator=(const PhysicsRigidBodyListener&) = delete;

  // False rejects the contact: the bodies pass through each other at it.
  virtual bool ContactAddedCallback(const PhysicsUserData* other, unsigned int otherLayer,
                                    const PhysicsContactPoint* point, float projectedVelocity);
  virtual void ContactConfirmedCallback(const PhysicsUserData* other, unsigned int otherLayer,
                                        const PhysicsContactPoint* point, float projectedVelocity);
  virtual void ContactRemovedCallback(const PhysicsUserData* other, unsigned int otherLayer);
  virtual void ContactProcessCallback(const PhysicsUserData* other, unsigned int otherLayer,
                                      const PhysicsContactPoint* point);

  PhysicsRigidBody* mBody;
  bool mAddedEnabled = true;
  bool mConfirmedEnabled = true;
  bool mRemovedEnabled = true;
  bool mProcessEnabled = true;

 private:
  class InternalListener;
  InternalListener* mInternal = nullptr;
};

// Overlaps of a trigger volume. Reference counted: a volume made without a
// listener owns a default one.
class PhysicsPhantomListener {
 public:
  PhysicsPhantomListener() = default;
  virtual ~PhysicsPhantomListener() = default;
  PhysicsPhantomListener(const PhysicsPhantomListener&) = delete;
  PhysicsPhantomListener& operator=(const PhysicsPhantomListener&) = delete;

  void addReference() { ++mReferences; }
  void removeReference();
  int getReferenceCount() const { return mReferences; }

  // Something started or stopped overlapping the volume; these find its tag
  // and pass it on.
  virtual void phantomEnterEvent(const btCollisionObject* phantom, const btCollisionObject* other);
  virtual void phantomLeaveEvent(const btCollisionObject* phantom, const btCollisionObject* other);
  virtual void OverlapAddedCallback(const PhysicsUserData* other);
  virtual void OverlapRemovedCallback(const PhysicsUserData* other);

 private:
  friend class PhysicsManager;
  int mReferences = 1;
  bool mPooled = false;  // made by the manager from the default pool
};
