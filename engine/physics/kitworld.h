// One physics world of the game over the library: the broad phase filtered by
// the game's layer matrix, the contact dispatcher that turns the library's
// manifolds into the game's contact and phantom events, and keyframed bodies
// that move under their own velocity.
#pragma once

#include <btBulletDynamicsCommon.h>

#include "engine/physics/collisionfilter.h"
#include "engine/physics/kitbroadphase.h"
#include "engine/physics/physicsscene.h"

class btGhostPairCallback;

namespace PhysicsKit {

// How deep generated bodies may sink into one another before they are pushed apart.
constexpr float kAllowedPenetration = 0.015f;

class KitBody;

// Contact events: new points are offered to the listeners of both bodies
// (either may reject, which removes the point before the solver sees it),
// confirmed once they touch, processed every step and reported removed when
// the library drops them. Trigger volumes count the points of each overlapping
// object and report it entering and leaving.
class ContactDispatcher : public btCollisionDispatcher {
 public:
  static constexpr int kRecords = 1024;

  explicit ContactDispatcher(btCollisionConfiguration* config);
  bool needsCollision(const btCollisionObject* a, const btCollisionObject* b) override;
  void dispatchAllCollisionPairs(btOverlappingPairCache* pairs, const btDispatcherInfo& info,
                                 btDispatcher* dispatcher) override;

  // The library's point-destroyed hook; installed once at start-up.
  static bool PointDestroyed(void* userPersistentData);
  // While set, pairs are asked for by a fast body's sweep: an object the
  // body's listeners would refuse a contact with is not in its way.
  void SetSweeping(bool sweeping) { mSweeping = sweeping; }

 private:
  struct Record {
    ContactDispatcher* owner;
    btCollisionObject* a;
    btCollisionObject* b;
    KitBody* phantom;  // set for a trigger volume's point
    bool confirmed;
    Record* nextFree;
  };
  void ContactPass();
  void PhantomPoints(btPersistentManifold* m, KitBody* phantom, btCollisionObject* other);
  void BodyPoints(btPersistentManifold* m, KitBody* ka, KitBody* kb);
  Record* Take();
  void Destroyed(Record* r);

  Record mRecords[kRecords];
  Record* mFree = nullptr;
  bool mSweeping = false;
};

// Keyframed bodies are moved by their velocity each step, like the game's
// moving platforms expect, instead of following a motion state; a body that
// leaves the world's extents is fixed where it is, so nothing falls forever.
// A fast body's sweeps are made one body at a time, so the broad phase knows
// whose layer asks.
class KinematicWorld : public btDiscreteDynamicsWorld {
 public:
  using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
  // The filter the world's pairs are made through, which a fast body's sweep
  // refuses objects by as well.
  void SetCollisionFilter(const CollisionFilter* filter) {
    mFilter = filter;
    for (uint32_t& layers : mAccepted) layers = 0;
    mKnown = 0;
  }
  void SetExtents(const btVector3& lo, const btVector3& hi) {
    mLo = lo;
    mHi = hi;
  }

 protected:
  void saveKinematicState(btScalar timeStep) override;
  void integrateTransforms(btScalar timeStep) override;
  void createPredictiveContacts(btScalar timeStep) override;

 private:
  KitBroadphase* Broadphase() { return static_cast<KitBroadphase*>(m_broadphasePairCache); }
  // The layers a body's sweep may meet: the filter is asked with the met
  // object first. Worked out once a layer.
  uint32_t SweepLayers(const btCollisionObject* body);
  void SweepEach(void (KinematicWorld::*step)(btRigidBody**, int, btScalar), btScalar timeStep);

  const CollisionFilter* mFilter = nullptr;
  uint32_t mAccepted[CollisionFilter::kLayers] = {};
  uint32_t mKnown = 0;  // one bit a layer whose entry above is worked out

  btVector3 mLo{-BT_LARGE_FLOAT, -BT_LARGE_FLOAT, -BT_LARGE_FLOAT};
  btVector3 mHi{BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT};
};

// Everything one world owns, torn down in the right order.
class KitWorld {
 public:
  KitWorld(const PhysicsScene::WorldInfo& info, const CollisionFilter* filter);
  ~KitWorld();
  KitWorld(const KitWorld&) = delete;
  KitWorld& operator=(const KitWorld&) = delete;

  btDiscreteDynamicsWorld* World() { return mWorld; }
  KitBroadphase* Broadphase() { return mBroadphase; }
  // The broad phase asks the filter before it makes a pair of two objects
  // (the library's overlap filter callback). Pairs made before are kept until
  // UpdateCollisionFilterOnWorld.
  void SetCollisionFilter(const CollisionFilter* filter) {
    mFilter.filter = filter;
    mWorld->SetCollisionFilter(filter);
  }
  // The filter changed: every object's pairs are dropped and made again
  // through the filter.
  void UpdateCollisionFilterOnWorld();

 private:
  struct LayerFilter : btOverlapFilterCallback {
    const CollisionFilter* filter = nullptr;
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
  };
  btDefaultCollisionConfiguration* mConfig = nullptr;
  ContactDispatcher* mDispatcher = nullptr;
  KitBroadphase* mBroadphase = nullptr;
  btSequentialImpulseConstraintSolver* mSolver = nullptr;
  btGhostPairCallback* mGhostPairs = nullptr;
  LayerFilter mFilter;
  KinematicWorld* mWorld = nullptr;
  float mSavedContactThreshold = 0.0f;
};

// Filter test between two objects, as the broad phase and the queries use it.
bool LayersCollide(const CollisionFilter* filter, const btCollisionObject* a, const btCollisionObject* b);

}  // namespace PhysicsKit
