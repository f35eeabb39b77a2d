/*
 * Drives a kid's capsule through the physics world, or stands a fixed capsule in for it, and
 * passes what the moving one meets to a listener. Speed, destination and gravity override are
 * wishes stored between frames; Update turns them into input for the character context, gives the
 * resulting velocity to the proxy, integrates it and clears them, so they have to be set again for
 * the next update. Both kinds of character join and leave worlds through the base class, which
 * calls WorldChanged afterwards. Positions passed in and out leave out kHeightOffset, which is
 * added on the way in and taken off on the way out.
 */
#include "engine/physics/physicsdynamiccharacter.h"

#include <cmath>

#include "engine/physics/charactercontext.h"
#include "engine/physics/characterproxy.h"
#include "engine/physics/physicskit.h"
#include "engine/physics/physicsmanager.h"
#include "foundation/system/printstr.h"

using PhysicsKit::CharacterProxy;
using PhysicsKit::TagOf;

namespace {

constexpr float kTwoPi = 6.2831855f;

float Clamp1(float v) { return v < -1.0f ? -1.0f : (v > 1.0f ? 1.0f : v); }

}  // namespace

// The old world is left first, so a character is never in two. Null just leaves. mManager is set
// before WorldChanged, because overrides read the new world from it.
void PhysicsCharacter::AddToWorld(PhysicsManager* manager) {
  RemoveFromCurrentWorld();
  mManager = manager;
  if (manager == nullptr) return;
  mGravity = manager->GetGravity();
  manager->AddPhysicsCharacterToWorld(this);
  WorldChanged();
}

// Does nothing when the character is in no world, so it can be called repeatedly. The manager is
// cleared before WorldChanged, which lets the override see that there is no world any more.
void PhysicsCharacter::RemoveFromCurrentWorld() {
  if (mManager == nullptr) return;
  mManager->RemovePhysicsCharacterFromWorld(this);
  mManager = nullptr;
  mGravity = hmVector3(0.0f, -9.81f, 0.0f);
  WorldChanged();
}

PhysicsDynamicCharacter::PhysicsDynamicCharacter(PhysicsCharacterHost* character, const hmVector3* position,
                                                 PhysicsManager* manager)
    : PhysicsCharacter(character) {
  const float r = character->GetCollisionRadius();
  const float h = character->GetCollisionHeight();
  // Length of the straight part between the two round ends: height 1.2 and radius 0.3 give 0.6. A
  // kid no taller than its own diameter gets 0, which makes a sphere.
  const float length = h - 2.0f * r > 0.0f ? h - 2.0f * r : 0.0f;
  // The capsule covers the kid from its feet to its height; the library's
  // capsule sits around its centre.
  mDefaultShape = PhysicsKit::NewShape<btCapsuleShape>(r, length);
  mCurrentShape = mDefaultShape;
  mPhantom = new PhysicsKit::ProxyPhantom;
  mPhantom->setCollisionShape(mDefaultShape);
  mPhantom->setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE | btCollisionObject::CF_CHARACTER_OBJECT);
  mPhantom->setUserPointer(&mTag);
  PhysicsKit::SetFilterInfo(mPhantom, PhysicsManager::CalculateFilterInfo(manager != nullptr ? 3 : 0));
  CharacterProxy::Cinfo info;
  info.position = AsBtVector3(*position) + btVector3(0, kHeightOffset, 0);
  info.up = btVector3(0, 1, 0);
  info.dynamicFriction = 1.0f;
  info.staticFriction = 0.0f;
  info.keepDistance = 0.05f;
  info.userPlanes = 4;
  info.maxCharacterSpeedForSolver = 20.0f;
  info.maxSlope = 1.0f;
  // The offset lifts the shape's centre above the proxy's position, so that position is the
  // capsule's lowest point. With radius 0.3 and length 0.6 the lift is 0.6, half the full height.
  mProxy = new CharacterProxy(info, mPhantom, mDefaultShape, btVector3(0, r + length * 0.5f, 0));
  mContext = new PhysicsKit::CharacterContext({20.0f, 1.0f}, {20.0f, 1.0f});
  // Has to come last: it calls WorldChanged, which uses mProxy.
  AddToWorld(manager);
}

// The world is left here and not in the base destructor, where WorldChanged would no longer reach
// this class and the proxy would be gone. The proxy is deleted before the phantom and the shape it
// was given.
PhysicsDynamicCharacter::~PhysicsDynamicCharacter() {
  RemoveFromCurrentWorld();
  delete mContext;
  delete mProxy;
  delete mPhantom;
  PhysicsKit::ShapeRelease(mDefaultShape);
}

