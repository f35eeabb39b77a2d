/*
 * Runs the physics world: loads scene files into slots, steps the simulation, makes bodies and
 * trigger volumes, and answers ray queries. InitializeSim loads the main scene, builds the world
 * from that scene's settings and adds its bodies; calls that need a world do nothing or return a
 * default before that. Bodies in a slot double as templates: generated bodies copy their settings
 * and share their shape by reference. Tags come from a fixed pool inside the manager. One
 * collision filter serves both the world and the rays, so a ray meets the layers its own layer
 * collides with.
 */
#include "engine/physics/physicsmanager.h"

#include <cmath>
#include <cstdio>

#include "engine/physics/kitworld.h"
#include "engine/physics/physicscharacter.h"
#include "engine/physics/physicsdata.h"
#include "engine/physics/physicskit.h"
#include "engine/physics/physicslisteners.h"
#include "engine/physics/physicsmemory.h"
#include "engine/physics/physicsrigidbody.h"
#include "engine/physics/physicsvehicle.h"
#include "foundation/base/bkFile.h"
#include "foundation/system/printstr.h"

using PhysicsKit::KitBody;

bool PhysicsManager::sCreated = false;

void PhysicsManager::Create() {
  // Create can follow an earlier Destroy: that leaves PhysicsMemory up, so it is made only if it
  // is not there.
  if (!PhysicsMemory::IsCreated()) PhysicsMemory::Create();
  // A Bullet global shared by all worlds, hence set here and not when a world is made.
  gContactDestroyedCallback = PhysicsKit::ContactDispatcher::PointDestroyed;
  sCreated = true;
}

void PhysicsManager::Destroy() {
  gContactDestroyedCallback = nullptr;
  sCreated = false;
}

PhysicsManager::PhysicsManager() {
  // Filled backwards because tags are taken from the end: the last element holds 0, so entry 0 is
  // handed out first.
  for (int i = 0; i < kUserDataCount; ++i) mFreeUserData[i] = uint16_t(kUserDataCount - 1 - i);
  mFreeUserDataTop = kUserDataCount;
}

PhysicsManager::~PhysicsManager() { ShutdownSim(); }

btDiscreteDynamicsWorld* PhysicsManager::GetWorld() const { return mWorld != nullptr ? mWorld->World() : nullptr; }

void PhysicsManager::ApplyFilter() {
  mFilter.CreateCollisionFilter();
  // The choice lives in mCharacterCharacter and is laid over the table each time the table is
  // made, so change the flag first and then call this.
  if (!mCharacterCharacter) mFilter.DisableCollisionsBetween(3, 3);
}

bool PhysicsManager::InitializeSim(const char* name, const hmMatrix4* transform) {
  if (mWorld != nullptr) ShutdownSim();
  for (int i = 0; i < kUserDataCount; ++i) mFreeUserData[i] = uint16_t(kUserDataCount - 1 - i);
  mFreeUserDataTop = kUserDataCount;
  // Starting a world turns these collisions back on. A caller that wants them off must call
  // DisableCharacterCharacterCollisions after this one.
  mCharacterCharacter = true;
  ApplyFilter();
  int slot = -1;
  for (int i = 0; i < kMaxSlots && slot < 0; ++i)
    if (mSlots[i].data == nullptr && mSlots[i].buffer == nullptr) slot = i;
  // The scene comes before the world, since the world is built from the scene's own settings. If
  // it fails to load, no world exists and the manager stays uninitialized.
  if (slot < 0 || LoadPhysicsData(name, slot, transform, CalculateFilterInfo(1)) == nullptr) {
    PRINT_string("PhysicsManager: no world without the scene \"%s\"\n", name);
    return false;
  }
  mMainSlot = slot;
  mWorld = new PhysicsKit::KitWorld(mSlots[slot].data->WorldInfo(), &mFilter);
  AddSlotToWorld(slot);
  mInitialized = true;
  mPaused = false;
  return true;
}

