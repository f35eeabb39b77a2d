/*
 * Moves a character shape through a Bullet world by sweeping it and sliding along what it hits,
 * without a rigid body of its own. CheckSupport probes the ground and leaves its hit for the
 * following Integrate, which pushes the shape out of overlaps, spends the step's time in sweeps,
 * pushes dynamic bodies and reports contacts that began or ended. The phantom is the proxy's
 * presence in the broadphase: its overlap callbacks let sinks reject objects, and Blocks leaves
 * those out of sweeps and contact tests. mPosition is the master copy, and Sync carries it to the
 * phantom.
 */
#include "engine/physics/characterproxy.h"

#include <cmath>

#include "engine/physics/physicskit.h"

namespace PhysicsKit {

void ProxyPhantom::addOverlappingObjectInternal(btBroadphaseProxy* other, btBroadphaseProxy* self) {
  // The base class ignores an object it already holds, so a grown list is the sign of a new
  // overlap; sinks are not told twice.
  const int before = m_overlappingObjects.size();
  btGhostObject::addOverlappingObjectInternal(other, self);
  if (mProxy != nullptr && m_overlappingObjects.size() > before)
    mProxy->OverlapBegins(static_cast<const btCollisionObject*>(other->m_clientObject));
}

void ProxyPhantom::removeOverlappingObjectInternal(btBroadphaseProxy* other, btDispatcher* dispatcher,
                                                   btBroadphaseProxy* self) {
  const int before = m_overlappingObjects.size();
  btGhostObject::removeOverlappingObjectInternal(other, dispatcher, self);
  if (mProxy != nullptr && m_overlappingObjects.size() < before)
    mProxy->OverlapEnds(static_cast<const btCollisionObject*>(other->m_clientObject));
}

namespace {

// Objects the proxy collides with: the layer matrix says so, the object
// responds to contacts (trigger volumes do not), it is not the proxy itself
// and its overlap was not rejected. Other proxies count.
bool Blocks(const CharacterProxy* proxy, const btCollisionObject* self, const CollisionFilter* filter,
            const btCollisionObject* o) {
  if (o == self) return false;
  if (o->getInternalType() == btCollisionObject::CO_GHOST_OBJECT) {
    // Ghosts marked as characters are other proxies and block; the remaining ghosts are passed
    // through.
    if (!(o->getCollisionFlags() & btCollisionObject::CF_CHARACTER_OBJECT)) return false;
  } else if (o->getInternalType() != btCollisionObject::CO_RIGID_BODY || !o->hasContactResponse()) {
    return false;
  }
  if (filter != nullptr && !filter->IsCollisionEnabled(FilterInfoOf(self), FilterInfoOf(o))) return false;
  return !proxy->IsRejected(o);
}

struct SweepResult : btCollisionWorld::ClosestConvexResultCallback {
  SweepResult(const CharacterProxy* proxy, const btCollisionObject* self, const CollisionFilter* filter,
              const btVector3& from, const btVector3& to)
      : ClosestConvexResultCallback(from, to), mProxy(proxy), mSelf(self), mFilter(filter), mDir(to - from) {}
  bool needsCollision(btBroadphaseProxy* p) const override {
    return Blocks(mProxy, mSelf, mFilter, static_cast<const btCollisionObject*>(p->m_clientObject));
  }
  // Returning early leaves the closest fraction untouched, so a surface farther along the sweep
  // can still be the hit. This lets a kid leave a wall it is touching.
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
    const btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                           : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    // A surface the sweep moves away from does not stop it.
    if (n.dot(mDir) >= 0.0f) return 1.0f;
    return ClosestConvexResultCallback::addSingleResult(r, true);
  }
  const CharacterProxy* mProxy;
  const btCollisionObject* mSelf;
  const CollisionFilter* mFilter;
  btVector3 mDir;
};

struct Penetrations : btCollisionWorld::ContactResultCallback {
  Penetrations(const CharacterProxy* proxy, const btCollisionObject* self, const CollisionFilter* filter)
      : mProxy(proxy), mSelf(self), mFilter(filter) {}
  bool needsCollision(btBroadphaseProxy* p) const override {
    return Blocks(mProxy, mSelf, mFilter, static_cast<const btCollisionObject*>(p->m_clientObject));
  }
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* a, int, int,
                           const btCollisionObjectWrapper* b, int, int) override {
    // Contact points may be reported while the shapes are still apart; those are no overlap. The
    // count check keeps writes inside hits.
    if (cp.getDistance() >= 0.0f || count == 8) return 0.0f;
    const bool selfIsA = a->getCollisionObject() == mSelf;
    // The normal on B points from B towards A; the push goes away from the other.
    Hit& h = hits[count++];
    h.normal = selfIsA ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB;
    // Distance is negative inside an overlap, so depth is positive.
    h.depth = -cp.getDistance();
    h.point = selfIsA ? cp.getPositionWorldOnB() : cp.getPositionWorldOnA();
    h.other = selfIsA ? b->getCollisionObject() : a->getCollisionObject();
    return 0.0f;
  }
  struct Hit {
    btVector3 normal;
    btVector3 point;
    float depth;
    const btCollisionObject* other;
  };
  const CharacterProxy* mProxy;
  const btCollisionObject* mSelf;
  const CollisionFilter* mFilter;
  Hit hits[8];
  int count = 0;
};

