// What the physics layer hangs on the library's objects, for the files of
// engine/physics only: the rest of the game sees the library's types by name
// alone.
#pragma once

#include <btBulletDynamicsCommon.h>

#include <new>

#include "engine/physics/physicsuserdata.h"
#include "foundation/base/MemMgr.h"
#include "sdk/mem/ptr32.h"
#include "foundation/math/hmphysics.h"

class PhysicsPhantomListener;

namespace PhysicsKit {

// The game's side of contacts on one body (a rigid-body listener's inner
// half). Normals point towards the body listened to.
class BodyContactSink {
 public:
  virtual bool Added(const btCollisionObject* other, const PhysicsContactPoint& point, float projectedVelocity) = 0;
  virtual void Confirmed(const btCollisionObject* other, const PhysicsContactPoint& point, float projectedVelocity) = 0;
  virtual void Removed(const btCollisionObject* other) = 0;
  virtual void Process(const btCollisionObject* other, const PhysicsContactPoint& point) = 0;
  BodyContactSink* mNext = nullptr;

 protected:
  ~BodyContactSink() = default;
};

// Every rigid body of the game's worlds is one of these.
ATTRIBUTE_ALIGNED16(class) KitBody : public btRigidBody {
 public:
  BT_DECLARE_ALIGNED_ALLOCATOR();
  static constexpr int kMaxOverlaps = 16;

  explicit KitBody(const btRigidBodyConstructionInfo& info);
  ~KitBody() override;

  void AddSink(BodyContactSink* sink);
  void RemoveSink(BodyContactSink* sink);

  BodyContactSink* mSinks = nullptr;
  // Set on trigger volumes: they report overlaps and never respond.
  PhysicsPhantomListener* mPhantomListener = nullptr;
  struct Overlap {
    const btCollisionObject* other;
    int points;
  };
  Overlap mOverlaps[kMaxOverlaps] = {};
  int mOverlapCount = 0;
  int mKitMotion = 7;  // the scene's motion type, 1 to 8
  int mKitQuality = 0;
  float mMass = 0.0f;  // kept while fixed, for a later change back to moving
  btVector3 mInertia{0, 0, 0};  // likewise the inertia it moves with
  btDiscreteDynamicsWorld* mWorld = nullptr;  // the world it is in, null for none
};

inline KitBody* AsKitBody(btCollisionObject* o) {
  return o != nullptr && o->getInternalType() == btCollisionObject::CO_RIGID_BODY ? static_cast<KitBody*>(o) : nullptr;
}
inline const KitBody* AsKitBody(const btCollisionObject* o) {
  return o != nullptr && o->getInternalType() == btCollisionObject::CO_RIGID_BODY ? static_cast<const KitBody*>(o)
                                                                                  : nullptr;
}

// The tag hung on an object, null for none.
inline PhysicsUserData* TagOf(const btCollisionObject* o) {
  return o != nullptr ? static_cast<PhysicsUserData*>(o->getUserPointer()) : nullptr;
}
// An object's collision filter information (its layer) lives in its user index.
inline uint32_t FilterInfoOf(const btCollisionObject* o) { return uint32_t(o->getUserIndex()); }
inline void SetFilterInfo(btCollisionObject* o, uint32_t info) { o->setUserIndex(int(info)); }

// Shapes are shared between templates, generated bodies and phantoms; each
// holder keeps a reference (in the shape's user index) and the last one frees
// it, with the mesh a triangle-mesh shape reads.
btCollisionShape* ShapeAddRef(btCollisionShape* shape);
void ShapeRelease(btCollisionShape* shape);
// A shape that starts with one reference, the caller's.
template <class T, class... A>
T* NewShape(A&&... args) {
  T* s = new T(static_cast<A&&>(args)...);
  s->setUserIndex(1);
  return s;
}

// Inertia of a kit motion type for a shape and mass.
btVector3 InertiaFor(int kitMotion, const btCollisionShape* shape, float mass);
// Applies a kit motion type to a body: mass, inertia (computed from the shape
// unless given) and the library's static and kinematic flags. A body in a
// world leaves it and rejoins, so the world sorts it anew.
void ApplyMotion(KitBody* body, int kitMotion, float mass, const btVector3* inertia = nullptr);
// Adds a body to a world as an active entity, or takes it out.
void AddBody(btDiscreteDynamicsWorld* world, KitBody* body);
void RemoveBody(KitBody* body);

// Game objects of the physics layer come from the default pool with a label;
// before the memory manager is up they come from the host, and the delete
// side tells the two apart.
template <class T, class... A>
T* NewInPool(const char* label, A&&... args) {
  void* p = operator new(sizeof(T), label, MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM);
  return p != nullptr ? new (p) T(static_cast<A&&>(args)...) : nullptr;
}
inline void FreeInPool(void* p) {
  if (p == nullptr) return;
  if (MEMHostIsBankAddress(p)) {
    MemMgr::Free(p);
  } else {
    ::operator delete(p);
  }
}
template <class T>
void DeleteInPool(T* p) {
  if (p == nullptr) return;
  p->~T();
  FreeInPool(p);
}

}  // namespace PhysicsKit
