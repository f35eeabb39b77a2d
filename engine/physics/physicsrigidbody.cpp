/*
 * Wraps library bodies as the game's rigid bodies and trigger volumes. Initialize takes ownership
 * of a body and points its user pointer at a tag inside the wrapper, which is how a body found in
 * the world leads back to game data. The wrapper must therefore stay at one address while it holds
 * the body. Position, velocity and motion calls use the body unchecked, so they need a non-null
 * one, and it must be a KitBody because of the casts. UnInitialize, also run by the destructors,
 * deletes it.
 */
#include "engine/physics/physicsrigidbody.h"

#include "engine/physics/physicskit.h"

using PhysicsKit::KitBody;

namespace {

// Copies by value into the wrapper's own tag, so the body's user pointer stays right and the
// caller's tag need not outlive the call.
void CopyTag(PhysicsUserData& to, const PhysicsUserData* from) {
  to.mType = from->mType;
  to.mMaterial = from->mMaterial;
  to.mOwner = from->mOwner;
  to.mId = from->mId;
}

// Deleting a kit body also takes it out of the world it is still in.
void DeleteBody(btRigidBody*& body) {
  delete static_cast<KitBody*>(body);
  body = nullptr;
}

// The interpolation transform moves too, or the library would blend from the old place. Activation
// is forced because a sleeping body would not react to its new surroundings.
void SetOrigin(btRigidBody* body, const btTransform& t) {
  body->setWorldTransform(t);
  body->setInterpolationWorldTransform(t);
  body->activate(true);
}

}  // namespace

PhysicsRigidBody::~PhysicsRigidBody() { UnInitialize(); }

void PhysicsRigidBody::Initialize(btRigidBody* body, const PhysicsUserData* tag) {
  mBody = body;
  mTag = PhysicsUserData(PhysicsUserData::TYPE_RIGID_BODY, this);
  // Only the material is taken from the given tag; the owner is this wrapper until SetUserData
  // replaces it.
  mTag.mMaterial = tag != nullptr ? tag->mMaterial : 0;
  if (mBody != nullptr) mBody->setUserPointer(&mTag);
  mInitialized = true;
}

void PhysicsRigidBody::UnInitialize() {
  if (mBody != nullptr) DeleteBody(mBody);
  mInitialized = false;
}

void PhysicsRigidBody::SetUserData(const PhysicsUserData* tag) {
  if (tag != nullptr) CopyTag(mTag, tag);
}

hmMatrix4 PhysicsRigidBody::GetMat() const { return AsHmMatrix4(mBody->getWorldTransform()); }
void PhysicsRigidBody::SetMat(const hmMatrix4& m) { SetOrigin(mBody, AsBtTransform(m)); }
hmVector3 PhysicsRigidBody::GetPos() const { return AsHmVector3(mBody->getWorldTransform().getOrigin()); }

void PhysicsRigidBody::SetPos(const hmVector3& p) {
  btTransform t = mBody->getWorldTransform();
  t.setOrigin(AsBtVector3(p));
  SetOrigin(mBody, t);
}

// Replaces the whole rotation with a turn about the Y axis, so any tilt is lost while the position
// stays.
void PhysicsRigidBody::SetRot(const hmAngle& a) {
  btTransform t = mBody->getWorldTransform();
  t.setRotation(btQuaternion(btVector3(0, 1, 0), a.GetValue()));
  SetOrigin(mBody, t);
}

hmVector3 PhysicsRigidBody::GetXDir() const { return AsHmVector3(mBody->getWorldTransform().getBasis().getColumn(0)); }
hmVector3 PhysicsRigidBody::GetZDir() const { return AsHmVector3(mBody->getWorldTransform().getBasis().getColumn(2)); }

void PhysicsRigidBody::SetLinearVelocity(const hmVector3& v) {
  mBody->activate(true);
  mBody->setLinearVelocity(AsBtVector3(v));
}