void PhysicsManager::ShutdownSim() {
  if (!mInitialized) return;
  // The bodies leave while the world still exists, which is why UnloadPhysics is then told not to
  // remove them.
  RemoveSlotFromWorld(mMainSlot);
  UnloadPhysics(mMainSlot, false);
  mMainSlot = -1;
  delete mWorld;
  mWorld = nullptr;
  mInitialized = false;
}

void PhysicsManager::Update(int ms) {
  if (ms <= 0 || mWorld == nullptr || mPaused) return;
  // Time beyond kMaxFrameMs is dropped, so after a long stall the simulation falls behind real
  // time and does not try to catch up.
  const int dt = ms < kMaxFrameMs ? ms : kMaxFrameMs;
  const int n = dt <= gSimPhysicsSingleUpdateTimeCap ? 1 : int(std::ceil(double(dt) / gSimPhysicsSingleUpdateTimeCap));
  for (int i = 0; i < n; ++i) {
    // Splits the frame into whole milliseconds that add up exactly. With dt 50 and n 3 the steps
    // are 16, 17 and 17; a plain 50 / 3 would lose 2 ms each frame.
    const int step = dt * (i + 1) / n - dt * i / n;
    // Zero substeps makes Bullet advance by exactly the time given, instead of saving it up for
    // steps of a fixed length.
    mWorld->World()->stepSimulation(float(step) * gSimPhysicsTimeMultiplier / 1000.0f, 0);
  }
}

PhysicsData* PhysicsManager::LoadPhysicsData(const char* name, int slot, const hmMatrix4* transform,
                                             unsigned int filterInfo) {
  // An occupied slot is refused and not replaced, so it must go through UnloadPhysics first.
  if (slot < 0 || slot >= kMaxSlots || mSlots[slot].data != nullptr || mSlots[slot].buffer != nullptr) return nullptr;
  char path[256];
  std::snprintf(path, sizeof(path), "data/physics/%s.phys", name != nullptr ? name : "");
  if (bkIO::mInstance == nullptr) return nullptr;
  const int size = bkIO::mInstance->FileSize(path);
  if (size <= 0) {
    PRINT_string("PhysicsManager: cannot read \"%s\"\n", path);
    return nullptr;
  }
  void* buffer = MemMgr::Alloc(unsigned(size), MemMgr::PHYS_POOL, MemMgr::ALLOC_BOTTOM, 32, 0, path);
  if (buffer == nullptr) {
    PRINT_string("PhysicsManager: no room for \"%s\" (%d bytes)\n", path, size);
    return nullptr;
  }
  int got = 0;
  // The index is large and only needed while the bodies are built.
  void* indexBlock = btAlignedAlloc(sizeof(PhysicsScene::Index), 16);
  PhysicsScene::Index* index = new (indexBlock) PhysicsScene::Index;
  PhysicsData* data = nullptr;
  // A short read fails just like contents the index cannot parse, and both print the same message.
  if (bkIO::mInstance->LoadFile(path, buffer, size, &got, false) != nullptr && got == size &&
      index->Read(static_cast<const uint8_t*>(buffer), uint32_t(got))) {
    if (index->SystemCount() > 0) {
      data = PhysicsData::Build(*index, filterInfo);
    } else {
      PRINT_string("PhysicsManager: \"%s\" holds no physics system\n", path);
    }
  } else {
    PRINT_string("PhysicsManager: \"%s\" is not a physics scene\n", path);
  }
  // The index was built by placement new in an aligned block, so its destructor has to be called
  // by hand before the block is freed.
  index->~Index();
  btAlignedFree(indexBlock);
  // Covers each failure above. Only the buffer is still held here, and the slot has not been
  // touched, so it remains free.
  if (data == nullptr) {
    MemMgr::Free(buffer);
    return nullptr;
  }
  const btTransform t = transform != nullptr ? AsBtTransform(*transform) : btTransform::getIdentity();
  for (int i = 0; i < data->BodyCount(); ++i) {
    btRigidBody* body = data->Body(i);
    if (transform != nullptr) {
      // With t on the left, the scene's transform acts on top of the body's own place: a body at x
      // 2 in a scene moved by 10 along x ends up at 12.
      body->setWorldTransform(t * body->getWorldTransform());
      // Bullet keeps a second transform for interpolation, which would otherwise stay at the old
      // place.
      body->setInterpolationWorldTransform(body->getWorldTransform());
    }
    // Material 0 gets no tag, which saves pool entries; GetGroundType reports 0 for an untagged
    // body as well. If the pool runs out, the body simply stays untagged.
    if (data->BodyMaterial(i) != 0) {
      PhysicsUserData* tag = CreateUserData();
      if (tag != nullptr) {
        tag->mType = PhysicsUserData::TYPE_STATIC_WORLD;
        tag->mOwner = nullptr;
        tag->mMaterial = data->BodyMaterial(i);
        body->setUserPointer(tag);
      }
    }
  }
  // Filled in last, so a slot never shows a half-loaded scene.
  mSlots[slot].data = data;
  mSlots[slot].buffer = buffer;
  return data;
}