// Calls f on every sink; a sink may take itself off inside the call.
template <class F>
void EachSink(ProxySink* head, F&& f) {
  for (ProxySink* s = head; s != nullptr;) {
    // Read before the call, because RemoveSink clears mNext of the sink that takes itself off.
    ProxySink* next = s->mNext;
    f(s);
    s = next;
  }
}

btVector3 Horizontal(const btVector3& n, const btVector3& up) {
  btVector3 h = n - up * n.dot(up);
  // A normal along up has no horizontal part and is returned as it is, which avoids normalizing a
  // zero vector.
  return h.length2() > 1.0e-8f ? h.normalized() : n;
}

}  // namespace

CharacterProxy::CharacterProxy(const Cinfo& info, ProxyPhantom* phantom, btConvexShape* shape,
                               const btVector3& offset)
    : mInfo(info), mPhantom(phantom), mShape(shape), mOffset(offset), mPosition(info.position) {
  // Slopes are compared by cosine: a maxSlope of 60 degrees, in radians, gives 0.5, and ground
  // whose normal has a smaller share along up does not support.
  mMinSupportDot = std::cos(info.maxSlope);
  mPhantom->mProxy = this;
  Sync();
}

CharacterProxy::~CharacterProxy() {
  // The phantom can outlive the proxy; without this its overlap callbacks would call into a
  // destroyed object.
  if (mPhantom != nullptr) mPhantom->mProxy = nullptr;
}

void CharacterProxy::SetWorld(btCollisionWorld* world, const CollisionFilter* filter) {
  mWorld = world;
  // Null for another kind of broadphase; Sweep then goes without the layer narrowing and relies on
  // Blocks.
  mBroadphase = world != nullptr ? dynamic_cast<KitBroadphase*>(world->getBroadphase()) : nullptr;
  mFilter = filter;
  if (world == nullptr) {
    // Contacts are forgotten without a ContactRemoved to the sinks.
    mTouchCount = mPreviousCount = 0;
    mRejectedCount = 0;
  }
  Sync();
}

void CharacterProxy::SetShape(btConvexShape* shape, const btVector3& offset) {
  mShape = shape;
  mOffset = offset;
  Sync();
}

void CharacterProxy::SetPosition(const btVector3& p) {
  // A plain jump with no sweep; any overlap at the new place is resolved by Recover in the next
  // Integrate.
  mPosition = p;
  Sync();
}

void CharacterProxy::Sync() {
  btTransform t = btTransform::getIdentity();
  t.setOrigin(mPosition + mOffset);
  mPhantom->setWorldTransform(t);
  // A phantom not yet in the broadphase has no bounds there to refresh.
  if (mWorld != nullptr && mPhantom->getBroadphaseHandle() != nullptr) mWorld->updateSingleAabb(mPhantom);
}

void CharacterProxy::AddSink(ProxySink* sink) {
  // The link lives in the sink itself, so a sink can be in one list at a time and must not be
  // added twice. New sinks go first and are called first.
  sink->mNext = mSinks;
  mSinks = sink;
}

void CharacterProxy::RemoveSink(ProxySink* sink) {
  // Walking over the links rather than the sinks makes the head an ordinary case. A sink that is
  // not in the list changes nothing.
  for (ProxySink** p = &mSinks; *p != nullptr; p = &(*p)->mNext) {
    if (*p == sink) {
      *p = sink->mNext;
      sink->mNext = nullptr;
      return;
    }
  }
}

