// One 16 ms frame of a scene with 100 dynamic bodies on static geometry and 8
// walking kids, through the game's physics layer, beside plain Bullet doing
// the same work (the same bodies, 8 of its own kinematic characters) in the
// same run. The counter "ratio" is our layer's time over plain Bullet's.
#include <benchmark/benchmark.h>
#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <BulletDynamics/Character/btKinematicCharacterController.h>
#include <btBulletDynamicsCommon.h>
#include <stdlib.h>

#include <chrono>
#include <cstdlib>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "engine/physics/physicsdynamiccharacter.h"
#include "engine/physics/physicsmanager.h"
#include "engine/physics/physicsmemory.h"
#include "engine/physics/physicsrigidbody.h"
#include "foundation/base/MemMgr.h"
#include "foundation/base/bkFile.h"
#include "foundation/math/hmphysics.h"
#include "foundation/system/filesys.h"
#include "foundation/system/timerthread.h"
#include "sdk/dvd/dvd.h"
#include "sdk/host/options/options.h"
#include "sdk/os/clock.h"
#include "sdk/os/os.h"
#include "tools/physscene/physscene.h"

namespace {

namespace scene = brisko::tools::physscene;
// Builds one scene twice, in OurScene through PhysicsManager and in PlainScene directly on Bullet,
// and steps both by one frame per iteration with separate clocks. Level, BodyStart, KidStart and
// Heading are the shared source of layout and movement; a change there reaches both sides, while
// sizes and speeds repeated in the two classes must be kept equal by hand. BringUp has to run
// before an OurScene is built, because it creates the memory pools, file system and scene file.
// The simulations run on from frame to frame without a reset.
constexpr int kBodies = 100;
constexpr float kFrame = 0.016f;

// The static level: a floor and four walls around a field of 10 by 10 bodies.
scene::SceneDescription Level() {
  scene::SceneDescription s;
  const uint32_t floor = scene::AddBox(&s, 30, 0.5f, 30);
  const uint32_t wall = scene::AddBox(&s, 10, 1, 0.5f);
  std::vector<scene::BodySpec> bodies(5);
  bodies[0].name = "floor|conc";
  bodies[0].shape = floor;
  // The floor's half height is 0.5, so its top lies at y = 0, the level the kids' start positions
  // use.
  bodies[0].position[1] = -0.5f;
  for (int i = 0; i < 4; ++i) {
    scene::BodySpec& w = bodies[size_t(i + 1)];
    w.name = "wall|wall";
    w.shape = wall;
    // Quarter turns: wall 1 stands at x = 10.5, z = 0 and is rotated by the same angle, so its
    // long side runs along z. With a half thickness of 0.5 the inner faces are 10 from the centre.
    const float a = float(i) * 1.5707964f;
    w.position[0] = 10.5f * std::sin(a);
    w.position[1] = 1.0f;
    w.position[2] = 10.5f * std::cos(a);
    scene::AxisAngle(0, 1, 0, a, w.rotation);
  }
  s.systems.push_back(bodies);
  return s;
}

// A grid 1.6 apart with start heights of 0.5, 1.5 and 2.5. Body 37 is column 7, row 3 and starts
// at (4.0, 1.5, -2.4). The row needs the integer division i / 10 before the conversion to float.
btVector3 BodyStart(int i) { return btVector3(float(i % 10) * 1.6f - 7.2f, 0.5f + float(i % 3), float(i / 10) * 1.6f - 7.2f); }
// Steps of 45 degrees on a circle of radius 5, so eight kids are evenly spaced.
btVector3 KidStart(int k) {
  const float a = float(k) * 0.785398f;
  return btVector3(5.0f * std::sin(a), 0.0f, 5.0f * std::cos(a));
}
// The kids walk circles through the field, turning a little each frame.
float Heading(int k, int frame) { return float(k) * 0.785398f + 1.5707964f + float(frame) * 0.02f; }

// Supplies the size of a kid and drops the positions reported back. It holds no state, so one host
// can serve all the characters. Radius and height must match the capsule in PlainScene.
struct Kid : PhysicsCharacterHost {
  float GetCollisionRadius() const override { return 0.3f; }
  float GetCollisionHeight() const override { return 1.2f; }
  void SetStatePosition(const hmVector3&) override {}
};

class OurScene {
 public:
  explicit OurScene(int kids) : kKids(kids) {
    manager_.InitializeSim("bench", nullptr);
    for (int i = 0; i < kBodies; ++i) {
      const btVector3 p = BodyStart(i);
      // Even bodies are boxes and odd ones spheres, as in PlainScene. The pointers are raw and
      // must go back through the manager, which the destructor does.
      PhysicsRigidBody* b = i % 2 == 0 ? manager_.GenerateRigidBodyBox(AsHmVector3(p), 0.3f, 0.3f, 0.3f, false, 2)
                                       : manager_.GenerateRigidBodySphere(AsHmVector3(p), 0.3f, false, 2);
      manager_.AddPhysicsRigidBodyToWorld(b);
      bodies_.push_back(b);
    }
    for (int k = 0; k < kKids; ++k) {
      const hmVector3 at = AsHmVector3(KidStart(k));
      kids_.push_back(std::make_unique<PhysicsDynamicCharacter>(&host_, &at, &manager_));
    }
  }
  ~OurScene() {
    // The characters were built on manager_ and host_, so they go first, while both are still
    // whole.
    kids_.clear();
    for (PhysicsRigidBody* b : bodies_) {
      manager_.RemovePhysicsRigidBodyFromWorld(b);
      manager_.DestroyPhysicsRigidBody(b);
    }
  }
  // Sets each kid's speed and heading and updates it before the world steps, so the step already
  // sees this frame's movement.
  void Frame(int frame) {
    for (int k = 0; k < kKids; ++k) {
      kids_[size_t(k)]->SetSpeed(2.0f);
      kids_[size_t(k)]->SetOrientation(Heading(k, frame));
      kids_[size_t(k)]->Update(16);
    }
    manager_.Update(16);
  }