int PhysicsManager::LoadPhysics(const char* name, const hmMatrix4* transform, unsigned int filterInfo,
                                bool addToWorld) {
  int slot = -1;
  for (int i = 0; i < kMaxSlots && slot < 0; ++i)
    if (mSlots[i].data == nullptr && mSlots[i].buffer == nullptr) slot = i;
  // The -1 returned on failure can be handed on to the other slot calls, which ignore a slot out
  // of range.
  if (slot < 0 || LoadPhysicsData(name, slot, transform, filterInfo) == nullptr) return -1;
  if (addToWorld) AddSlotToWorld(slot);
  return slot;
}

void PhysicsManager::AddSlotToWorld(int slot) {
  PhysicsData* data = GetPhysicsData(slot);
  if (data == nullptr || mWorld == nullptr) return;
  // AddBody skips a body that is already in a world, so adding a slot twice changes nothing.
  for (int i = 0; i < data->BodyCount(); ++i)
    PhysicsKit::AddBody(mWorld->World(), static_cast<KitBody*>(data->Body(i)));
}

void PhysicsManager::RemoveSlotFromWorld(int slot) {
  PhysicsData* data = GetPhysicsData(slot);
  if (data == nullptr) return;
  for (int i = 0; i < data->BodyCount(); ++i) PhysicsKit::RemoveBody(static_cast<KitBody*>(data->Body(i)));
}

void PhysicsManager::UnloadPhysics(int slot, bool removeFromWorld) {
  if (slot < 0 || slot >= kMaxSlots) return;
  Slot& s = mSlots[slot];
  if (s.data != nullptr) {
    if (removeFromWorld) RemoveSlotFromWorld(slot);
    for (int i = 0; i < s.data->BodyCount(); ++i) {
      btRigidBody* body = s.data->Body(i);
      // The tag is reachable only through the body, so it goes back to the pool before the bodies
      // are destroyed.
      DestroyUserData(PhysicsKit::TagOf(body));
      body->setUserPointer(nullptr);
    }
    PhysicsData::Destroy(s.data);
  }
  // Freed after the data, so that nothing built from the file's contents outlives them.
  if (s.buffer != nullptr) MemMgr::Free(s.buffer);
  s = Slot{};
}

PhysicsData* PhysicsManager::GetPhysicsData(int slot) const {
  if (slot < 0 || slot >= kMaxSlots || mSlots[slot].buffer == nullptr) return nullptr;
  return mSlots[slot].data;
}

int PhysicsManager::GetRigidBodyCountFromPhysicsSystem(int slot) const {
  const PhysicsData* data = GetPhysicsData(slot);
  return data != nullptr && data->SystemCount() > 0 ? data->GetSystem(0).count : 0;
}

btRigidBody* PhysicsManager::GetRigidBodyFromPhysicsSystem(int slot, int index) const {
  const PhysicsData* data = GetPhysicsData(slot);
  if (data == nullptr || data->SystemCount() == 0) return nullptr;
  const PhysicsData::System& sys = data->GetSystem(0);
  if (index < 0 || index >= sys.count) return nullptr;
  // The index counts within the first system, not over the whole scene: if that system starts at
  // body 4, index 1 is body 5.
  return data->Body(sys.first + index);
}

