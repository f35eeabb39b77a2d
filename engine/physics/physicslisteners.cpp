/*
 * Carries contact and overlap events from physics bodies to the game's callbacks. A rigid-body
 * listener hangs an inner sink on the body's chain; the sink checks the matching enable flag,
 * turns the other object into its tag and layer, and calls the owner's virtual callback. A phantom
 * listener takes its events directly and lives by a reference count, the last release destroying
 * it.
 */
#include "engine/physics/physicslisteners.h"

#include "engine/physics/physicskit.h"
#include "engine/physics/physicsrigidbody.h"
#include "foundation/base/MemMgr.h"

using PhysicsKit::FilterInfoOf;
using PhysicsKit::KitBody;
using PhysicsKit::TagOf;

class PhysicsRigidBodyListener::InternalListener : public PhysicsKit::BodyContactSink {
 public:
  explicit InternalListener(PhysicsRigidBodyListener* owner) : mOwner(owner) {}
  ~InternalListener() = default;

  bool Added(const btCollisionObject* other, const PhysicsContactPoint& point, float projectedVelocity) override {
    // With the callback off the contact is accepted; false would let the bodies pass through each
    // other.
    if (!mOwner->mAddedEnabled) return true;
    // The layer is the low five bits of the filter information: 67 & 31 gives 3.
    return mOwner->ContactAddedCallback(TagOf(other), FilterInfoOf(other) & 31, &point, projectedVelocity);
  }
  void Confirmed(const btCollisionObject* other, const PhysicsContactPoint& point, float projectedVelocity) override {
    if (mOwner->mConfirmedEnabled)
      mOwner->ContactConfirmedCallback(TagOf(other), FilterInfoOf(other) & 31, &point, projectedVelocity);
  }
  void Removed(const btCollisionObject* other) override {
    if (mOwner->mRemovedEnabled) mOwner->ContactRemovedCallback(TagOf(other), FilterInfoOf(other) & 31);
  }
  void Process(const btCollisionObject* other, const PhysicsContactPoint& point) override {
    if (mOwner->mProcessEnabled) mOwner->ContactProcessCallback(TagOf(other), FilterInfoOf(other) & 31, &point);
  }

 private:
  PhysicsRigidBodyListener* mOwner;
};

PhysicsRigidBodyListener::PhysicsRigidBodyListener(PhysicsRigidBody* body) : mBody(body) {
  mInternal = PhysicsKit::NewInPool<InternalListener>("PhysicsRigidBodyListener::InternalListener", this);
  // A wrapper with no Bullet body yet gets no sink, and nothing here attaches it later.
  if (mInternal != nullptr && body != nullptr && body->GetRigidBody() != nullptr)
    static_cast<KitBody*>(body->GetRigidBody())->AddSink(mInternal);
}

PhysicsRigidBodyListener::~PhysicsRigidBodyListener() {
  if (mInternal == nullptr) return;
  // The Bullet body is reached through mBody, so the listener must be destroyed while that wrapper
  // still exists.
  if (mBody != nullptr && mBody->GetRigidBody() != nullptr)
    static_cast<KitBody*>(mBody->GetRigidBody())->RemoveSink(mInternal);
  PhysicsKit::DeleteInPool(mInternal);
}

bool PhysicsRigidBodyListener::ContactAddedCallback(const PhysicsUserData*, unsigned int, const PhysicsContactPoint*,
                                                    float) {
  return true;
}
void PhysicsRigidBodyListener::ContactConfirmedCallback(const PhysicsUserData*, unsigned int,
                                                        const PhysicsContactPoint*, float) {}
void PhysicsRigidBodyListener::ContactRemovedCallback(const PhysicsUserData*, unsigned int) {}
void PhysicsRigidBodyListener::ContactProcessCallback(const PhysicsUserData*, unsigned int,
                                                      const PhysicsContactPoint*) {}

void PhysicsPhantomListener::removeReference() {
  // The creator holds the first reference. A volume given a listener adds a second, so the
  // listener outlasts the volume until its creator lets go too.
  if (--mReferences > 0) return;
  if (mPooled) {
    PhysicsKit::DeleteInPool(this);
  } else {
    delete this;
  }
}

void PhysicsPhantomListener::phantomEnterEvent(const btCollisionObject*, const btCollisionObject* other) {
  // Objects without a tag are dropped here; override phantomEnterEvent itself to see them.
  if (const PhysicsUserData* tag = TagOf(other)) OverlapAddedCallback(tag);
}

void PhysicsPhantomListener::phantomLeaveEvent(const btCollisionObject*, const btCollisionObject* other) {
  if (const PhysicsUserData* tag = TagOf(other)) OverlapRemovedCallback(tag);
}

void PhysicsPhantomListener::OverlapAddedCallback(const PhysicsUserData*) {}
void PhysicsPhantomListener::OverlapRemovedCallback(const PhysicsUserData*) {}