// Outside a world the proxy gets null for both, so it keeps no pointer into a manager it has left.
void PhysicsDynamicCharacter::WorldChanged() {
  mProxy->SetWorld(mManager != nullptr ? mManager->GetWorld() : nullptr,
                   mManager != nullptr ? &mManager->GetCollisionFilter() : nullptr);
}

btCollisionObject* PhysicsDynamicCharacter::KitObject() const { return mPhantom; }

int PhysicsDynamicCharacter::GetCharacterState() const { return mContext->GetState(); }

void PhysicsDynamicCharacter::SetDestination(const hmVector3* destination) {
  mDestination = *destination;
  mDestinationSet = true;
}

void PhysicsDynamicCharacter::SetPosition(const hmVector3* position) {
  mProxy->SetPosition(AsBtVector3(*position) + btVector3(0, kHeightOffset, 0));
}

hmVector3 PhysicsDynamicCharacter::GetPosition() const {
  return AsHmVector3(mProxy->GetPosition() - btVector3(0, kHeightOffset, 0));
}

// Swaps the shape while the character is out of the world, so that the world never sees it change
// underneath. The manager is remembered first because leaving clears mManager. The shape must be
// convex, as the cast below is unchecked, and joining again reloads mGravity from the manager.
void PhysicsDynamicCharacter::UseShape(btCollisionShape* shape) {
  PhysicsManager* manager = mManager;
  RemoveFromCurrentWorld();
  mPhantom->setCollisionShape(shape);
  // Only the default capsule sits around its centre; other shapes are placed
  // with their own origin at the proxy's position.
  const float r = mDefaultShape->getRadius();
  const btVector3 offset = shape == mDefaultShape ? btVector3(0, r + mDefaultShape->getHalfHeight(), 0)
                                                  : btVector3(0, 0, 0);
  mProxy->SetShape(static_cast<btConvexShape*>(shape), offset);
  AddToWorld(manager);
  mCurrentShape = shape;
}

void PhysicsDynamicCharacter::OverrideShape(btCollisionShape* shape) {
  // Outside a world the request is dropped, not kept for later.
  if (mManager == nullptr || shape == nullptr || shape == mCurrentShape) return;
  // The proxy sweeps its shape through the world, which only a convex shape
  // can do.
  if (!shape->isConvex()) {
    PRINT_string("PhysicsDynamicCharacter: a proxy shape must be convex\n");
    return;
  }
  UseShape(shape);
}

void PhysicsDynamicCharacter::RevertToDefaultShape() {
  if (mManager == nullptr || mCurrentShape == mDefaultShape) return;
  UseShape(mDefaultShape);
}

// Holds for one update only; a lasting override has to be given again before each one.
void PhysicsDynamicCharacter::OverrideGravity(const hmVector3* gravity) {
  mGravityOverride = *gravity;
  mGravityOverridePending = true;
}

// A new push replaces one still running. Update adds it to the walking input.
void PhysicsDynamicCharacter::ApplyVelocity(const hmVector3* velocity, int ms) {
  // A push needs a duration to fade over.
  if (ms <= 0) return;
  mPushedVelocity = *velocity;
  mPushRemainingMs = mPushTotalMs = ms;
  // The rate that brings the push to zero in ms: 6 over 300 ms changes by -20 a second, so a 30 ms
  // update takes off 0.6 and ten of them use it up.
  hmScale(*velocity, -1000.0f / float(ms), mPushChangePerSecond);
}