PhysicsRigidBody* PhysicsManager::Wrap(btRigidBody* body, const PhysicsUserData* tag) {
  PhysicsRigidBody* wrapper = PhysicsKit::NewInPool<PhysicsRigidBody>("Physics::PhysicsRigidBody");
  if (wrapper == nullptr) {
    // Wrap takes over the body in either case: without a wrapper to hold it, it is deleted here,
    // which also drops its shape reference.
    delete static_cast<KitBody*>(body);
    return nullptr;
  }
  wrapper->Initialize(body, tag);
  return wrapper;
}

PhysicsRigidBody* PhysicsManager::GenerateRigidBodyFromPhysicsSystem(int slot, unsigned int filterInfo, int index) {
  const KitBody* tmpl = static_cast<const KitBody*>(GetRigidBodyFromPhysicsSystem(slot, index));
  if (tmpl == nullptr) return nullptr;
  // Bullet stores the inverse mass, with 0 for a body that cannot move, so 0 is passed through and
  // never divided by.
  const float mass = tmpl->getInvMass() > 0.0f ? 1.0f / tmpl->getInvMass() : 0.0f;
  btRigidBody::btRigidBodyConstructionInfo ci(mass, nullptr, const_cast<btCollisionShape*>(tmpl->getCollisionShape()),
                                              tmpl->getLocalInertia());
  ci.m_startWorldTransform = tmpl->getWorldTransform();
  ci.m_friction = tmpl->getFriction();
  ci.m_restitution = tmpl->getRestitution();
  ci.m_linearDamping = tmpl->getLinearDamping();
  ci.m_angularDamping = tmpl->getAngularDamping();
  KitBody* body = new KitBody(ci);
  body->mMass = tmpl->mMass;
  body->mKitQuality = tmpl->mKitQuality;
  // Zero asks for the template's own filter information, so a caller cannot request the value 0
  // itself this way.
  PhysicsKit::SetFilterInfo(body, filterInfo != 0 ? filterInfo : PhysicsKit::FilterInfoOf(tmpl));
  const btVector3 inertia = tmpl->getLocalInertia();
  // The template's stored mass is used, not the one worked out above, so a fixed copy still
  // remembers what it weighs if it is set moving later.
  PhysicsKit::ApplyMotion(body, tmpl->mKitMotion, tmpl->mMass, &inertia);
  return Wrap(body, PhysicsKit::TagOf(tmpl));
}

namespace {

// Generated spheres and boxes share their defaults; their inertia is that of
// a solid unit-mass sphere.
KitBody* NewSimpleBody(btCollisionShape* shape, const hmVector3& position, float inertiaRadius, bool fixed,
                       int moving, unsigned int filterInfo) {
  const float mass = 1.0f;
  // Two fifths of mass times radius squared, the inertia of a solid sphere: radius 0.5 gives 0.1.
  const float i = 0.4f * mass * inertiaRadius * inertiaRadius;
  const btVector3 inertia(i, i, i);
  btRigidBody::btRigidBodyConstructionInfo ci(fixed ? 0.0f : mass, nullptr, shape, inertia);
  ci.m_startWorldTransform.setOrigin(AsBtVector3(position));
  ci.m_friction = 0.7f;
  ci.m_restitution = 0.8f;
  ci.m_linearDamping = 0.0f;
  ci.m_angularDamping = 0.0f;
  KitBody* body = new KitBody(ci);
  // The shape starts with one reference and the body's constructor adds a second. Dropping the
  // first leaves the body as sole owner, so the shape is freed with it.
  PhysicsKit::ShapeRelease(shape);  // the body holds it now
  body->mMass = mass;
  PhysicsKit::SetFilterInfo(body, filterInfo);
  PhysicsKit::ApplyMotion(body, fixed ? 7 : moving, mass, &inertia);
  return body;
}

}  // namespace

PhysicsRigidBody* PhysicsManager::GenerateRigidBodySphere(hmVector3 position, float radius, bool fixed,
                                                          unsigned int filterInfo) {
  btCollisionShape* shape = PhysicsKit::NewShape<btSphereShape>(radius);
  return Wrap(NewSimpleBody(shape, position, radius, fixed, 2, filterInfo), nullptr);
}

