// The physics world: sub-steps, the layer matrix and its changes in a running
// world, slots, tags, materials, ray casts, the ground under a point and the
// library's allocation hook.
#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <set>
#include <vector>

#include "engine/physics/physicsdata.h"
#include "engine/physics/physicsrigidbody.h"
#include "foundation/system/memalloc.h"
#include "physics_fixture.h"

namespace {

using phystest::PhysicsTest;
using phystest::Printed;
namespace scene = brisko::tools::physscene;

// Exercises a physics manager over small scenes: how it cuts frames into steps, which layers meet,
// what loading and unloading leave behind, what rays report, and which pool an allocation comes
// from. gSteps is shared between RecordStep, which the world calls once per step, and the stepping
// test, which empties it before each frame. Some tests let the fixture's manager_ hold the world;
// others keep a manager of their own on the stack. Generated bodies are removed and destroyed
// before the world goes, and pool counts are compared around such a life.
std::vector<int> gSteps;
// The step comes in seconds as a float, so it is rounded to milliseconds; a plain cast could turn
// 0.043 into 42.
void RecordStep(btDynamicsWorld*, btScalar dt) { gSteps.push_back(int(std::lround(dt * 1000.0f))); }

TEST_F(PhysicsTest, FramesAreSteppedInWholeMillisecondSubSteps) {
  PhysicsManager* m = FlatWorld();
  m->GetWorld()->setInternalTickCallback(RecordStep);
  // The steps are whole milliseconds and what does not divide goes into the last one: 130 is 43 +
  // 43 + 44 and 61 is 30 + 31, while 60 still fits in one step.
  const struct {
    int ms;
    bool paused;
    std::vector<int> steps;
  } cases[] = {
      {130, false, {43, 43, 44}},
      {250, false, {50, 50, 50, 50}},  // capped at 200
      {1000, false, {50, 50, 50, 50}},
      {60, false, {60}},
      {61, false, {30, 31}},
      {16, false, {16}},
      {0, false, {}},
      {-5, false, {}},
      {100, true, {}},
  };
  for (const auto& c : cases) {
    gSteps.clear();
    m->mPaused = c.paused;
    m->Update(c.ms);
    EXPECT_EQ(gSteps, c.steps) << c.ms << (c.paused ? " paused" : "");
  }
}

// Which layers each restricted layer meets; every other pair of layers
// collides except 6 with 3.
bool Expected(int a, int b) {
  // The row is the layer, and an empty row means no restriction. Row 4, for example, lets layer 4
  // meet 1, 2, 5 and 19.
  static const std::set<int> kOnly[32] = {
      {}, {}, {}, {}, {1, 2, 5, 19}, {1, 2, 4, 20}, {}, {}, {8}, {}, {}, {}, {}, {}, {}, {1, 2},
      {1}, {2}, {3}, {4}, {1, 2, 5}, {6}, {1, 2, 22}};
  const auto restricted = [](int l) { return !kOnly[l].empty(); };
  // The row of a decides when both layers are restricted, so two such rows must agree: 4 lists 5
  // and 5 lists 4.
  if (restricted(a)) return kOnly[a].count(b) > 0;
  if (restricted(b)) return kOnly[b].count(a) > 0;
  return !((a == 6 && b == 3) || (a == 3 && b == 6));
}

TEST_F(PhysicsTest, TheLayerMatrixAllowsExactlyTheGamesPairs) {
  CollisionFilter f;
  f.CreateCollisionFilter();
  const int used[] = {1, 2, 3, 4, 5, 6, 8, 15, 16, 17, 18, 19, 20, 21, 22};
  for (int a : used)
    for (int b : used) EXPECT_EQ(f.IsCollisionEnabled(a, b), Expected(a, b)) << a << "-" << b;
  for (int l = 0; l < 32; ++l) EXPECT_FALSE(f.IsCollisionEnabled(0, l)) << "layer 0 is not used";

  PhysicsManager* m = FlatWorld();
  EXPECT_TRUE(m->GetCollisionFilter().IsCollisionEnabled(3, 3));
  m->DisableCharacterCharacterCollisions();
  EXPECT_FALSE(m->GetCollisionFilter().IsCollisionEnabled(3, 3));
  EXPECT_TRUE(m->GetCollisionFilter().IsCollisionEnabled(3, 1));
  m->EnableCharacterCharacterCollisions();
  EXPECT_TRUE(m->GetCollisionFilter().IsCollisionEnabled(3, 3));
}

// The word after the last bar decides, and more may follow the part that matches:
// level|grass_patch gives 13, while grass|box gives 0 because box names no material. A shared
// beginning is not enough to tell two names apart: paper_airplane_pieces_wood_1 gives 12 and
// paper_airplane_pieces_kite gives 10.
TEST_F(PhysicsTest, MaterialsComeFromTheBodyName) {
  const struct {
    const char* name;
    int material;
  } cases[] = {
      {"tree_04", 7},
      {"level|grass_patch", 13},
      {"a|b|dirt", 15},
      {"paper_airplane_pieces_wood_1", 12},
      {"course|paper_airplane_pieces_kite", 10},
      {"can_", 4},
      {"box_01", 0},
      {"gra", 0},  // too short
      {"grass|box", 0},  // only the last word counts
      {"", 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(PhysicsMaterialFromName(c.name, int(std::strlen(c.name))), c.material) << c.name;
}

TEST_F(PhysicsTest, LoadedBodiesGetTagsOnlyWithAMaterial) {
  scene::SceneDescription s;
  const uint32_t box = scene::AddBox(&s, 1, 1, 1);
  // OneSystem takes the description with the box already in it, so the shape index stays valid in
  // the copy it returns.
  s = OneSystem({Body("wall_a", box, 0, 0, 0), Body("prop_b", box, 5, 0, 0)}, s);
  PhysicsManager* m = World("tagged", s);
  const int slot = m->LoadPhysics("tagged", nullptr, 2, true);
  ASSERT_GE(slot, 0);
  ASSERT_EQ(m->GetRigidBodyCountFromPhysicsSystem(slot), 2);
  const PhysicsUserData* wall = static_cast<const PhysicsUserData*>(m->GetRigidBodyFromPhysicsSystem(slot, 0)->getUserPointer());
  ASSERT_NE(wall, nullptr);
  EXPECT_EQ(wall->mType, PhysicsUserData::TYPE_STATIC_WORLD);
  EXPECT_EQ(wall->mMaterial, 9);
  // prop_b names no material, so its user pointer stays null and code that reads tags from bodies
  // has to test for that.
  EXPECT_EQ(m->GetRigidBodyFromPhysicsSystem(slot, 1)->getUserPointer(), nullptr);
  EXPECT_EQ(m->GetRigidBodyFromPhysicsSystem(slot, 0)->getUserIndex(), 2) << "loaded on the asked layer";
  EXPECT_EQ(m->GetRigidBodyFromPhysicsSystem(slot, 2), nullptr);
  m->UnloadPhysics(slot, true);
  EXPECT_EQ(m->GetPhysicsData(slot), nullptr);
}

TEST_F(PhysicsTest, AFortyFirstFileFindsNoSlot) {
  PhysicsManager* m = FlatWorld();
  std::vector<int> slots;
  // Counting starts at 1 because the world's own scene already holds a slot.
  for (int i = 1; i < PhysicsManager::kMaxSlots; ++i) slots.push_back(m->LoadPhysics("flat", nullptr, 1, false));
  for (int s : slots) EXPECT_GE(s, 0);
  EXPECT_EQ(m->LoadPhysics("flat", nullptr, 1, false), -1);
  for (int s : slots) m->UnloadPhysics(s, false);
  const int again = m->LoadPhysics("flat", nullptr, 1, false);
  EXPECT_GE(again, 0);
  m->UnloadPhysics(again, false);
}

TEST_F(PhysicsTest, BadScenesMakeNoWorldAndSayWhy) {
  scene::SceneDescription s;
  const uint32_t box = scene::AddBox(&s, 1, 1, 1);
  s = OneSystem({Body("a", box, 0, 0, 0)}, s);
  std::vector<uint8_t> bytes = scene::WriteScene(s);
  const struct {
    const char* what;
    std::vector<uint8_t> file;
  } cases[] = {
      {"empty", {}},
      {"truncated", std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(bytes.size()) - 7)},
      {"wrong magic", [&] { auto b = bytes; b[0] = 'X'; return b; }()},
      {"shape index out of range",
       [&] {
         auto b = bytes;
         // The body's payload (68 bytes) ends the file; its shape index
         // follows the padded name (u16 length, "a").
         const size_t body = b.size() - 68;
         // The length takes two bytes, the letter one and the padding one, so the index is in
         // bytes 4 to 7. The scene has one shape, index 0, and 9 in the last byte points past it.
         b[body + 7] = 9;
         return b;
       }()},
  };
  for (const auto& c : cases) {
    WriteDisc("data/physics/bad.phys", filetest::Bytes(c.file.begin(), c.file.end()));
    PhysicsManager m;
    // Emptied so that the file name found below was printed for this case.
    Printed().clear();
    EXPECT_FALSE(m.InitializeSim("bad", nullptr)) << c.what;
    EXPECT_FALSE(m.IsInitialized());
    EXPECT_EQ(m.GetWorld(), nullptr);
    EXPECT_NE(Printed().find("bad.phys"), std::string::npos) << c.what << ": " << Printed();
  }
}

TEST_F(PhysicsTest, TagsComeFromThePoolWithSlotAndSerial) {
  PhysicsManager m;
  PhysicsUserData* a = m.CreateUserData();
  PhysicsUserData* b = m.CreateUserData();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->mId.GetValue(), 0x00000000u);  // index 0, serial 0
  // The upper half is the record's index and the lower half a serial that goes up with each record
  // handed out: index 1, serial 1.
  EXPECT_EQ(b->mId.GetValue(), 0x00010001u);
  m.DestroyUserData(a);
  // The record belongs to the pool, so it can still be read after it was given back; its id is
  // then the bad one.
  EXPECT_EQ(a->mId, GUID_BAD);
  PhysicsUserData* c = m.CreateUserData();
  EXPECT_EQ(c, a) << "the freed record is taken next";
  // Index 0 again but serial 2, so an id kept from the first use no longer matches.
  EXPECT_EQ(c->mId.GetValue(), 0x00000002u);
  m.DestroyUserData(nullptr);
  PhysicsUserData outside;
  m.DestroyUserData(&outside);  // not from the pool: ignored
  int more = 0;
  while (m.CreateUserData() != nullptr) ++more;
  // b and c are still out, which is why two are missing from the count.
  EXPECT_EQ(more, PhysicsManager::kUserDataCount - 2);
}

TEST_F(PhysicsTest, GroundHeightAndMaterialOnASlopedBox) {
  scene::SceneDescription s;
  const uint32_t box = scene::AddBox(&s, 5.0f, 0.5f, 5.0f);
  scene::BodySpec ramp = Body("hill|grass", box, 0, 0, 0);
  const float theta = 0.3f;
  scene::AxisAngle(0, 0, 1, theta, ramp.rotation);
  PhysicsManager* m = World("slope", OneSystem({ramp}, s));
  // The top face: -sin(t) x + cos(t) y = 0.5.
  const float x = 1.0f;
  const float top = (0.5f + x * std::sin(theta)) / std::cos(theta);  // 0.83277
  const hmVector3 above(x, 3.0f, 0.0f), below(x, -3.0f, 0.0f);
  // The top is about 2.17 m below the point, inside the range of 5; with a range of 1 the ray
  // further down ends at y = 2 and finds nothing.
  EXPECT_NEAR(m->GetGroundHeight(&above, 5.0f), top, 2e-3f);
  EXPECT_EQ(m->GetGroundType(&above, 5.0f), 13);
  // Under the box the upward ray finds its bottom face.
  EXPECT_NEAR(m->GetGroundHeight(&below, 5.0f), (-0.5f + x * std::sin(theta)) / std::cos(theta), 2e-3f);
  EXPECT_EQ(m->GetGroundHeight(&above, 1.0f), 0.0f) << "nothing in range is 0, not the point's height";
  EXPECT_EQ(m->GetGroundHeight(&above, -1.0f), 0.0f);
  const hmVector3 deep(0, -401.0f, 0);
  // A range of 1000 would reach the box 401 m above, so distance alone does not explain the 0: a
  // point this deep gets no ground.
  EXPECT_EQ(m->GetGroundType(&deep, 1000.0f), 0);

  float fraction = -1.0f;
  const hmVector3 from(x, 5.0f, 0.0f), to(x, -5.0f, 0.0f);
  ASSERT_TRUE(m->CastRay(&from, &to, 15, &fraction));
  // The ray drops 10 m from y = 5 and meets the top after about 4.17 m, a fraction of 0.417.
  EXPECT_NEAR(fraction, (5.0f - top) / 10.0f, 2e-4f);
  EXPECT_TRUE(m->CastRay(&from, &to, 16, nullptr)) << "track probes see level geometry";
  // Layer 8 meets only itself, and the box is on layer 1.
  EXPECT_FALSE(m->CastRay(&from, &to, 8, &fraction)) << "camera rays see only camera geometry";
}

TEST_F(PhysicsTest, ABallFallsOntoTheFloorAndRests) {
  PhysicsManager* m = FlatWorld();
  PhysicsRigidBody* ball = m->GenerateRigidBodySphere(hmVector3(0, 2, 0), 0.25f, false, 2);
  ASSERT_NE(ball, nullptr);
  EXPECT_EQ(ball->GetUserData()->mType, PhysicsUserData::TYPE_RIGID_BODY);
  EXPECT_EQ(ball->GetUserData()->mOwner, ball);
  EXPECT_FLOAT_EQ(ball->GetMass(), 1.0f);
  m->AddPhysicsRigidBodyToWorld(ball);
  // The fall of 1.75 m takes about 0.6 s; the rest of the 4.8 s lets the ball settle at its radius
  // above the floor.
  for (int i = 0; i < 300; ++i) m->Update(16);
  EXPECT_NEAR(ball->GetPos().y, 0.25f, 0.05f);
  m->RemovePhysicsRigidBodyFromWorld(ball);
  m->DestroyPhysicsRigidBody(ball);
}

TEST_F(PhysicsTest, QualityAndMotionTypesOutsideTheirRangesChangeNothing) {
  PhysicsManager* m = FlatWorld();
  PhysicsRigidBody* box = m->GenerateRigidBodyBox(hmVector3(0, 3, 0), 0.5f, 0.5f, 0.5f, false, 2);
  m->AddPhysicsRigidBodyToWorld(box);
  box->SetMotionType(PHYSICS_MOTION_FIXED);
  m->Update(500);
  EXPECT_FLOAT_EQ(box->GetPos().y, 3.0f) << "a fixed body stays";
  box->SetMotionType(PhysicsMotionType(8));
  m->Update(100);
  EXPECT_FLOAT_EQ(box->GetPos().y, 3.0f);
  box->SetMotionType(PHYSICS_MOTION_BOX_INERTIA);
  m->Update(100);
  EXPECT_LT(box->GetPos().y, 3.0f) << "moving again it falls";
  box->SetQualityType(PhysicsQualityType(6));
  box->SetQualityType(PHYSICS_QUALITY_INVALID);
  m->RemovePhysicsRigidBodyFromWorld(box);
  m->DestroyPhysicsRigidBody(box);
}

TEST_F(PhysicsTest, TearingTheWorldDownGivesEveryBlockBack) {
  scene::SceneDescription s;
  const uint32_t box = scene::AddBox(&s, 10, 0.5f, 10);
  scene::ShapeSpec mesh;
  mesh.kind = PhysicsScene::SHAPE_MESH;
  mesh.points = {-5, 0, -5, 5, 0, -5, 5, 0, 5, -5, 0, 5};
  mesh.triangles = {0, 2, 1, 0, 3, 2};
  s.shapes.push_back(mesh);
  scene::ShapeSpec capsule;
  capsule.kind = PhysicsScene::SHAPE_CAPSULE;
  s.shapes.push_back(capsule);
  // The numbers are shape indices in the order of adding: 0 the box, 1 the mesh, 2 the capsule, so
  // three kinds of shape are loaded and freed.
  s = OneSystem({Body("floor|conc", box, 0, -0.5f, 0), Body("mesh|dirt", 1, 0, 2, 0), Body("post", 2, 3, 0, 0)}, s);
  Write("cycle", s);
  // Taken before the first manager exists, as the level both pools must return to after each
  // round.
  const int poolFree = MEM_freebytes(MemMgr::PoolClass(MemMgr::PHYS_POOL));
  const int smallFree = MEM_freebytes(MemMgr::PoolClass(MemMgr::PHYSBC_POOL));
  for (int round = 0; round < 2; ++round) {
    PhysicsManager m;
    ASSERT_TRUE(m.InitializeSim("cycle", nullptr));
    PhysicsRigidBody* ball = m.GenerateRigidBodySphere(hmVector3(0, 4, 0), 0.3f, false, 2);
    m.AddPhysicsRigidBodyToWorld(ball);
    for (int i = 0; i < 60; ++i) m.Update(16);
    m.RemovePhysicsRigidBodyFromWorld(ball);
    m.DestroyPhysicsRigidBody(ball);
    // The ball was made by hand and is destroyed before the shutdown; the counts are then read
    // while m itself still exists.
    m.ShutdownSim();
    EXPECT_EQ(MEM_freebytes(MemMgr::PoolClass(MemMgr::PHYS_POOL)), poolFree) << round;
    EXPECT_EQ(MEM_freebytes(MemMgr::PoolClass(MemMgr::PHYSBC_POOL)), smallFree) << round;
  }
}

}  // namespace