void PhysicsDynamicCharacter::Update(int ms) {
  // Returns before the wishes are cleared, so they wait for the next update that has a duration.
  if (ms <= 0) return;
  float speed = mSpeed;
  bool arriving = false;
  if (mDestinationSet && speed > 0.001f) {
    const hmVector3 at = GetPosition();
    // The speed that would reach the destination in exactly this step, ignoring height. At 0.1
    // away and 50 ms it is 2, so a wished speed of 5 is cut to 2 and the kid does not overshoot.
    const float needed = 1000.0f * hmDistanceXZ(at, mDestination) / float(ms);
    if (needed < speed) {
      speed = needed;
      arriving = true;
    }
  }
  PhysicsKit::CharacterInput in;
  in.deltaTime = float(ms) / 1000.0f;
  in.invDeltaTime = 1000.0f / float(ms);
  // The input is a fraction of 20, the same figure the constructor sets as the solver's top speed:
  // 5 gives 0.25, and 20 or more gives 1.
  in.inputUD = Clamp1(speed / 20.0f);
  in.inputLR = 0.0f;
  in.up = btVector3(0, 1, 0);
  // The X axis turned about Y by a quarter turn plus the orientation; at orientation 0 this is (0,
  // 0, -1).
  in.forward = quatRotate(btQuaternion(in.up, 1.5707964f + mOrientation), btVector3(1, 0, 0));
  CharacterProxy::Support support;
  mProxy->CheckSupport(&support);
  in.supported = support.supported;
  in.surfaceNormal = support.normal;
  in.surfaceVelocity = support.velocity;
  // The override replaces the world's gravity for this step; it is not added to it.
  if (mGravityOverridePending) {
    in.gravity = AsBtVector3(mGravityOverride);
    mGravityOverridePending = false;
  } else {
    in.gravity = AsBtVector3(mGravity);
  }
  in.position = mProxy->GetPosition();
  in.velocity = mProxy->GetLinearVelocity();
  if (mPushRemainingMs > 0) {
    const float m = hmMagnitude(mPushedVelocity);
    // The push is split relative to the kid's heading. One whose angle equals mOrientation goes
    // wholly into inputUD, where a strength of 4 adds 0.2; one at right angles goes into inputLR.
    float a = hmATan(mPushedVelocity.x, mPushedVelocity.z) - mOrientation;
    a = std::fmod(a, kTwoPi);
    // fmod keeps the sign of its argument, so a negative angle is moved up into the range from 0
    // to a full turn.
    if (a < 0.0f) a += kTwoPi;
    const float x = std::sin(a) * m, z = std::cos(a) * m;
    in.inputLR = Clamp1(in.inputLR - x / 20.0f);
    in.inputUD = Clamp1(in.inputUD + z / 20.0f);
    hmVector3 change;
    hmScale(mPushChangePerSecond, in.deltaTime, change);
    // The fade comes after the push was used, so the first step gets it at full strength.
    hmAdd(mPushedVelocity, change, mPushedVelocity);
    // Stops at zero when the last step is longer than what remains, which ends the push.
    mPushRemainingMs = mPushRemainingMs > ms ? mPushRemainingMs - ms : 0;
  }
  mProxy->SetLinearVelocity(mContext->Update(in));
  mProxy->Integrate(in.deltaTime, in.gravity);
  // The speed was cut to land on the destination, yet the kid ended more than 0.05 away (0.0025 is
  // that squared), for instance because something held it up. The host is then placed there and
  // the proxy's velocity dropped, unless mNoSnap is set for this update.
  if (arriving && !mNoSnap && hmDistanceSquaredXZ(GetPosition(), mDestination) > 0.0025f) {
    mCharacter->SetStatePosition(mDestination);
    mProxy->SetLinearVelocity(btVector3(0, 0, 0));
  }
  // Without a new speed before the next update the kid gets no walking input.
  mDestinationSet = false;
  mSpeed = 0.0f;
  mNoSnap = false;
}

PhysicsStaticCharacter::PhysicsStaticCharacter(PhysicsCharacterHost* character, const hmVector3* position,
                                               PhysicsManager* manager)
    : PhysicsCharacter(character) {
  // Making a fixed character also moves the host's state position up by kHeightOffset.
  hmVector3 raised = *position;
  raised.y += kHeightOffset;
  character->SetStatePosition(raised);
  const float r = character->GetCollisionRadius();
  const float h = character->GetCollisionHeight();
  // Unlike the moving capsule, the straight part never gets shorter than 0.1.
  const float length = h - 2.0f * r > 0.1f ? h - 2.0f * r : 0.1f;
  btCapsuleShape* capsule = PhysicsKit::NewShape<btCapsuleShape>(r, length);
  btRigidBody::btRigidBodyConstructionInfo ci(0.0f, nullptr, capsule);
  ci.m_startWorldTransform.setOrigin(AsBtVector3(raised) + btVector3(0, r + length * 0.5f, 0));
  PhysicsKit::KitBody* body = new PhysicsKit::KitBody(ci);
  PhysicsKit::ShapeRelease(capsule);  // the body holds it
  PhysicsKit::SetFilterInfo(body, PhysicsManager::CalculateFilterInfo(manager != nullptr ? 3 : 0));
  PhysicsKit::ApplyMotion(body, 7, 0.0f);
  body->setUserPointer(&mTag);
  mBody = body;
  AddToWorld(manager);
}

PhysicsStaticCharacter::~PhysicsStaticCharacter() {
  // The body must be out of the world before it is deleted.
  RemoveFromCurrentWorld();
  delete static_cast<PhysicsKit::KitBody*>(mBody);
}

btCollisionObject* PhysicsStaticCharacter::KitObject() const { return mBody; }

namespace {

// Reads back the lift used at construction, radius plus half the straight part. The cast relies on
// the body still having the capsule made there.
float CentreHeight(const btRigidBody* body) {
  const btCapsuleShape* c = static_cast<const btCapsuleShape*>(body->getCollisionShape());
  return c->getRadius() + c->getHalfHeight();
}

}  // namespace

