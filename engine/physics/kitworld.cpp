#include "engine/physics/kitworld.h"

#include <BulletCollision/CollisionDispatch/btGhostObject.h>

#include "engine/physics/physicskit.h"
#include "engine/physics/physicslisteners.h"

namespace PhysicsKit {

bool LayersCollide(const CollisionFilter* filter, const btCollisionObject* a, const btCollisionObject* b) {
  // Two bodies that never move have nothing to say to each other.
  if (a->isStaticOrKinematicObject() && b->isStaticOrKinematicObject()) return false;
  return filter->IsCollisionEnabled(FilterInfoOf(a), FilterInfoOf(b));
}

bool KitWorld::LayerFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
  return LayersCollide(filter, static_cast<const btCollisionObject*>(p0->m_clientObject),
                       static_cast<const btCollisionObject*>(p1->m_clientObject));
}

void KinematicWorld::saveKinematicState(btScalar timeStep) {
  KitBody* outside[8];
  int outsideCount = 0;
  for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
    btRigidBody* body = m_nonStaticRigidBodies[i];
    if (!body->isKinematicObject()) {
      const btVector3& p = body->getWorldTransform().getOrigin();
      const bool inside = p.x() >= mLo.x() && p.y() >= mLo.y() && p.z() >= mLo.z() && p.x() <= mHi.x() &&
                          p.y() <= mHi.y() && p.z() <= mHi.z();
      if (!inside && body->isActive() && outsideCount < 8) outside[outsideCount++] = static_cast<KitBody*>(body);
      continue;
    }
    btTransform next;
    body->predictIntegratedTransform(timeStep, next);
    body->setInterpolationWorldTransform(body->getWorldTransform());
    body->setWorldTransform(next);
    body->setInterpolationLinearVelocity(body->getLinearVelocity());
    body->setInterpolationAngularVelocity(body->getAngularVelocity());
  }
  // Fixing a body takes it out of the list walked above, so it waits till here.
  for (int i = 0; i < outsideCount; ++i) ApplyMotion(outside[i], 7, outside[i]->mMass);
}

uint32_t KinematicWorld::SweepLayers(const btCollisionObject* body) {
  const uint32_t layer = FilterInfoOf(body) & 31u;
  if ((mKnown >> layer & 1u) == 0) {
    mAccepted[layer] = mFilter != nullptr ? mFilter->LayersEnabledTo(layer) : ~0u;
    mKnown |= 1u << layer;
  }
  return mAccepted[layer];
}

void KinematicWorld::SweepEach(void (KinematicWorld::*step)(btRigidBody**, int, btScalar), btScalar timeStep) {
  if (m_nonStaticRigidBodies.size() == 0) return;
  // Each body's part of the pass stands alone, so one at a time is the same
  // pass, and the broad phase learns whose layer asks.
  btRigidBody** bodies = &m_nonStaticRigidBodies[0];
  const int n = m_nonStaticRigidBodies.size();
  for (int i = 0; i < n; ++i) {
    Broadphase()->SetQueryLayers(SweepLayers(bodies[i]), true);
    (this->*step)(&bodies[i], 1, timeStep);
  }
  Broadphase()->ClearQueryLayers();
}

void KinematicWorld::integrateTransforms(btScalar timeStep) {
  ContactDispatcher* d = static_cast<ContactDispatcher*>(m_dispatcher1);
  d->SetSweeping(true);
  if (getApplySpeculativeContactRestitution()) {
    btDiscreteDynamicsWorld::integrateTransforms(timeStep);
  } else {
    SweepEach(&KinematicWorld::integrateTransformsInternal, timeStep);
  }
  d->SetSweeping(false);
}

void KinematicWorld::createPredictiveContacts(btScalar timeStep) {
  ContactDispatcher* d = static_cast<ContactDispatcher*>(m_dispatcher1);
  d->SetSweeping(true);
  releasePredictiveContacts();
  SweepEach(&KinematicWorld::createPredictiveContactsInternal, timeStep);
  d->SetSweeping(false);
}