 private:
  const int kKids;
  PhysicsManager manager_;
  Kid host_;
  std::vector<PhysicsRigidBody*> bodies_;
  std::vector<std::unique_ptr<PhysicsDynamicCharacter>> kids_;
};

// The same scene straight on the library.
class PlainScene {
 public:
  explicit PlainScene(int kids) : kKids(kids) {
    btDefaultCollisionConstructionInfo ci;
    ci.m_defaultMaxPersistentManifoldPoolSize = 256;
    ci.m_defaultMaxCollisionAlgorithmPoolSize = 256;
    config_ = std::make_unique<btDefaultCollisionConfiguration>(ci);
    dispatcher_ = std::make_unique<btCollisionDispatcher>(config_.get());
    broadphase_ = std::make_unique<btDbvtBroadphase>();
    // Ghost objects learn of their overlaps through this callback. Without it their pair lists
    // stay empty and the character controllers would find nothing to collide with.
    broadphase_->getOverlappingPairCache()->setInternalGhostPairCallback(&ghostPairs_);
    solver_ = std::make_unique<btSequentialImpulseConstraintSolver>();
    world_ = std::make_unique<btDiscreteDynamicsWorld>(dispatcher_.get(), broadphase_.get(), solver_.get(), config_.get());
    world_->setGravity(btVector3(0, -9.81f, 0));
    world_->getSolverInfo().m_numIterations = 4;
    const scene::SceneDescription s = Level();
    // Must be added in the order Level creates its shapes, because b.shape is used as an index
    // into this vector.
    shapes_.push_back(std::make_unique<btBoxShape>(btVector3(30, 0.5f, 30)));
    shapes_.push_back(std::make_unique<btBoxShape>(btVector3(10, 1, 0.5f)));
    for (const scene::BodySpec& b : s.systems[0]) {
      // Zero mass makes the body static. With no motion state, its placement comes from
      // m_startWorldTransform, which must therefore be set before Add.
      btRigidBody::btRigidBodyConstructionInfo info(0.0f, nullptr, shapes_[b.shape].get());
      info.m_startWorldTransform.setOrigin(btVector3(b.position[0], b.position[1], b.position[2]));
      info.m_startWorldTransform.setRotation(btQuaternion(b.rotation[0], b.rotation[1], b.rotation[2], b.rotation[3]));
      Add(info);
    }
    shapes_.push_back(std::make_unique<btBoxShape>(btVector3(0.3f, 0.3f, 0.3f)));
    shapes_.back()->setMargin(0.0f);
    btCollisionShape* box = shapes_.back().get();
    shapes_.push_back(std::make_unique<btSphereShape>(0.3f));
    btCollisionShape* sphere = shapes_.back().get();
    for (int i = 0; i < kBodies; ++i) {
      // The sphere's value is 2/5 m r^2 with mass 1 and radius 0.3, which is 0.036; a box gets a
      // quarter of it, 0.009. Bullet doesn't work the inertia out from the shape here, and a zero
      // would stop the body from turning.
      const float inertia = 0.4f * 0.3f * 0.3f * (i % 2 == 0 ? 0.25f : 1.0f);
      btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, i % 2 == 0 ? box : sphere,
                                                    btVector3(inertia, inertia, inertia));
      info.m_startWorldTransform.setOrigin(BodyStart(i));
      info.m_friction = 0.7f;
      info.m_restitution = 0.8f;
      Add(info);
    }
    // Bullet's capsule height is the distance between the centres of its two round ends, so 0.6 +
    // 2 * 0.3 gives the 1.2 of Kid.
    capsule_ = std::make_unique<btCapsuleShape>(0.3f, 0.6f);
    for (int k = 0; k < kKids; ++k) {
      auto ghost = std::make_unique<btPairCachingGhostObject>();
      btTransform t = btTransform::getIdentity();
      // Half the capsule's height is 0.6, so a centre at 0.65 starts it 0.05 above the floor.
      t.setOrigin(KidStart(k) + btVector3(0, 0.65f, 0));
      ghost->setWorldTransform(t);
      ghost->setCollisionShape(capsule_.get());
      ghost->setCollisionFlags(btCollisionObject::CF_CHARACTER_OBJECT);
      auto controller = std::make_unique<btKinematicCharacterController>(ghost.get(), capsule_.get(), 0.35f);
      // The mask lets a kid meet static and dynamic bodies but leaves out the character group, so
      // kids don't collide with each other here.
      world_->addCollisionObject(ghost.get(), btBroadphaseProxy::CharacterFilter,
                                 btBroadphaseProxy::StaticFilter | btBroadphaseProxy::DefaultFilter);
      // The world moves the controller through this registration; a ghost on its own wouldn't
      // walk.
      world_->addAction(controller.get());
      ghosts_.push_back(std::move(ghost));
      controllers_.push_back(std::move(controller));
    }
  }
  // The objects are declared after world_ and so destroyed before it. Taking them out first keeps
  // the world from reaching deleted objects through its raw pointers.
  ~PlainScene() {
    for (auto& c : controllers_) world_->removeAction(c.get());
    for (auto& g : ghosts_) world_->removeCollisionObject(g.get());
    for (auto& b : bodies_) world_->removeRigidBody(b.get());
  }
  void Frame(int frame) {
    for (int k = 0; k < kKids; ++k) {
      const float h = Heading(k, frame);
      // Bullet takes this as the distance per step, not a speed: 2 m/s over 0.016 s is 0.032.
      controllers_[size_t(k)]->setWalkDirection(btVector3(std::sin(h), 0, std::cos(h)) * (2.0f * kFrame));
    }
    // Zero substeps makes Bullet take one step of exactly kFrame. With its fixed 1/60 s step, a
    // 0.016 s call would sometimes do no step at all and spoil the comparison.
    world_->stepSimulation(kFrame, 0);
  }

