#include "engine/physics/kitbroadphase.h"

#include "engine/physics/collisionfilter.h"
#include "engine/physics/physicskit.h"

namespace PhysicsKit {

void KitBroadphase::SetQueryLayer(uint32_t info) {
  mQuery = mFilter != nullptr;
  mAccepted = 0;
  if (!mQuery) return;
  // The layer filter is asked with the offered object first.
  for (uint32_t layer = 0; layer < uint32_t(CollisionFilter::kLayers); ++layer)
    if (mFilter->IsCollisionEnabled(layer, info)) mAccepted |= 1u << layer;
}

btBroadphaseProxy* KitBroadphase::createProxy(const btVector3& aabbMin, const btVector3& aabbMax, int shapeType,
                                              void* userPtr, int collisionFilterGroup, int collisionFilterMask,
                                              btDispatcher* dispatcher) {
  ++mChanges;
  return btDbvtBroadphase::createProxy(aabbMin, aabbMax, shapeType, userPtr, collisionFilterGroup,
                                       collisionFilterMask, dispatcher);
}

void KitBroadphase::destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) {
  ++mChanges;
  btDbvtBroadphase::destroyProxy(proxy, dispatcher);
}

void KitBroadphase::setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax,
                            btDispatcher* dispatcher) {
  ++mChanges;
  btDbvtBroadphase::setAabb(proxy, aabbMin, aabbMax, dispatcher);
}

void KitBroadphase::calculateOverlappingPairs(btDispatcher* dispatcher) {
  ++mChanges;
  btDbvtBroadphase::calculateOverlappingPairs(dispatcher);
}

void KitBroadphase::resetPool(btDispatcher* dispatcher) {
  ++mChanges;
  btDbvtBroadphase::resetPool(dispatcher);
}

int KitBroadphase::CopyTree(const btDbvtNode* root) {
  if (root == nullptr) return -1;
  const int first = mNodes.size();
  // Pre-order, so that every node's children come after it and the layers
  // can be gathered in one backward pass.
  btAlignedObjectArray<int>& slots = mSlots;
  slots.resize(0);
  mNodes.expandNonInitializing();
  slots.push_back(first);
  btAlignedObjectArray<const btDbvtNode*>& sources = mSources;
  sources.resize(0);
  sources.push_back(root);
  while (sources.size() > 0) {
    const btDbvtNode* n = sources[sources.size() - 1];
    const int at = slots[slots.size() - 1];
    sources.pop_back();
    slots.pop_back();
    Node& copy = mNodes[at];
    copy.mins = n->volume.Mins();
    copy.maxs = n->volume.Maxs();
    copy.layers = 0;
    copy.proxy = nullptr;
    copy.children[0] = copy.children[1] = -1;
    if (n->isleaf()) {
      copy.proxy = static_cast<btBroadphaseProxy*>(n->data);
      const btCollisionObject* o = static_cast<const btCollisionObject*>(copy.proxy->m_clientObject);
      copy.layers = 1u << (FilterInfoOf(o) & 31u);
      continue;
    }
    for (int c = 0; c < 2; ++c) {
      const int child = mNodes.size();
      mNodes.expandNonInitializing();
      mNodes[at].children[c] = child;
      sources.push_back(n->childs[c]);
      slots.push_back(child);
    }
  }
  for (int i = mNodes.size() - 1; i >= first; --i) {
    Node& n = mNodes[i];
    if (n.children[0] >= 0) n.layers = mNodes[n.children[0]].layers | mNodes[n.children[1]].layers;
  }
  return first;
}

void KitBroadphase::Copy() {
  mNodes.resize(0);
  mRoots[0] = CopyTree(m_sets[0].m_root);
  mRoots[1] = CopyTree(m_sets[1].m_root);
  mStack.resize(mNodes.size() > 0 ? mNodes.size() : 1);
  mCopied = mChanges;
}

void KitBroadphase::Walk(int root, const btVector3& from, btBroadphaseRayCallback& callback, const btVector3& aabbMin,
                         const btVector3& aabbMax) {
  if (root < 0 || (mNodes[root].layers & mAccepted) == 0) return;
  // The library's walk: the box test on each node widened by the swept
  // object's box, the second child's branch first. Every node is pushed at
  // most once, so the stack the copy sized holds any walk.
  const Node* nodes = &mNodes[0];
  int* stack = &mStack[0];
  int depth = 0;
  stack[depth++] = root;
  const uint64_t before = mChanges;
  btVector3 bounds[2];
  while (depth > 0) {
    const Node& node = nodes[stack[--depth]];
    bounds[0] = node.mins - aabbMax;
    bounds[1] = node.maxs - aabbMin;
    btScalar tmin = 1.0f;
    if (!btRayAabb2(from, callback.m_rayDirectionInverse, callback.m_signs, bounds, tmin, 0.0f,
                    callback.m_lambda_max))
      continue;
    if (node.children[0] >= 0) {
      if (nodes[node.children[0]].layers & mAccepted) stack[depth++] = node.children[0];
      if (nodes[node.children[1]].layers & mAccepted) stack[depth++] = node.children[1];
      continue;
    }
    callback.process(node.proxy);
    // An object made or dropped by a callback leaves the copy behind; the
    // rest of this walk would read proxies that may be gone.
    if (mChanges != before) return;
  }
}

void KitBroadphase::rayTest(const btVector3& rayFrom, const btVector3& rayTo, btBroadphaseRayCallback& rayCallback,
                            const btVector3& aabbMin, const btVector3& aabbMax) {
  // A test asked for from inside a walk's callback is someone else's: it
  // gets the library's whole walk.
  if (!mQuery || mWalking) {
    btDbvtBroadphase::rayTest(rayFrom, rayTo, rayCallback, aabbMin, aabbMax);
    return;
  }
  if (mCopied != mChanges) Copy();
  mWalking = true;
  const uint64_t before = mChanges;
  Walk(mRoots[0], rayFrom, rayCallback, aabbMin, aabbMax);
  if (mChanges == before) Walk(mRoots[1], rayFrom, rayCallback, aabbMin, aabbMax);
  mWalking = false;
}

}  // namespace PhysicsKit