KitWorld::KitWorld(const PhysicsScene::WorldInfo& info, const CollisionFilter* filter) {
  // Small pools: the library falls back to its allocator past them, and the
  // whole world has to live in the physics pool.
  btDefaultCollisionConstructionInfo ci;
  ci.m_defaultMaxPersistentManifoldPoolSize = 256;
  ci.m_defaultMaxCollisionAlgorithmPoolSize = 256;
  mConfig = new btDefaultCollisionConfiguration(ci);
  mDispatcher = new ContactDispatcher(mConfig);
  mBroadphase = new KitBroadphase;
  mBroadphase->getOverlappingPairCache()->setOverlapFilterCallback(&mFilter);
  mGhostPairs = new btGhostPairCallback;
  mBroadphase->getOverlappingPairCache()->setInternalGhostPairCallback(mGhostPairs);
  mSolver = new btSequentialImpulseConstraintSolver;
  mWorld = new KinematicWorld(mDispatcher, mBroadphase, mSolver, mConfig);
  SetCollisionFilter(filter);
  mWorld->setGravity(btVector3(info.gravity[0], info.gravity[1], info.gravity[2]));
  mWorld->SetExtents(btVector3(info.broadphaseMin[0], info.broadphaseMin[1], info.broadphaseMin[2]),
                     btVector3(info.broadphaseMax[0], info.broadphaseMax[1], info.broadphaseMax[2]));
  mWorld->getSolverInfo().m_numIterations = int(info.solverIterations);
  // The library keeps one allowed penetration for the whole world, not one a
  // body: the depth every generated body is given.
  mWorld->getSolverInfo().m_linearSlop = kAllowedPenetration;
  // The distance at which contact points are kept is the library's one value
  // for the process; the game runs one world at a time, so the world sets it.
  mSavedContactThreshold = gContactBreakingThreshold;
  if (info.collisionTolerance > 0.0f) gContactBreakingThreshold = info.collisionTolerance;
  mWorld->setForceUpdateAllAabbs(true);
}

KitWorld::~KitWorld() {
  // Whatever the games left in the world is taken out first, while the
  // dispatcher can still report the points it drops.
  btCollisionObjectArray& objects = mWorld->getCollisionObjectArray();
  while (objects.size() > 0) {
    btCollisionObject* o = objects[objects.size() - 1];
    if (KitBody* body = AsKitBody(o)) {
      RemoveBody(body);
    } else {
      mWorld->removeCollisionObject(o);
    }
  }
  delete mWorld;
  gContactBreakingThreshold = mSavedContactThreshold;
  delete mSolver;
  delete mBroadphase;
  delete mGhostPairs;
  delete mDispatcher;
  delete mConfig;
}

void KitWorld::UpdateCollisionFilterOnWorld() {
  btCollisionObjectArray& objects = mWorld->getCollisionObjectArray();
  for (int i = 0; i < objects.size(); ++i) mWorld->refreshBroadphaseProxy(objects[i]);
}

namespace {

// Calls f on every sink of a body; a sink may take itself off its body inside
// the call, so the next one is read first.
template <class F>
void EachSink(KitBody* body, F f) {
  if (body == nullptr) return;
  for (BodyContactSink* s = body->mSinks; s != nullptr;) {
    BodyContactSink* next = s->mNext;
    f(s);
    s = next;
  }
}

}  // namespace

ContactDispatcher::ContactDispatcher(btCollisionConfiguration* config) : btCollisionDispatcher(config) {
  for (int i = kRecords - 1; i >= 0; --i) {
    mRecords[i].nextFree = mFree;
    mFree = &mRecords[i];
  }
}