bool CharacterProxy::KeepSurfaceVelocity() const {
  // One sink that says no is enough; with no sinks the answer is yes.
  for (const ProxySink* s = mSinks; s != nullptr; s = s->mNext)
    if (!s->KeepSurfaceVelocity()) return false;
  return true;
}

bool CharacterProxy::IsRejected(const btCollisionObject* other) const {
  for (int i = 0; i < mRejectedCount; ++i)
    if (mRejected[i] == other) return true;
  return false;
}

void CharacterProxy::OverlapBegins(const btCollisionObject* other) {
  bool accepted = true;
  // The call stands before the && so that every sink hears of the overlap, even after another has
  // rejected it.
  EachSink(mSinks, [&](ProxySink* s) { accepted = s->OverlapAdded(other) && accepted; });
  if (!accepted && mRejectedCount < kMaxRejected) mRejected[mRejectedCount++] = other;
}

void CharacterProxy::OverlapEnds(const btCollisionObject* other) {
  bool wasAdded = true;
  for (int i = 0; i < mRejectedCount; ++i) {
    if (mRejected[i] != other) continue;
    // The last entry fills the gap, so the order of the list is not kept.
    mRejected[i] = mRejected[--mRejectedCount];
    wasAdded = false;
    break;
  }
  EachSink(mSinks, [&](ProxySink* s) { s->OverlapRemoved(other, wasAdded); });
  // Contacts with an object that has left the world end here.
  for (int i = 0; i < mPreviousCount; ++i) {
    if (mPrevious[i].other != other) continue;
    // Copied first, since the next line overwrites the slot. Taking the entry out before the sinks
    // are called keeps Integrate from reporting the same end again.
    const Touch gone = mPrevious[i];
    mPrevious[i] = mPrevious[--mPreviousCount];
    EachSink(mSinks, [&](ProxySink* s) { s->ContactRemoved(gone.other, gone.point); });
    break;
  }
}

bool CharacterProxy::Sweep(const btVector3& from, const btVector3& to, btVector3* normal, float* fraction,
                           const btCollisionObject** hit) const {
  // A move under a millionth of a unit counts as no move. The outputs are written only when there
  // is a hit.
  if (mWorld == nullptr || (to - from).length2() < 1.0e-12f) return false;
  btTransform a = btTransform::getIdentity(), b = btTransform::getIdentity();
  a.setOrigin(from + mOffset);
  b.setOrigin(to + mOffset);
  SweepResult r(this, mPhantom, mFilter, a.getOrigin(), b.getOrigin());
  // Objects on layers the kid's never meets are refused by Blocks anyway.
  if (mBroadphase != nullptr && mFilter != nullptr)
    mBroadphase->SetQueryLayers(mFilter->LayersEnabledFrom(FilterInfoOf(mPhantom)), false);
  mWorld->convexSweepTest(mShape, a, b, r);
  // Cleared before the result is looked at, so that no return path leaves the broadphase narrowed
  // for other queries.
  if (mBroadphase != nullptr) mBroadphase->ClearQueryLayers();
  if (!r.hasHit()) return false;
  *normal = r.m_hitNormalWorld.normalized();
  *fraction = r.m_closestHitFraction;
  *hit = r.m_hitCollisionObject;
  return true;
}

void CharacterProxy::Touched(const btCollisionObject* other, const btVector3& point, const btVector3& normal) {
  // One entry per object, and the first one wins. Integrate enters the support first, so its point
  // and normal are the ones reported for the ground.
  for (int i = 0; i < mTouchCount; ++i)
    if (mTouches[i].other == other) return;
  if (mTouchCount == kMaxContacts) return;
  Touch& t = mTouches[mTouchCount++];
  t.other = other;
  t.point.mPosition = AsHmVector3(point);
  t.point.mNormal = AsHmVector3(normal);
}

btVector3 CharacterProxy::SurfaceVelocity(const btCollisionObject* o, const btVector3& at) const {
  const btRigidBody* body = btRigidBody::upcast(o);
  if (body == nullptr || body->isStaticObject()) return btVector3(0, 0, 0);
  // Kinematic bodies such as moving platforms carry the kid regardless; a dynamic body does so
  // only if no sink objects.
  if (!body->isKinematicObject() && !KeepSurfaceVelocity()) return btVector3(0, 0, 0);
  // Includes the body's spin: 2 m from the axis of a platform turning at 1 radian a second, the
  // surface moves at 2 m a second.
  return body->getVelocityInLocalPoint(at - body->getCenterOfMassPosition());
}