 private:
  // The world keeps a raw pointer. It stays valid when the vector grows, because only the
  // unique_ptr moves.
  void Add(const btRigidBody::btRigidBodyConstructionInfo& info) {
    bodies_.push_back(std::make_unique<btRigidBody>(info));
    world_->addRigidBody(bodies_.back().get());
  }
  const int kKids;
  // Members are destroyed in reverse order, so world_ goes before the solver, broadphase,
  // dispatcher and configuration it points to. Keep this order.
  std::unique_ptr<btDefaultCollisionConfiguration> config_;
  std::unique_ptr<btCollisionDispatcher> dispatcher_;
  std::unique_ptr<btDbvtBroadphase> broadphase_;
  std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
  std::unique_ptr<btDiscreteDynamicsWorld> world_;
  btGhostPairCallback ghostPairs_;
  std::vector<std::unique_ptr<btCollisionShape>> shapes_;
  std::unique_ptr<btCapsuleShape> capsule_;
  std::vector<std::unique_ptr<btRigidBody>> bodies_;
  std::vector<std::unique_ptr<btPairCachingGhostObject>> ghosts_;
  std::vector<std::unique_ptr<btKinematicCharacterController>> controllers_;
};

// The game's pools and a disc folder holding the bench scene, once.
void BringUp() {
  // The benchmark function runs once per argument, but the process-wide set-up below may happen
  // only once.
  static bool up = false;
  if (up) return;
  up = true;
  MemMgr::Create();
  MemMgr::InitPoolConfig(MemMgr::INIT_PHASE1);
  MemMgr::InitPoolConfig(MemMgr::INIT_PHASE2);
  // A writable array, since mkdtemp puts the chosen name in place of the X's.
  char tmpl[] = "/tmp/brisko_physbench_XXXXXX";
  const std::filesystem::path disc = std::filesystem::path(mkdtemp(tmpl)) / "disc";
  std::filesystem::create_directories(disc / "data/physics");
  const std::vector<uint8_t> bytes = scene::WriteScene(Level());
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // disc is opened.
  std::ofstream(disc / "data/physics/bench.phys", std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  static char name[] = "brisko_physics_bench";
  static char headless[] = "--headless";
  static char* argv[] = {name, headless, nullptr};
  OSHostSetArgs(2, argv);
  OSInit();
  OSHostSetMainThread();
  THREAD_init();
  // Changes a copy of the current options, so the others keep their values; the disc folder is in
  // place before DVDInit.
  HostOptions o = HostGetOptions();
  o.discDir = disc.string();
  HostSetOptions(o);
  DVDInit();
  FILESYSOPTS opts;
  opts.size = sizeof opts;
  FILESYS_getopts(&opts);
  // aligned_alloc wants a size that is a multiple of the alignment, so 33 bytes become 64. A size
  // of zero or less counts as 1 and gets 32.
  opts.alloc = [](const char*, int size, int) { return std::aligned_alloc(32, (size_t(size > 0 ? size : 1) + 31) & ~size_t(31)); };
  opts.free = [](void* p) { std::free(p); };
  FILESYS_setopts(&opts);
  FILESYS_init(48, 0, 48);
  bkIO::Create();
  PhysicsMemory::Create();
  PhysicsManager::Create();
}

using Clock = std::chrono::steady_clock;

// The range argument is the number of kids. Both scenes get the same frame number, hence the same
// headings, and the middle clock reading ends one interval and starts the other.
void BM_FrameOursBesidePlainBullet(benchmark::State& state) {
  BringUp();
  OurScene ours(int(state.range(0)));
  PlainScene plain(int(state.range(0)));
  double oursNs = 0.0, plainNs = 0.0;
  int frame = 0;
  for (auto _ : state) {
    const auto a = Clock::now();
    ours.Frame(frame);
    const auto b = Clock::now();
    plain.Frame(frame);
    const auto c = Clock::now();
    oursNs += double(std::chrono::duration_cast<std::chrono::nanoseconds>(b - a).count());
    plainNs += double(std::chrono::duration_cast<std::chrono::nanoseconds>(c - b).count());
    ++frame;
  }
  // Nanoseconds to microseconds per frame: 150,000,000 ns over 3000 frames is 50.
  state.counters["ours_us"] = oursNs / 1000.0 / double(frame);
  state.counters["plain_us"] = plainNs / 1000.0 / double(frame);
  state.counters["ratio"] = plainNs > 0.0 ? oursNs / plainNs : 0.0;
}
// With the 8 kids, and with the bodies alone (the cost of the contact and
// filter layer by itself).
BENCHMARK(BM_FrameOursBesidePlainBullet)->Arg(8)->Arg(0)->Iterations(3000)->Unit(benchmark::kMicrosecond);

}  // namespace
