// The world's broad phase: the library's two trees, and ray and sweep tests
// that can skip whole branches holding only objects on layers the querying
// object's layer never collides with. Those objects would be refused by the
// layer filter one by one anyway, so the objects that are offered, and their
// order, are the library's own: every hit comes out the same.
#pragma once

#include <btBulletDynamicsCommon.h>

#include <cstdint>

class CollisionFilter;

namespace PhysicsKit {

class KitBroadphase : public btDbvtBroadphase {
 public:
  // The filter the world's pairs are made through.
  void SetCollisionFilter(const CollisionFilter* filter) { mFilter = filter; }
  // Ray tests until ClearQueryLayer come from an object with this filter
  // information, and every object they offer is refused unless its layer
  // collides with it.
  void SetQueryLayer(uint32_t info);
  void ClearQueryLayer() { mQuery = false; }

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
  // The two trees copied flat, in the order the library's walk pops them,
  // each node with the layers found under it.
  struct Node {
    btVector3 mins;
    btVector3 maxs;
    uint32_t layers;
    int children[2];  // -1 on a leaf
    btBroadphaseProxy* proxy;
  };
  void Copy();
  int CopyTree(const btDbvtNode* root);
  void Walk(int root, const btVector3& from, btBroadphaseRayCallback& callback,
            const btVector3& aabbMin, const btVector3& aabbMax);

  const CollisionFilter* mFilter = nullptr;
  bool mQuery = false;
  bool mWalking = false;
  uint32_t mAccepted = 0;  // layers the current query's object collides with
  // The trees change with every proxy made, moved or dropped and with each
  // pass that rebalances them; the copy is made again when it is behind.
  uint64_t mChanges = 1;
  uint64_t mCopied = 0;
  btAlignedObjectArray<Node> mNodes;
  btAlignedObjectArray<int> mStack;
  // Work lists of the copy: the nodes still to copy and where each goes.
  btAlignedObjectArray<const btDbvtNode*> mSources;
  btAlignedObjectArray<int> mSlots;
  int mRoots[2] = {-1, -1};
};

}  // namespace PhysicsKit