void CharacterProxy::Recover() {
  if (mWorld == nullptr) return;
  // The averaged push may not clear a corner at once, since each of two walls gets only half of
  // its share, so the test is repeated from the new position.
  for (int pass = 0; pass < 4; ++pass) {
    Sync();
    Penetrations p(this, mPhantom, mFilter);
    mWorld->contactTest(mPhantom, p);
    if (p.count == 0) return;
    btVector3 push(0, 0, 0);
    for (int i = 0; i < p.count; ++i) {
      const auto& h = p.hits[i];
      // Half the keep distance is added to leave a gap: depth 0.02 with a keep distance of 0.05
      // pushes by 0.045.
      push += h.normal * (h.depth + mInfo.keepDistance * 0.5f);
      Touched(h.other, h.point, h.normal);
    }
    // Dividing by the count keeps several points on one flat floor from adding up to a push
    // several times too long.
    mPosition += push / float(p.count);
  }
  Sync();
}

void CharacterProxy::CheckSupport(Support* out) {
  *out = Support();
  mSupportHit = nullptr;
  // Reaches past the gap Integrate leaves above the ground: a keep distance of 0.05 probes 0.12
  // down.
  const btVector3 down = -mInfo.up * (mInfo.keepDistance * 2.0f + 0.02f);
  btVector3 n;
  float f;
  const btCollisionObject* hit;
  if (!Sweep(mPosition, mPosition + down, &n, &f, &hit)) return;
  // Ground that is too steep leaves the output unsupported and mSupportHit null.
  if (n.dot(mInfo.up) < mMinSupportDot) return;
  mSupportHit = hit;
  mSupportPoint = mPosition + down * f;
  mSupportNormal = n;
  out->supported = true;
  out->normal = n;
  out->velocity = SurfaceVelocity(hit, mPosition + down * f);
}

void CharacterProxy::Push(btCollisionObject* o, const btVector3& point, const btVector3& normal, float dt) {
  btRigidBody* body = btRigidBody::upcast(o);
  // Only dynamic bodies can be pushed; the mass check also keeps a zero out of the division below.
  if (body == nullptr || body->isStaticOrKinematicObject() || body->getInvMass() <= 0.0f) return;
  const btVector3 rel = mVelocity - body->getVelocityInLocalPoint(point - body->getCenterOfMassPosition());
  // The normal points from the body to the kid, so a positive value means that they are closing
  // in.
  const float approach = -rel.dot(normal);
  if (approach <= 0.0f) return;
  // The body is brought up to the kid's speed along the contact, as far as
  // the kid's strength allows in one step.
  float impulse = approach / body->getInvMass();
  // Approaching a 10 kg body at 2 m a second asks for an impulse of 20; a strength of 500 over
  // 0.016 s allows 8.
  const float limit = mInfo.characterStrength * dt;
  if (impulse > limit) impulse = limit;
  // A sleeping body would not be moved by the simulation, so it is woken first.
  body->activate(true);
  body->applyImpulse(-normal * impulse, point - body->getCenterOfMassPosition());
  PhysicsContactPoint c;
  c.mPosition = AsHmVector3(point);
  c.mNormal = AsHmVector3(normal);
  EachSink(mSinks, [&](ProxySink* s) { s->ObjectInteraction(o, c); });
}