void PhysicsStaticCharacter::SetPosition(const hmVector3* position) {
  btTransform t = mBody->getWorldTransform();
  t.setOrigin(AsBtVector3(*position) + btVector3(0, kHeightOffset + CentreHeight(mBody), 0));
  mBody->setWorldTransform(t);
  // Both transforms are set together, so the old place does not linger in the interpolated one.
  mBody->setInterpolationWorldTransform(t);
}

hmVector3 PhysicsStaticCharacter::GetPosition() const {
  return AsHmVector3(mBody->getWorldTransform().getOrigin() - btVector3(0, kHeightOffset + CentreHeight(mBody), 0));
}

// Stands between the proxy and the public listener: it turns collision objects into their user
// data and leaves out contacts and overlaps of the kid with its own object.
class PhysicsCharacterListener::InternalListener : public PhysicsKit::ProxySink {
 public:
  explicit InternalListener(PhysicsCharacterListener* owner) : mOwner(owner) {}
  ~InternalListener() = default;

  void ContactAdded(const btCollisionObject* other, const PhysicsContactPoint& point) override {
    // An object without user data is still reported, with null as the first argument, so overrides
    // have to check for it.
    if (!IsSelf(other)) mOwner->ContactAddedCallback(TagOf(other), &point);
  }
  void ContactRemoved(const btCollisionObject* other, const PhysicsContactPoint& point) override {
    if (!IsSelf(other)) mOwner->ContactRemovedCallback(TagOf(other), &point);
  }
  void CharacterInteraction(const btCollisionObject* other, const PhysicsContactPoint& point) override {
    mOwner->CharacterInteractionCallback(TagOf(other), &point);
  }
  void ObjectInteraction(const btCollisionObject* other, const PhysicsContactPoint& point) override {
    mOwner->ObjectInteractionCallback(TagOf(other), &point);
  }
  bool OverlapAdded(const btCollisionObject* other) override {
    const PhysicsUserData* tag = TagOf(other);
    // Untagged objects and the kid itself are accepted without asking the owner.
    return tag == nullptr || IsSelf(other) || mOwner->OverlapAddedCallback(tag);
  }
  void OverlapRemoved(const btCollisionObject* other, bool wasAdded) override {
    const PhysicsUserData* tag = TagOf(other);
    if (tag != nullptr && !IsSelf(other)) mOwner->OverlapRemovedCallback(tag, wasAdded);
  }
  // Read at each call, so the flag may be changed while the listener is attached.
  bool KeepSurfaceVelocity() const override { return mOwner->mKeepSurfaceVelocity; }

 private:
  bool IsSelf(const btCollisionObject* other) const {
    return mOwner->mCharacter != nullptr && TagOf(other) == mOwner->mCharacter->GetUserData();
  }
  PhysicsCharacterListener* mOwner;
};

// Only a moving character has a proxy to attach to; on a fixed one the listener hears nothing from
// here. IsStatic is what makes the downcast valid.
PhysicsCharacterListener::PhysicsCharacterListener(PhysicsCharacter* character) : mCharacter(character) {
  mInternal = PhysicsKit::NewInPool<InternalListener>("PhysicsCharacterListener::InternalListener", this);
  if (mInternal != nullptr && character != nullptr && !character->IsStatic())
    static_cast<PhysicsDynamicCharacter*>(character)->GetProxy()->AddSink(mInternal);
}

// The character must still be alive here, as it is asked for its proxy. The sink comes off the
// proxy before it is freed, or the proxy would go on calling it.
PhysicsCharacterListener::~PhysicsCharacterListener() {
  if (mInternal == nullptr) return;
  if (mCharacter != nullptr && !mCharacter->IsStatic())
    static_cast<PhysicsDynamicCharacter*>(mCharacter)->GetProxy()->RemoveSink(mInternal);
  PhysicsKit::DeleteInPool(mInternal);
}

void PhysicsCharacterListener::CharacterInteractionCallback(const PhysicsUserData*, const PhysicsContactPoint*) {}
void PhysicsCharacterListener::ObjectInteractionCallback(const PhysicsUserData*, const PhysicsContactPoint*) {}
void PhysicsCharacterListener::ContactAddedCallback(const PhysicsUserData*, const PhysicsContactPoint*) {}
void PhysicsCharacterListener::ContactRemovedCallback(const PhysicsUserData*, const PhysicsContactPoint*) {}
// By default the kid collides with whatever it overlaps; an override returns false to let an
// object through.
bool PhysicsCharacterListener::OverlapAddedCallback(const PhysicsUserData*) { return true; }
void PhysicsCharacterListener::OverlapRemovedCallback(const PhysicsUserData*, bool) {}
