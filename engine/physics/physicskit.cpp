/*
 * Adds to Bullet what the game's bodies need: shapes with a reference count, a chain of contact
 * sinks on each body, and motion types that map to mass, inertia and collision flags. A body holds
 * one reference on its shape and remembers its world, so destroying it leaves that world and drops
 * the reference. Changing the motion of a body in a world removes it and adds it again, because
 * Bullet sorts bodies as they are added.
 */
#include "engine/physics/physicskit.h"

#include <BulletCollision/CollisionShapes/btTriangleMesh.h>

#include "engine/physics/physicslisteners.h"

namespace PhysicsKit {

KitBody::KitBody(const btRigidBodyConstructionInfo& info) : btRigidBody(info) {
  ShapeAddRef(getCollisionShape());
  mMass = info.m_mass;
}

KitBody::~KitBody() {
  // The world must let go of the body before its shape can be freed.
  if (mWorld != nullptr) RemoveBody(this);
  if (mPhantomListener != nullptr) mPhantomListener->removeReference();
  ShapeRelease(getCollisionShape());
}

void KitBody::AddSink(BodyContactSink* sink) {
  sink->mNext = mSinks;
  mSinks = sink;
}

void KitBody::RemoveSink(BodyContactSink* sink) {
  for (BodyContactSink** p = &mSinks; *p != nullptr; p = &(*p)->mNext) {
    if (*p == sink) {
      *p = sink->mNext;
      sink->mNext = nullptr;
      return;
    }
  }
}

btCollisionShape* ShapeAddRef(btCollisionShape* shape) {
  if (shape != nullptr) shape->setUserIndex(shape->getUserIndex() + 1);
  return shape;
}

// Frees the shape once the count reaches zero or less. Bullet starts a shape's user index at -1,
// so a shape must come from NewShape, or be set to 1, before it is shared.
void ShapeRelease(btCollisionShape* shape) {
  if (shape == nullptr) return;
  const int refs = shape->getUserIndex() - 1;
  shape->setUserIndex(refs);
  if (refs > 0) return;
  if (shape->getShapeType() == TRIANGLE_MESH_SHAPE_PROXYTYPE) {
    // Bullet's mesh shape does not own its mesh, so the pointer is read before the shape goes.
    btStridingMeshInterface* mesh = static_cast<btBvhTriangleMeshShape*>(shape)->getMeshInterface();
    delete shape;
    delete mesh;
    return;
  }
  // A compound's children are its own.
  if (shape->getShapeType() == COMPOUND_SHAPE_PROXYTYPE) {
    btCompoundShape* compound = static_cast<btCompoundShape*>(shape);
    // Runs from the end because removing a child moves the last one into the gap.
    for (int i = compound->getNumChildShapes() - 1; i >= 0; --i) {
      btCollisionShape* child = compound->getChildShape(i);
      compound->removeChildShapeByIndex(i);
      delete child;
    }
  }
  delete shape;
}

btVector3 InertiaFor(int kitMotion, const btCollisionShape* shape, float mass) {
  btVector3 inertia(0, 0, 0);
  if (kitMotion == 6 || kitMotion == 7 || mass <= 0.0f || shape == nullptr) return inertia;
  // A mesh has no volume: treat it as its bounding box.
  if (shape->isConcave()) {
    btVector3 lo, hi;
    shape->getAabb(btTransform::getIdentity(), lo, hi);
    btBoxShape((hi - lo) * 0.5f).calculateLocalInertia(mass, inertia);
  } else {
    shape->calculateLocalInertia(mass, inertia);
  }
  // The sphere-inertia motions use one value for every axis.
  if (kitMotion == 2 || kitMotion == 3) {
    // The largest axis wins: (1, 3, 2) becomes (3, 3, 3).
    const float m = inertia[inertia.maxAxis()];
    inertia.setValue(m, m, m);
  }
  return inertia;
}

void ApplyMotion(KitBody* body, int kitMotion, float mass, const btVector3* inertia) {
  btDiscreteDynamicsWorld* world = body->mWorld;
  if (world != nullptr) RemoveBody(body);
  body->mKitMotion = kitMotion;
  // Zero or less keeps the stored mass, so a body of mass 5 can go to type 7 and back with mass 0
  // passed both times and still weigh 5.
  if (mass > 0.0f) body->mMass = mass;
  int flags = body->getCollisionFlags() & ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT);
  if (kitMotion == 7) {
    body->setMassProps(0.0f, btVector3(0, 0, 0));
    flags |= btCollisionObject::CF_STATIC_OBJECT;
    body->setLinearVelocity(btVector3(0, 0, 0));
    body->setAngularVelocity(btVector3(0, 0, 0));
  } else if (kitMotion == 6) {
    body->setMassProps(0.0f, btVector3(0, 0, 0));
    flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
  } else {
    const float m = body->mMass > 0.0f ? body->mMass : 1.0f;
    if (inertia != nullptr) {
      body->mInertia = *inertia;
    } else if (body->mInertia.isZero()) {
      body->mInertia = InertiaFor(kitMotion, body->getCollisionShape(), m);
    }
    body->setMassProps(m, body->mInertia);
  }
  body->setCollisionFlags(flags);
  body->updateInertiaTensor();
  if (world != nullptr) AddBody(world, body);
}

void AddBody(btDiscreteDynamicsWorld* world, KitBody* body) {
  // A body already in a world stays there, even if the world passed is another one.
  if (world == nullptr || body == nullptr || body->mWorld != nullptr) return;
  // Keyframed bodies move under their own velocity and never sleep.
  body->forceActivationState(body->mKitMotion == 6 ? DISABLE_DEACTIVATION : ACTIVE_TAG);
  body->setDeactivationTime(0.0f);
  world->addRigidBody(body, int(FilterInfoOf(body)), -1);
  body->mWorld = world;
}

void RemoveBody(KitBody* body) {
  if (body == nullptr || body->mWorld == nullptr) return;
  btDiscreteDynamicsWorld* world = body->mWorld;
  // Cleared first, so a nested call for the same body returns at once.
  body->mWorld = nullptr;
  world->removeRigidBody(body);
}

}  // namespace PhysicsKit
