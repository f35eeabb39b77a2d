// A kinematic character proxy as a sweep-and-slide controller over convex
// sweeps: it walks at the velocity it is given, slides along what it meets,
// treats slopes steeper than its limit as walls, keeps a small distance from
// surfaces, pushes light bodies, reports moving surfaces under it and tells
// its listeners what it touches and overlaps.
#pragma once

#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <btBulletDynamicsCommon.h>

#include "engine/physics/collisionfilter.h"
#include "engine/physics/kitbroadphase.h"
#include "engine/physics/physicsuserdata.h"

namespace PhysicsKit {

class CharacterProxy;

// What the proxy reports; the character listener's inner half.
class ProxySink {
 public:
  virtual void ContactAdded(const btCollisionObject* other, const PhysicsContactPoint& point) = 0;
  virtual void ContactRemoved(const btCollisionObject* other, const PhysicsContactPoint& point) = 0;
  virtual void CharacterInteraction(const btCollisionObject* other, const PhysicsContactPoint& point) = 0;
  virtual void ObjectInteraction(const btCollisionObject* other, const PhysicsContactPoint& point) = 0;
  virtual bool OverlapAdded(const btCollisionObject* other) = 0;
  virtual void OverlapRemoved(const btCollisionObject* other, bool wasAdded) = 0;
  virtual bool KeepSurfaceVelocity() const = 0;
  ProxySink* mNext = nullptr;

 protected:
  ~ProxySink() = default;
};

// The proxy's shape in the world; tells the proxy when the broad phase finds
// or loses an object around it.
ATTRIBUTE_ALIGNED16(class) ProxyPhantom : public btGhostObject {
 public:
  BT_DECLARE_ALIGNED_ALLOCATOR();
  void addOverlappingObjectInternal(btBroadphaseProxy* other, btBroadphaseProxy* self) override;
  void removeOverlappingObjectInternal(btBroadphaseProxy* other, btDispatcher* dispatcher,
                                       btBroadphaseProxy* self) override;
  CharacterProxy* mProxy = nullptr;
};

class CharacterProxy {
 public:
  BT_DECLARE_ALIGNED_ALLOCATOR();
  static constexpr int kMaxContacts = 16;
  static constexpr int kMaxRejected = 16;

  struct Cinfo {
    btVector3 position{0, 0, 0};
    btVector3 up{0, 1, 0};
    float dynamicFriction = 1.0f;
    float staticFriction = 0.0f;
    float keepDistance = 0.05f;
    int userPlanes = 4;
    float maxCharacterSpeedForSolver = 20.0f;
    float maxSlope = 1.0f;      // radians
    float characterStrength = 5000.0f;  // newtons it can push with
    float characterMass = 60.0f;
  };
  struct Support {
    bool supported = false;
    btVector3 normal{0, 1, 0};
    btVector3 velocity{0, 0, 0};
  };

  // The phantom carries `shape` at `offset` above the proxy's position.
  CharacterProxy(const Cinfo& info, ProxyPhantom* phantom, btConvexShape* shape, const btVector3& offset);
  ~CharacterProxy();

  void SetShape(btConvexShape* shape, const btVector3& offset);
  const btVector3& GetPosition() const { return mPosition; }
  void SetPosition(const btVector3& p);
  const btVector3& GetLinearVelocity() const { return mVelocity; }
  void SetLinearVelocity(const btVector3& v) { mVelocity = v; }
  ProxyPhantom* GetPhantom() const { return mPhantom; }
  // The world the phantom was added to and its filter; null for none.
  void SetWorld(btCollisionWorld* world, const CollisionFilter* filter);

  void CheckSupport(Support* out);
  // Moves the proxy through one step at its velocity; gravity weighs on the
  // bodies it stands on.
  void Integrate(float dt, const btVector3& gravity);

  void AddSink(ProxySink* sink);
  void RemoveSink(ProxySink* sink);

  void OverlapBegins(const btCollisionObject* other);
  void OverlapEnds(const btCollisionObject* other);
  bool IsRejected(const btCollisionObject* other) const;

 private:
  struct Touch {
    const btCollisionObject* other;
    PhysicsContactPoint point;
  };
  struct Plane {
    btVector3 normal;
    btVector3 velocity;
    bool steep;
  };
  bool Sweep(const btVector3& from, const btVector3& to, btVector3* normal, float* fraction,
             const btCollisionObject** hit) const;
  void Recover();
  void Touched(const btCollisionObject* other, const btVector3& point, const btVector3& normal);
  btVector3 SurfaceVelocity(const btCollisionObject* o, const btVector3& at) const;
  void Push(btCollisionObject* o, const btVector3& point, const btVector3& normal, float dt);
  void Sync();
  bool KeepSurfaceVelocity() const;

  Cinfo mInfo;
  btCollisionWorld* mWorld = nullptr;
  KitBroadphase* mBroadphase = nullptr;  // the world's, when it is the game's
  const CollisionFilter* mFilter = nullptr;
  float mMinSupportDot;
  ProxyPhantom* mPhantom;
  btConvexShape* mShape;
  btVector3 mOffset;
  btVector3 mPosition;
  btVector3 mVelocity{0, 0, 0};
  ProxySink* mSinks = nullptr;
  Touch mTouches[kMaxContacts];
  int mTouchCount = 0;
  Touch mPrevious[kMaxContacts];
  int mPreviousCount = 0;
  const btCollisionObject* mSupportHit = nullptr;  // from the last support check
  btVector3 mSupportPoint{0, 0, 0};
  btVector3 mSupportNormal{0, 1, 0};
  const btCollisionObject* mRejected[kMaxRejected] = {};
  int mRejectedCount = 0;
};

}  // namespace PhysicsKit