bool ContactDispatcher::needsCollision(const btCollisionObject* a, const btCollisionObject* b) {
  // Character proxies find their own contacts; the one thing the narrow phase
  // does for them is tell the trigger volumes they overlap.
  const bool ghostA = a->getInternalType() == btCollisionObject::CO_GHOST_OBJECT;
  const bool ghostB = b->getInternalType() == btCollisionObject::CO_GHOST_OBJECT;
  if (ghostA || ghostB) {
    if (ghostA && ghostB) return false;
    const KitBody* other = AsKitBody(ghostA ? b : a);
    return other != nullptr && other->mPhantomListener != nullptr;
  }
  if (!btCollisionDispatcher::needsCollision(a, b)) return false;
  if (!mSweeping) return true;
  // The sweep bypasses the contact pass, so the refusal is asked here; the
  // listeners' answers depend on the objects only, never on the point.
  KitBody* ka = AsKitBody(const_cast<btCollisionObject*>(a));
  KitBody* kb = AsKitBody(const_cast<btCollisionObject*>(b));
  const PhysicsContactPoint none{};
  bool accepted = true;
  EachSink(ka, [&](BodyContactSink* s) { accepted = s->Added(b, none, 0.0f) && accepted; });
  EachSink(kb, [&](BodyContactSink* s) { accepted = s->Added(a, none, 0.0f) && accepted; });
  return accepted;
}

void ContactDispatcher::dispatchAllCollisionPairs(btOverlappingPairCache* pairs, const btDispatcherInfo& info,
                                                  btDispatcher* dispatcher) {
  btCollisionDispatcher::dispatchAllCollisionPairs(pairs, info, dispatcher);
  ContactPass();
}

namespace {

// Marks a point that was accepted but could not be tracked (no record left).
char gUntracked;

PhysicsContactPoint ContactOf(const btManifoldPoint& pt, float sign) {
  PhysicsContactPoint c;
  c.mPosition = AsHmVector3(pt.getPositionWorldOnB());
  c.mNormal = AsHmVector3(pt.m_normalWorldOnB * sign);
  return c;
}

// Relative velocity of `self` against `other` along the normal towards self:
// negative while they approach.
float ProjectedVelocity(const btCollisionObject* self, const btCollisionObject* other, const btManifoldPoint& pt,
                        const btVector3& normal) {
  btVector3 v(0, 0, 0);
  if (const btRigidBody* s = btRigidBody::upcast(self))
    v += s->getVelocityInLocalPoint(pt.getPositionWorldOnB() - s->getCenterOfMassPosition());
  if (const btRigidBody* o = btRigidBody::upcast(other))
    v -= o->getVelocityInLocalPoint(pt.getPositionWorldOnB() - o->getCenterOfMassPosition());
  return v.dot(normal);
}

}  // namespace


ContactDispatcher::Record* ContactDispatcher::Take() {
  Record* r = mFree;
  if (r != nullptr) mFree = r->nextFree;
  return r;
}

void ContactDispatcher::ContactPass() {
  const int n = getNumManifolds();
  for (int i = 0; i < n; ++i) {
    btPersistentManifold* m = getManifoldByIndexInternal(i);
    if (m->getNumContacts() == 0) continue;
    btCollisionObject* a = const_cast<btCollisionObject*>(m->getBody0());
    btCollisionObject* b = const_cast<btCollisionObject*>(m->getBody1());
    KitBody* ka = AsKitBody(a);
    KitBody* kb = AsKitBody(b);
    if (ka != nullptr && ka->mPhantomListener != nullptr) {
      PhantomPoints(m, ka, b);
    } else if (kb != nullptr && kb->mPhantomListener != nullptr) {
      PhantomPoints(m, kb, a);
    } else if ((ka != nullptr && ka->mSinks != nullptr) || (kb != nullptr && kb->mSinks != nullptr)) {
      BodyPoints(m, ka, kb);
    }
  }
}

void ContactDispatcher::PhantomPoints(btPersistentManifold* m, KitBody* phantom, btCollisionObject* other) {
  for (int p = 0; p < m->getNumContacts(); ++p) {
    btManifoldPoint& pt = m->getContactPoint(p);
    if (pt.m_userPersistentData != nullptr) continue;
    pt.m_userPersistentData = &gUntracked;
    int slot = -1;
    for (int k = 0; k < phantom->mOverlapCount; ++k)
      if (phantom->mOverlaps[k].other == other) slot = k;
    if (slot < 0 && phantom->mOverlapCount == KitBody::kMaxOverlaps) continue;
    Record* r = Take();
    if (r == nullptr) continue;
    if (slot < 0) {
      slot = phantom->mOverlapCount++;
      phantom->mOverlaps[slot] = {other, 0};
    }
    *r = Record{this, phantom, other, phantom, false, nullptr};
    pt.m_userPersistentData = r;
    if (phantom->mOverlaps[slot].points++ == 0) phantom->mPhantomListener->phantomEnterEvent(phantom, other);
  }
}