PhysicsRigidBody* PhysicsManager::GenerateRigidBodyBox(hmVector3 position, float x, float y, float z, bool fixed,
                                                       unsigned int filterInfo) {
  // Bullet reads these as half extents, so an x of 1 makes a box 2 wide.
  btBoxShape* shape = PhysicsKit::NewShape<btBoxShape>(btVector3(x, y, z));
  // The box carries no rounding: its surface is where its extents say.
  shape->setMargin(0.0f);
  return Wrap(NewSimpleBody(shape, position, x * 0.5f, fixed, 4, filterInfo), nullptr);
}

PhysicsPhantom* PhysicsManager::GeneratePhantomFromPhysicsSystem(int slot, PhysicsPhantomListener* listener,
                                                                 unsigned int filterInfo, int index) {
  const KitBody* tmpl = static_cast<const KitBody*>(GetRigidBodyFromPhysicsSystem(slot, index));
  if (tmpl == nullptr) return nullptr;
  btRigidBody::btRigidBodyConstructionInfo ci(0.0f, nullptr, const_cast<btCollisionShape*>(tmpl->getCollisionShape()));
  KitBody* body = new KitBody(ci);
  PhysicsKit::SetFilterInfo(body, filterInfo != 0 ? filterInfo : PhysicsKit::FilterInfoOf(tmpl));
  PhysicsKit::ApplyMotion(body, 7, 0.0f);
  // Contacts are still found but push nothing. This flag is also what makes rays pass through the
  // volume, as LayerRay tests it.
  body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
  if (listener != nullptr) {
    // The body's destructor drops one reference, so a caller's listener gets an extra one here. A
    // default listener is born with one, which becomes the body's.
    listener->addReference();
  } else {
    listener = PhysicsKit::NewInPool<PhysicsPhantomListener>("Physics::PhysicsPhantomListener");
    // Tells removeReference to give the memory back to the pool instead of using plain delete.
    if (listener != nullptr) listener->mPooled = true;
  }
  body->mPhantomListener = listener;
  PhysicsPhantom* phantom = PhysicsKit::NewInPool<PhysicsPhantom>("Physics::PhysicsPhantom");
  if (phantom == nullptr) {
    // The body already holds the listener and the shape, so deleting it releases both.
    delete body;
    return nullptr;
  }
  phantom->Initialize(body, PhysicsKit::TagOf(tmpl));
  return phantom;
}

PhysicsVehicle* PhysicsManager::GenerateVehicle(int slot, hmVector3 position, PhysicsVehicleInfo* info, void* owner) {
  // The chassis is the slot's own first body and not a copy, so two vehicles made from one slot
  // would share it.
  btRigidBody* chassis = GetRigidBodyFromPhysicsSystem(slot, 0);
  if (chassis == nullptr || mWorld == nullptr || info == nullptr) return nullptr;
  static_cast<KitBody*>(chassis)->mKitQuality = 5;
  PhysicsVehicle* vehicle = new PhysicsVehicle;
  vehicle->Initialize(mWorld->World(), chassis, position, info, owner);
  return vehicle;
}

void PhysicsManager::DestroyPhysicsRigidBody(PhysicsRigidBody* body) {
  if (body == nullptr) return;
  body->UnInitialize();
  PhysicsKit::DeleteInPool(body);
}

void PhysicsManager::DestroyPhysicsPhantom(PhysicsPhantom* phantom) {
  if (phantom == nullptr) return;
  phantom->UnInitialize();
  PhysicsKit::DeleteInPool(phantom);
}

void PhysicsManager::AddPhysicsRigidBodyToWorld(PhysicsRigidBody* body) {
  if (body != nullptr) AddRigidBodyToWorld(body->GetRigidBody());
}

void PhysicsManager::RemovePhysicsRigidBodyFromWorld(PhysicsRigidBody* body) {
  if (mWorld != nullptr && body != nullptr) PhysicsKit::RemoveBody(static_cast<KitBody*>(body->GetRigidBody()));
}

void PhysicsManager::AddPhysicsPhantomToWorld(PhysicsPhantom* phantom) {
  if (phantom != nullptr) AddRigidBodyToWorld(phantom->GetPhantom());
}

