// The world's broad phase: the library's two trees, and ray and sweep tests
// that can skip whole branches holding only objects on layers the querying
// object's layer never collides with. Those objects would be refused by the
// layer filter one by one anyway, so the objects that are offered, and their
// order, are the library's own: every hit comes out the same.
#pragma once

#include <btBulletDynamicsCommon.h>

#include <cstdint>

namespace PhysicsKit {

class KitBroadphase : public btDbvtBroadphase {
 public:
  // Ray tests until ClearQueryLayers come from someone who refuses every
  // object whose layer is not among these (one bit a layer). A pared copy of
  // the trees is made for them when `batch` says many tests follow on trees
  // that stay as they are; otherwise one is used only while it is current.
  void SetQueryLayers(uint32_t accepted, bool batch) {
    mQuery = true;
    mAccepted = accepted;
    mBatch = batch;
  }
  void ClearQueryLayers() { mQuery = false; }

  btBroadphaseProxy* createProxy(const btVector3& aabbMin, const btVector3& aabbMax, int shapeType, void* userPtr,
                                 int collisionFilterGroup, int collisionFilterMask, btDispatcher* dispatcher) override;
  void destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;
  void setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax,
               btDispatcher* dispatcher) override;
  void calculateOverlappingPairs(btDispatcher* dispatcher) override;
  void resetPool(btDispatcher* dispatcher) override;
  void rayTest(const btVector3& rayFrom, const btVector3& rayTo, btBroadphaseRayCallback& rayCallback,
               const btVector3& aabbMin = btVector3(0, 0, 0), const btVector3& aabbMax = btVector3(0, 0, 0)) override;

 private:
  // The two trees pared down to the objects one set of layers may hit: a
  // branch left with one child gives way to it, and every node's box is the
  // union of what is left under it. An object is met exactly when the walk
  // of the library's tree meets it (the library's boxes hold its children's
  // whole, and a box test passes on any box holding one that passes), and
  // in the library's order, since the objects keep their places.
  struct Node {
    btVector3 mins;
    btVector3 maxs;
    int children[2];  // -1 on a leaf
    btBroadphaseProxy* proxy;
  };
  struct Pared {
    uint32_t accepted = 0;
    uint64_t made = 0;  // the trees' change count it was made at, 0 for never
    int roots[2] = {-1, -1};
    btAlignedObjectArray<Node> nodes;
  };
  static constexpr int kPared = 4;
  // The current copy for these layers, made when `make`; null when none.
  const Pared* ParedFor(uint32_t accepted, bool make);
  int Pare(Pared& into, const btDbvtNode* n);
  void Walk(const Pared& tree, int root, const btVector3& from, btBroadphaseRayCallback& callback,
            const btVector3& aabbMin, const btVector3& aabbMax);

  bool mQuery = false;
  bool mWalking = false;
  bool mBatch = false;
  uint32_t mAccepted = 0;  // layers the current query's object collides with
  // The trees change with every proxy made, moved past its box or dropped
  // and with each pass that rebalances them; a pared copy is made again when
  // it is behind.
  uint64_t mChanges = 1;
  Pared mPared[kPared];
  int mNextPared = 0;
  btAlignedObjectArray<int> mStack;
};

}  // namespace PhysicsKit
