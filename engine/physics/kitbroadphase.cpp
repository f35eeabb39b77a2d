#include "engine/physics/kitbroadphase.h"

#include "engine/physics/physicskit.h"

namespace PhysicsKit {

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
  // A box still inside its leaf's leaves the trees as they were; a leaf that
  // moves takes a new box, and one in the fixed tree moves to the other.
  const btDbvtProxy* p = static_cast<const btDbvtProxy*>(proxy);
  const btDbvtNode* leaf = p->leaf;
  const btDbvtVolume before = leaf->volume;
  const bool fixed = p->stage == STAGECOUNT;
  btDbvtBroadphase::setAabb(proxy, aabbMin, aabbMax, dispatcher);
  if (fixed || p->leaf != leaf || NotEqual(before, p->leaf->volume)) ++mChanges;
}

void KitBroadphase::calculateOverlappingPairs(btDispatcher* dispatcher) {
  ++mChanges;
  btDbvtBroadphase::calculateOverlappingPairs(dispatcher);
}

void KitBroadphase::resetPool(btDispatcher* dispatcher) {
  ++mChanges;
  btDbvtBroadphase::resetPool(dispatcher);
}

int KitBroadphase::Pare(Pared& into, const btDbvtNode* n) {
  if (n == nullptr) return -1;
  if (n->isleaf()) {
    btBroadphaseProxy* proxy = static_cast<btBroadphaseProxy*>(n->data);
    const btCollisionObject* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if ((into.accepted >> (FilterInfoOf(o) & 31u) & 1u) == 0) return -1;
    const int at = into.nodes.size();
    Node& leaf = into.nodes.expandNonInitializing();
    leaf.mins = n->volume.Mins();
    leaf.maxs = n->volume.Maxs();
    leaf.children[0] = leaf.children[1] = -1;
    leaf.proxy = proxy;
    return at;
  }
  const int a = Pare(into, n->childs[0]);
  const int b = Pare(into, n->childs[1]);
  if (a < 0 || b < 0) return a < 0 ? b : a;
  const int at = into.nodes.size();
  Node& node = into.nodes.expandNonInitializing();
  node.mins = into.nodes[a].mins;
  node.mins.setMin(into.nodes[b].mins);
  node.maxs = into.nodes[a].maxs;
  node.maxs.setMax(into.nodes[b].maxs);
  node.children[0] = a;
  node.children[1] = b;
  node.proxy = nullptr;
  return at;
}

const KitBroadphase::Pared* KitBroadphase::ParedFor(uint32_t accepted, bool make) {
  Pared* slot = nullptr;
  for (Pared& p : mPared)
    if (p.made != 0 && p.accepted == accepted) slot = &p;
  if (slot != nullptr && slot->made == mChanges) return slot;
  if (!make) return nullptr;
  if (slot == nullptr) {
    slot = &mPared[mNextPared];
    mNextPared = (mNextPared + 1) % kPared;
  }
  slot->accepted = accepted;
  slot->nodes.resize(0);
  slot->roots[0] = Pare(*slot, m_sets[0].m_root);
  slot->roots[1] = Pare(*slot, m_sets[1].m_root);
  slot->made = mChanges;
  // Every node is pushed at most once, so a stack this long holds any walk.
  if (mStack.size() < slot->nodes.size() + 1) mStack.resize(slot->nodes.size() + 1);
  return slot;
}

void KitBroadphase::Walk(const Pared& tree, int root, const btVector3& from, btBroadphaseRayCallback& callback,
                         const btVector3& aabbMin, const btVector3& aabbMax) {
  if (root < 0) return;
  // The library's walk: the box test on each node widened by the swept
  // object's box, the second child's branch first.
  const Node* nodes = &tree.nodes[0];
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
      stack[depth++] = node.children[0];
      stack[depth++] = node.children[1];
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
  // gets the library's whole walk, as does one without a current copy.
  const Pared* tree = mQuery && !mWalking ? ParedFor(mAccepted, mBatch) : nullptr;
  if (tree == nullptr) {
    btDbvtBroadphase::rayTest(rayFrom, rayTo, rayCallback, aabbMin, aabbMax);
    return;
  }
  mWalking = true;
  const uint64_t before = mChanges;
  Walk(*tree, tree->roots[0], rayFrom, rayCallback, aabbMin, aabbMax);
  if (mChanges == before) Walk(*tree, tree->roots[1], rayFrom, rayCallback, aabbMin, aabbMax);
  mWalking = false;
}

}  // namespace PhysicsKit