void CharacterProxy::Integrate(float dt, const btVector3& gravity) {
  (void)gravity;
  mTouchCount = 0;
  if (mSupportHit != nullptr) Touched(mSupportHit, mSupportPoint, mSupportNormal);
  // The probe counts for one step; without a new CheckSupport the next Integrate does not report
  // old ground.
  mSupportHit = nullptr;
  // Done before the sweeps so that they start outside the surrounding shapes as far as possible.
  Recover();
  if (mVelocity.length() > mInfo.maxCharacterSpeedForSolver * 4.0f)
    mVelocity *= mInfo.maxCharacterSpeedForSolver * 4.0f / mVelocity.length();
  Plane planes[8];
  int planeCount = 0;
  float remaining = dt;
  // Every pass moves up to the next surface and spends the time used on the way; the slid velocity
  // then runs for what remains. The limit of 8 stops a kid wedged between surfaces from looping
  // on.
  for (int iter = 0; iter < 8 && remaining > 1.0e-6f; ++iter) {
    const btVector3 move = mVelocity * remaining;
    btVector3 n;
    float f;
    const btCollisionObject* hit;
    if (!Sweep(mPosition, mPosition + move, &n, &f, &hit)) {
      mPosition += move;
      break;
    }
    // Stop short so that the kid stays its keep distance off the surface.
    const float approach = -move.dot(n);
    // approach is how far the whole move goes into the surface, so keepDistance / approach is the
    // share of the move to hold back. For 1 m head-on with a hit at 0.5 and a keep distance of
    // 0.05, safe is 0.45; at a flatter angle more is held back.
    float safe = approach > 1.0e-5f ? f - mInfo.keepDistance / approach : 0.0f;
    if (safe < 0.0f) safe = 0.0f;
    if (safe > f) safe = f;
    mPosition += move * safe;
    remaining *= 1.0f - safe;
    const btVector3 at = mPosition + mOffset - n * mShape->getMargin();
    Touched(hit, at, n);
    btCollisionObject* other = const_cast<btCollisionObject*>(hit);
    // Blocks lets only character ghosts through, so this is another proxy. It has no body to push,
    // and the sinks are told instead.
    if (other->getInternalType() == btCollisionObject::CO_GHOST_OBJECT) {
      PhysicsContactPoint c;
      c.mPosition = AsHmVector3(at);
      c.mNormal = AsHmVector3(n);
      EachSink(mSinks, [&](ProxySink* s) { s->CharacterInteraction(other, c); });
    } else {
      Push(other, at, n, dt);
    }
    // The surface velocity is read after Push, so a body that has just been shoved counts with its
    // new speed.
    if (planeCount < 8) planes[planeCount++] = Plane{n, SurfaceVelocity(hit, at), n.dot(mInfo.up) < mMinSupportDot};
    // Slide: the velocity loses what runs into each plane met so far. Steep
    // ground lifts nobody: it stops the kid like a wall.
    for (int pass = 0; pass < 3; ++pass) {
      // Removing the speed into one plane can turn the kid into another, as in a corner, hence the
      // repeated passes over all the planes.
      for (int i = 0; i < planeCount; ++i) {
        const Plane& p = planes[i];
        const float before = mVelocity.dot(mInfo.up);
        const float d = (mVelocity - p.velocity).dot(p.normal);
        // Measured against the moving surface: a resting kid is given the speed of a wall that
        // advances on it, while a kid moving away is left alone.
        if (d < 0.0f) mVelocity -= p.normal * d;
        if (p.steep && p.normal.dot(mInfo.up) > 0.0f) {
          // Running level at 4 m a second into a 60 degree slope, the slide leaves 1 forward and
          // about 1.73 up. The cap takes off the upward part and the wall step below the last 1
          // forward, so the kid stops. A kid already rising keeps at most its earlier upward
          // speed.
          const float cap = before > 0.0f ? before : 0.0f;
          const float after = mVelocity.dot(mInfo.up);
          if (after > cap) mVelocity -= mInfo.up * (after - cap);
          const btVector3 wall = Horizontal(p.normal, mInfo.up);
          const float w = (mVelocity - p.velocity).dot(wall);
          if (w < 0.0f) mVelocity -= wall * w;
        }
      }
    }
  }
  Sync();
  // Contacts that began or ended this step.
  for (int i = 0; i < mTouchCount; ++i) {
    bool known = false;
    // Contacts are matched by object, so walking across one floor gives no new events although the
    // point moves.
    for (int k = 0; k < mPreviousCount && !known; ++k) known = mPrevious[k].other == mTouches[i].other;
    if (known) continue;
    EachSink(mSinks, [&](ProxySink* s) { s->ContactAdded(mTouches[i].other, mTouches[i].point); });
  }
  for (int k = 0; k < mPreviousCount; ++k) {
    bool still = false;
    for (int i = 0; i < mTouchCount && !still; ++i) still = mPrevious[k].other == mTouches[i].other;
    if (still) continue;
    EachSink(mSinks, [&](ProxySink* s) { s->ContactRemoved(mPrevious[k].other, mPrevious[k].point); });
  }
  // Replaced only after both comparisons, which need the contacts of the step before.
  for (int i = 0; i < mTouchCount; ++i) mPrevious[i] = mTouches[i];
  mPreviousCount = mTouchCount;
}

}  // namespace PhysicsKit