#ifdef BRISKO_TEST_DISC_DIR
namespace {

using phystest::PhysicsTest;

TEST_F(PhysicsTest, TheTestDiscPlaygroundLoads) {
  std::ifstream in(std::string(BRISKO_TEST_DISC_DIR) + "/data/physics/playground.phys", std::ios::binary);
  ASSERT_TRUE(in);
  WriteDisc("data/physics/playground.phys",
            filetest::Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
  // Kept in manager_ so that TearDown deletes it.
  manager_ = new PhysicsManager;
  ASSERT_TRUE(manager_->InitializeSim("playground", nullptr)) << phystest::Printed();
  EXPECT_EQ(manager_->GetRigidBodyCountFromPhysicsSystem(manager_->GetMainSlot()), 5);
  const hmVector3 above(0, 2, 0);
  EXPECT_EQ(manager_->GetGroundType(&above, 5.0f), 13);
  EXPECT_NEAR(manager_->GetGroundHeight(&above, 5.0f), 0.0f, 1e-3f);
}

}  // namespace
#endif

namespace {

using phystest::PhysicsTest;

TEST_F(PhysicsTest, ABodyLeavingTheWorldsExtentsIsFixedWhereItIs) {
  scene::SceneDescription s;
  // The world now ends 10 m below the origin, which the falling ball crosses after about 1.43 s.
  s.broadphaseMin[1] = -10.0f;
  const uint32_t box = scene::AddBox(&s, 1, 1, 1);
  PhysicsManager* m = World("edge", OneSystem({Body("post", box, 20, 0, 0)}, s));
  PhysicsRigidBody* ball = m->GenerateRigidBodySphere(hmVector3(0, 0, 0), 0.25f, false, 2);
  m->AddPhysicsRigidBodyToWorld(ball);
  for (int i = 0; i < 150; ++i) m->Update(16);  // 2.4 s of falling reaches about -28 m
  const float y = ball->GetPos().y;
  EXPECT_LT(y, -10.0f);
  // The ball falls at about 14 m/s there, some 0.22 m a frame, so the band of 1.5 m allows for six
  // frames.
  EXPECT_GT(y, -11.5f) << "fixed soon after it crossed";
  m->Update(100);
  EXPECT_FLOAT_EQ(ball->GetPos().y, y);
  m->RemovePhysicsRigidBodyFromWorld(ball);
  m->DestroyPhysicsRigidBody(ball);
}

// The library's allocation hook: small blocks of up to 32-byte alignment from
// pool 9, everything else from pool 8 at the alignment asked for; freeing
// gives the bytes back.
TEST_F(PhysicsTest, TheAllocationHookChoosesThePoolBySizeAndAlignment) {
  const struct {
    size_t size;
    int alignment;
    bool small;
    size_t aligned;
  } cases[] = {
      {64, 16, true, 32},    // small blocks come 32-byte aligned
      {127, 16, true, 32},   // the last small size
      {128, 16, false, 16},  // not small any more
      {64, 64, false, 64},   // more alignment than the small pool gives
      {4096, 128, false, 128},
      {24, 4, true, 32},     // less than 16 asked: small anyway
      {200, 4, false, 16},   // less than 16 asked: 16 given
  };
  const int big = MemMgr::PoolClass(MemMgr::PHYS_POOL), little = MemMgr::PoolClass(MemMgr::PHYSBC_POOL);
  for (const auto& c : cases) {
    const int bigFree = MEM_freebytes(big), littleFree = MEM_freebytes(little);
    void* p = PhysicsMalloc(c.size, c.alignment);
    ASSERT_NE(p, nullptr) << c.size;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % c.aligned, 0u) << c.size << " at " << c.alignment;
    // The block must come out of exactly one pool: the small one loses bytes when small is set,
    // and the other one when it is not.
    EXPECT_EQ(MEM_freebytes(little) < littleFree, c.small) << c.size << " at " << c.alignment;
    EXPECT_EQ(MEM_freebytes(big) < bigFree, !c.small) << c.size << " at " << c.alignment;
    PhysicsFree(p);
    EXPECT_EQ(MEM_freebytes(big), bigFree) << c.size;
    EXPECT_EQ(MEM_freebytes(little), littleFree) << c.size;
  }
}

// A ball (layer 3) resting on a fixed ball (layer 3) keeps resting while
// character pairs collide; switched off, the pair the broad phase already made
// is dropped at once and the ball falls through onto the floor; switched on
// again, a ball put back above lands on the fixed one again.
TEST_F(PhysicsTest, ChangingTheCharacterFilterRefreshesThePairsOfTheWorld) {
  PhysicsManager* m = FlatWorld();
  PhysicsRigidBody* base = m->GenerateRigidBodySphere(hmVector3(0, 1, 0), 0.5f, true, 3);
  PhysicsRigidBody* ball = m->GenerateRigidBodySphere(hmVector3(0, 2.2f, 0), 0.5f, false, 3);
  ASSERT_TRUE(base != nullptr && ball != nullptr);
  m->AddPhysicsRigidBodyToWorld(base);
  m->AddPhysicsRigidBodyToWorld(ball);
  for (int i = 0; i < 120; ++i) m->Update(16);
  EXPECT_NEAR(ball->GetPos().y, 2.0f, 0.05f) << "on top of the fixed ball: 1 + 0.5 + 0.5";
  m->DisableCharacterCharacterCollisions();
  for (int i = 0; i < 120; ++i) m->Update(16);
  // Resting at 0.5 the ball reaches up to y = 1 while the fixed one begins at 0.5, so they overlap
  // and nothing pushes them apart.
  EXPECT_NEAR(ball->GetPos().y, 0.5f, 0.05f) << "through the fixed ball onto the floor";
  m->EnableCharacterCharacterCollisions();
  // Moved before the next Update, because the two balls still overlap and their pair now counts
  // again.
  ball->SetPos(hmVector3(0, 2.2f, 0));
  ball->SetLinearVelocity(hmVector3(0, 0, 0));
  for (int i = 0; i < 120; ++i) m->Update(16);
  EXPECT_NEAR(ball->GetPos().y, 2.0f, 0.05f) << "on top again";
  m->RemovePhysicsRigidBodyFromWorld(ball);
  m->RemovePhysicsRigidBodyFromWorld(base);
  m->DestroyPhysicsRigidBody(ball);
  m->DestroyPhysicsRigidBody(base);
}

}  // namespace