void ContactDispatcher::BodyPoints(btPersistentManifold* m, KitBody* ka, KitBody* kb) {
  btCollisionObject* a = const_cast<btCollisionObject*>(m->getBody0());
  btCollisionObject* b = const_cast<btCollisionObject*>(m->getBody1());
  for (int p = m->getNumContacts() - 1; p >= 0; --p) {
    btManifoldPoint& pt = m->getContactPoint(p);
    if (pt.m_userPersistentData == nullptr) {
      bool accepted = true;
      const PhysicsContactPoint onA = ContactOf(pt, 1.0f), onB = ContactOf(pt, -1.0f);
      const float va = ProjectedVelocity(a, b, pt, pt.m_normalWorldOnB);
      EachSink(ka, [&](BodyContactSink* s) { accepted = s->Added(b, onA, va) && accepted; });
      EachSink(kb, [&](BodyContactSink* s) { accepted = s->Added(a, onB, va) && accepted; });
      if (!accepted) {
        m->removeContactPoint(p);
        continue;
      }
      Record* r = Take();
      if (r != nullptr) *r = Record{this, a, b, nullptr, false, nullptr};
      pt.m_userPersistentData = r != nullptr ? static_cast<void*>(r) : &gUntracked;
    }
    if (pt.m_userPersistentData == &gUntracked) continue;
    Record* r = static_cast<Record*>(pt.m_userPersistentData);
    if (!r->confirmed && pt.getDistance() <= 0.0f) {
      r->confirmed = true;
      const PhysicsContactPoint onA = ContactOf(pt, 1.0f), onB = ContactOf(pt, -1.0f);
      const float va = ProjectedVelocity(a, b, pt, pt.m_normalWorldOnB);
      EachSink(ka, [&](BodyContactSink* s) { s->Confirmed(b, onA, va); });
      EachSink(kb, [&](BodyContactSink* s) { s->Confirmed(a, onB, va); });
    }
  }
  if (m->getNumContacts() == 0) return;
  int deepest = 0;
  for (int p = 1; p < m->getNumContacts(); ++p)
    if (m->getContactPoint(p).getDistance() < m->getContactPoint(deepest).getDistance()) deepest = p;
  const btManifoldPoint& pt = m->getContactPoint(deepest);
  const PhysicsContactPoint onA = ContactOf(pt, 1.0f), onB = ContactOf(pt, -1.0f);
  EachSink(ka, [&](BodyContactSink* s) { s->Process(b, onA); });
  EachSink(kb, [&](BodyContactSink* s) { s->Process(a, onB); });
}

bool ContactDispatcher::PointDestroyed(void* userPersistentData) {
  if (userPersistentData == nullptr || userPersistentData == &gUntracked) return false;
  Record* r = static_cast<Record*>(userPersistentData);
  r->owner->Destroyed(r);
  return true;
}

void ContactDispatcher::Destroyed(Record* r) {
  if (KitBody* phantom = r->phantom) {
    for (int k = 0; k < phantom->mOverlapCount; ++k) {
      if (phantom->mOverlaps[k].other != r->b) continue;
      if (--phantom->mOverlaps[k].points == 0) {
        phantom->mOverlaps[k] = phantom->mOverlaps[--phantom->mOverlapCount];
        if (phantom->mPhantomListener != nullptr) phantom->mPhantomListener->phantomLeaveEvent(phantom, r->b);
      }
      break;
    }
  } else {
    EachSink(AsKitBody(r->a), [r](BodyContactSink* s) { s->Removed(r->b); });
    EachSink(AsKitBody(r->b), [r](BodyContactSink* s) { s->Removed(r->a); });
  }
  r->nextFree = mFree;
  mFree = r;
}

}  // namespace PhysicsKit