void PhysicsManager::RemovePhysicsPhantomFromWorld(PhysicsPhantom* phantom) {
  if (mWorld != nullptr && phantom != nullptr) PhysicsKit::RemoveBody(static_cast<KitBody*>(phantom->GetPhantom()));
}

void PhysicsManager::AddRigidBodyToWorld(btRigidBody* body) {
  if (mWorld != nullptr && body != nullptr) PhysicsKit::AddBody(mWorld->World(), static_cast<KitBody*>(body));
}

void PhysicsManager::AddPhysicsCharacterToWorld(PhysicsCharacter* character) {
  if (mWorld == nullptr || character == nullptr) return;
  btCollisionObject* o = character->KitObject();
  if (o == nullptr) return;
  // A rigid body records its world in mWorld. Other objects have no such field, so a broadphase
  // handle, which Bullet gives an object on entry, shows whether they are in.
  if (KitBody* body = PhysicsKit::AsKitBody(o)) {
    PhysicsKit::AddBody(mWorld->World(), body);
  } else if (o->getBroadphaseHandle() == nullptr) {
    mWorld->World()->addCollisionObject(o, int(PhysicsKit::FilterInfoOf(o)), -1);
  }
}

void PhysicsManager::RemovePhysicsCharacterFromWorld(PhysicsCharacter* character) {
  if (mWorld == nullptr || character == nullptr) return;
  btCollisionObject* o = character->KitObject();
  if (o == nullptr) return;
  if (KitBody* body = PhysicsKit::AsKitBody(o)) {
    PhysicsKit::RemoveBody(body);
  } else if (o->getBroadphaseHandle() != nullptr) {
    mWorld->World()->removeCollisionObject(o);
  }
}

void PhysicsManager::EnableCharacterCharacterCollisions() {
  mCharacterCharacter = true;
  ApplyFilter();
  if (mWorld == nullptr) return;
  mWorld->SetCollisionFilter(&mFilter);
  mWorld->UpdateCollisionFilterOnWorld();
}

void PhysicsManager::DisableCharacterCharacterCollisions() {
  mCharacterCharacter = false;
  ApplyFilter();
  if (mWorld == nullptr) return;
  // The world is handed the changed filter and then told to update, so that the new rule reaches
  // what is already in it.
  mWorld->SetCollisionFilter(&mFilter);
  mWorld->UpdateCollisionFilterOnWorld();
}

hmVector3 PhysicsManager::GetGravity() const {
  // Without a world this gives ordinary earth gravity, so callers always get a usable vector.
  if (mWorld == nullptr) return hmVector3(0.0f, -9.81f, 0.0f);
  return AsHmVector3(mWorld->World()->getGravity());
}

namespace {

// The closest hit on objects the ray's layer collides with; trigger volumes
// and character proxies are not hit.
struct LayerRay : btCollisionWorld::ClosestRayResultCallback {
  LayerRay(const btVector3& from, const btVector3& to, const CollisionFilter* filter, unsigned int info)
      : ClosestRayResultCallback(from, to), mFilter(filter), mInfo(info) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    const btCollisionObject* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    // Character proxies fail the first test because they are not rigid bodies, trigger volumes the
    // second because they have no contact response.
    if (o->getInternalType() != btCollisionObject::CO_RIGID_BODY || !o->hasContactResponse()) return false;
    return mFilter->IsCollisionEnabled(mInfo, PhysicsKit::FilterInfoOf(o));
  }
  const CollisionFilter* mFilter;
  unsigned int mInfo;
};

}  // namespace

