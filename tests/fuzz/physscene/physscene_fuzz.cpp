// The physics scene reader on arbitrary bytes. Whatever it accepts is built
// into bodies, put into a world with a falling ball and stepped, so shapes
// the reader lets through are also ones the library can collide; nothing may
// read outside the file, crash or hang.
#include <cstddef>
#include <cstdint>
#include <new>

#include "engine/physics/kitworld.h"
#include "engine/physics/physicsdata.h"
#include "engine/physics/physicskit.h"
#include "engine/physics/physicsscene.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (64u << 10)) return 0;
  static bool up = false;
  if (!up) {
    up = true;
    // What PhysicsManager::Create installs for the contact records.
    gContactDestroyedCallback = PhysicsKit::ContactDispatcher::PointDestroyed;
  }
  // The index is large; one serves every input.
  static PhysicsScene::Index* index = new PhysicsScene::Index;
  if (!index->Read(data, uint32_t(size)) || index->SystemCount() == 0) return 0;
  PhysicsData* bodies = PhysicsData::Build(*index, 1);
  if (bodies == nullptr) return 0;
  CollisionFilter filter;
  filter.CreateCollisionFilter();
  {
    PhysicsKit::KitWorld world(bodies->WorldInfo(), &filter);
    for (int i = 0; i < bodies->BodyCount(); ++i)
      PhysicsKit::AddBody(world.World(), static_cast<PhysicsKit::KitBody*>(bodies->Body(i)));
    btRigidBody::btRigidBodyConstructionInfo ci(1.0f, nullptr, PhysicsKit::NewShape<btSphereShape>(0.5f),
                                                btVector3(0.1f, 0.1f, 0.1f));
    ci.m_startWorldTransform.setOrigin(btVector3(0, 2, 0));
    PhysicsKit::KitBody* ball = new PhysicsKit::KitBody(ci);
    PhysicsKit::ShapeRelease(ci.m_collisionShape);
    PhysicsKit::SetFilterInfo(ball, 2);
    PhysicsKit::AddBody(world.World(), ball);
    for (int i = 0; i < 4; ++i) world.World()->stepSimulation(0.016f, 0);
    btCollisionWorld::ClosestRayResultCallback ray(btVector3(0, 10, 0), btVector3(0, -10, 0));
    world.World()->rayTest(ray.m_rayFromWorld, ray.m_rayToWorld, ray);
    delete ball;
  }
  PhysicsData::Destroy(bodies);
  return 0;
}