void PhysicsRigidBody::SetAngularVelocity(const hmVector3& v) {
  mBody->activate(true);
  mBody->setAngularVelocity(AsBtVector3(v));
}

hmVector3 PhysicsRigidBody::GetLinearVelocity() const { return AsHmVector3(mBody->getLinearVelocity()); }
hmVector3 PhysicsRigidBody::GetAngularVelocity() const { return AsHmVector3(mBody->getAngularVelocity()); }

void PhysicsRigidBody::ApplyForce(float deltaTime, const hmVector3& force) {
  mBody->activate(true);
  // Force times time is an impulse: 10 over 0.5 seconds gives 5, which changes the speed of a mass
  // of 2 by 2.5.
  mBody->applyCentralImpulse(AsBtVector3(force) * deltaTime);
}

float PhysicsRigidBody::GetMass() const {
  // The library stores a zero inverse mass for bodies that cannot be pushed, and these report mass
  // 0.
  const float inv = mBody->getInvMass();
  return inv > 0.0f ? 1.0f / inv : 0.0f;
}

void PhysicsRigidBody::SetQualityType(PhysicsQualityType q) {
  if (q < -1 || q > 5) return;
  KitBody* body = static_cast<KitBody*>(mBody);
  // Stored one higher than passed, so -1 to 5 become 0 to 6, and the sweep below applies to 4 and
  // 5.
  body->mKitQuality = q + 1;
  // The two fastest qualities sweep the body through its step so it cannot
  // tunnel through thin level geometry.
  if (body->mKitQuality >= 5) {
    btVector3 centre;
    btScalar radius;
    body->getCollisionShape()->getBoundingSphere(centre, radius);
    // With a bounding radius of 2, sweeping starts once a step moves the body more than 1, using a
    // sphere of radius 0.8.
    body->setCcdMotionThreshold(radius * 0.5f);
    body->setCcdSweptSphereRadius(radius * 0.4f);
  } else {
    // A zero threshold turns the sweep off.
    body->setCcdMotionThreshold(0.0f);
  }
}

void PhysicsRigidBody::SetMotionType(PhysicsMotionType m) {
  if (m < 0 || m > 7) return;
  KitBody* body = static_cast<KitBody*>(mBody);
  // Motion types are also shifted by one, and the mass comes from the kit body's own field.
  PhysicsKit::ApplyMotion(body, m + 1, body->mMass);
  body->activate(true);
}

PhysicsPhantom::~PhysicsPhantom() { UnInitialize(); }

void PhysicsPhantom::Initialize(btRigidBody* body, const PhysicsUserData* tag) {
  // A second Initialize deletes the body already held before taking the new one.
  if (mInitialized) UnInitialize();
  mBody = body;
  mTag = PhysicsUserData(PhysicsUserData::TYPE_PHANTOM, this);
  mTag.mMaterial = tag != nullptr ? tag->mMaterial : 0;
  if (mBody != nullptr) mBody->setUserPointer(&mTag);
  mInitialized = true;
}

void PhysicsPhantom::UnInitialize() {
  if (mBody != nullptr) DeleteBody(mBody);
  // Drops whatever owner, id and material SetUserData had put in the tag.
  mTag = PhysicsUserData(PhysicsUserData::TYPE_PHANTOM, this);
  mInitialized = false;
}

void PhysicsPhantom::SetUserData(const PhysicsUserData* tag) {
  if (tag != nullptr) CopyTag(mTag, tag);
}

hmVector3 PhysicsPhantom::GetPos() const { return AsHmVector3(mBody->getWorldTransform().getOrigin()); }

void PhysicsPhantom::SetPos(const hmVector3& p) {
  btTransform t = mBody->getWorldTransform();
  t.setOrigin(AsBtVector3(p));
  SetOrigin(mBody, t);
}

void PhysicsPhantom::SetMat(const hmMatrix4& m) { SetOrigin(mBody, AsBtTransform(m)); }