bool PhysicsManager::Ray(const hmVector3& from, const hmVector3& to, unsigned int filterInfo, float* fraction,
                         const btCollisionObject** hit) const {
  if (mWorld == nullptr) return false;
  const btVector3 a = AsBtVector3(from), b = AsBtVector3(to);
  // A ray of no length has no direction to cast in, so it counts as a miss.
  if (a == b) return false;
  LayerRay ray(a, b, &mFilter, filterInfo);
  // Objects on layers the ray's never meets are refused by the ray anyway.
  mWorld->Broadphase()->SetQueryLayers(mFilter.LayersEnabledFrom(filterInfo), false);
  mWorld->World()->rayTest(a, b, ray);
  // The layer limit stays on the broadphase until cleared and would narrow later queries, so this
  // must run before any return.
  mWorld->Broadphase()->ClearQueryLayers();
  if (!ray.hasHit()) return false;
  // The fraction runs from 0 at the start to 1 at the end. On a miss neither output is written.
  if (fraction != nullptr) *fraction = ray.m_closestHitFraction;
  if (hit != nullptr) *hit = ray.m_collisionObject;
  return true;
}

bool PhysicsManager::CastRay(const hmVector3* from, const hmVector3* to, unsigned int filterInfo,
                             float* fraction) const {
  if (from == nullptr || to == nullptr) return false;
  return Ray(*from, *to, filterInfo, fraction, nullptr);
}

float PhysicsManager::GetGroundHeight(const hmVector3* point, float range) const {
  if (mWorld == nullptr || point == nullptr || range < 0.0f) return 0.0f;
  const hmVector3 down(point->x, point->y - range, point->z), up(point->x, point->y + range, point->z);
  float fd = 0.0f, fu = 0.0f;
  bool hitDown = Ray(*point, down, CalculateFilterInfo(15), &fd, nullptr);
  const bool hitUp = Ray(*point, up, CalculateFilterInfo(15), &fu, nullptr);
  // The nearer surface wins, and a tie goes to the one above. From y 2 with range 10, hits at 0.3
  // down and 0.1 up give 2 + 10 * 0.1 = 3; the lower hit alone would give -1.
  if (hitDown && hitUp && fu <= fd) hitDown = false;
  if (hitDown) return point->y - range * fd;
  if (hitUp) return point->y + range * fu;
  // Also the answer for ground at height 0, so a caller cannot tell a miss from that.
  return 0.0f;
}

int PhysicsManager::GetGroundType(const hmVector3* point, float range) const {
  if (mWorld == nullptr || point == nullptr || range < 0.0f || point->y < -400.0f) return 0;
  const hmVector3 down(point->x, point->y - range, point->z), up(point->x, point->y + range, point->z);
  const btCollisionObject* hit = nullptr;
  // Looks up only when nothing lies below, without comparing distances as GetGroundHeight does.
  if (!Ray(*point, down, CalculateFilterInfo(15), nullptr, &hit) &&
      !Ray(*point, up, CalculateFilterInfo(15), nullptr, &hit))
    return 0;
  const PhysicsUserData* tag = PhysicsKit::TagOf(hit);
  return tag != nullptr ? tag->mMaterial : 0;
}

PhysicsUserData* PhysicsManager::CreateUserData() {
  // The scene data never needs all of them; a request past the last is refused.
  if (mFreeUserDataTop == 0) {
    PRINT_string("PhysicsManager: all %d tags in use\n", kUserDataCount);
    return nullptr;
  }
  const uint16_t index = mFreeUserData[--mFreeUserDataTop];
  PhysicsUserData& tag = mUserData[index];
  // Resets the entry so nothing from its last use carries over.
  tag = PhysicsUserData();
  tag.mId = GUID(mSerial, index);
  // The serial moves on with each tag, so a reused entry gets a different id from before until the
  // count wraps. It runs from 0 to 0xFFFD and then starts again at 0.
  mSerial = mSerial >= 0xFFFD ? 0 : uint16_t(mSerial + 1);
  return &tag;
}

void PhysicsManager::DestroyUserData(PhysicsUserData* tag) {
  if (tag == nullptr || tag->mId == GUID_BAD) return;
  // Only entries of this pool are taken back, since the index below is worked out from the
  // distance to the first one.
  if (tag < &mUserData[0] || tag >= &mUserData[kUserDataCount]) return;
  const uint16_t index = uint16_t(tag - mUserData);
  *tag = PhysicsUserData();
  // The entry goes on top of the stack, so it is the next to be handed out. The check keeps the
  // stack from growing past its array.
  if (mFreeUserDataTop < kUserDataCount) mFreeUserData[mFreeUserDataTop++] = index;
}
