// The test disc's gate and benches with collision: the gate's two doors
// become bodies at their placeables' positions and turn with the gate, the
// benches load their collision into the world, and everything goes again when
// gate and placeables go (the physics blocks return to what they were).
#ifdef BRISKO_TEST_DISC_DIR

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/attriballoc.h"
#include "core/attribvault.h"
#include "core/db.h"
#include "engine/physics/physicsrigidbody.h"
#include "foundation/system/printstr.h"
#include "tests/engine/physics/physics_fixture.h"
#include "world/BriskoGate.h"
#include "world/BriskoWorld.h"
#include "world/WorldManager.h"
#include "world/areamanager.h"
#include "world/placeables.h"

namespace {

filetest::Bytes ReadDisc(const std::string& path) {
  std::ifstream in(std::filesystem::path(BRISKO_TEST_DISC_DIR) / path, std::ios::binary);
  EXPECT_TRUE(in) << path;
  return filetest::Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class GatePhysics : public phystest::PhysicsTest {
 protected:
  void SetUp() override {
    // The physics fixture takes over the print channel's capture; the test
    // gives back whatever the slot held.
    savedPrint_ = PRINTdevicelist[3];
    PhysicsTest::SetUp();
    for (const char* f : {"data/physics/playground.phys", "data/physics/gate_door.phys", "data/physics/bench.phys"})
      WriteDisc(f, ReadDisc(f));
    const filetest::Bytes vlt = ReadDisc("data/db/db.vlt"), bin = ReadDisc("data/db/db.bin");
    for (const filetest::Bytes* bytes : {&vlt, &bin}) {
      buffers_.push_back(bkAttribAlloc(bytes->size(), "test database"));
      std::memcpy(buffers_.back(), bytes->data(), bytes->size());
    }
    ASSERT_TRUE(bkIDatabase::OpenDatabaseImages("db.vlt", buffers_[0], uint32_t(vlt.size()), "db.bin", buffers_[1],
                                                uint32_t(bin.size())));
    manager_ = new PhysicsManager;
    ASSERT_TRUE(manager_->InitializeSim("playground", nullptr)) << phystest::Printed();
    walkable_.mPhysicsManager = manager_;
    walkable_.mAreaManager = &area_;
    world_.mBriskoWorld = &walkable_;
    world_.mCurrentWorld = &walkable_;
    gWorld = &world_;
  }
  void TearDown() override {
    area_.GetPlaceableManager().UnInitialize();
    gWorld = nullptr;
    Attrib::ShutdownVaults();
    for (void* p : buffers_) bkAttribFree(p);
    PhysicsTest::TearDown();  // checks that no physics block is left behind
    PRINTdevicelist[3] = savedPrint_;
  }

  PRINTDEVICEINFO savedPrint_{};
  std::vector<void*> buffers_;
  AreaManager area_;
  BriskoWorld walkable_;
  WorldMan world_;
};

TEST_F(GatePhysics, DoorsAndBenchesGetTheirCollision) {
  const int bodiesBefore = manager_->GetRigidBodyCountFromPhysicsSystem(manager_->GetMainSlot());
  PlaceableManager& placeables = area_.GetPlaceableManager();
  placeables.Initialize();
  EXPECT_GE(placeables.GetPlaceable("bench_west")->GetCollisionSlot(), 0);
  EXPECT_GE(placeables.GetPlaceable("bench_east")->GetCollisionSlot(), 0);
  EXPECT_EQ(placeables.GetPlaceable("school_gate_right")->GetCollisionSlot(), -1) << "the gate owns the doors' collision";
  {
    BriskoGate gate;
    gate.SetKey(bkIDatabase::GetKey("school_to_stadium"));
    PhysicsRigidBody* right = gate.GetDoorBody(0);
    PhysicsRigidBody* left = gate.GetDoorBody(1);
    ASSERT_NE(right, nullptr);
    ASSERT_NE(left, nullptr);
    EXPECT_NEAR(right->GetPos().z, 3.0f, 1e-4f);
    EXPECT_NEAR(left->GetPos().z, -3.0f, 1e-4f);
    EXPECT_NEAR(right->GetPos().x, 20.0f, 1e-4f);
    // Closed, the doors stand across the passage: their x axes lie along z.
    EXPECT_NEAR(std::fabs(right->GetXDir().z), 1.0f, 1e-4f);
    EXPECT_NEAR(std::fabs(left->GetXDir().z), 1.0f, 1e-4f);
    // Unlocked, both are turned to 0 degrees: their x axes along x.
    gate.UnlockGate();
    EXPECT_NEAR(right->GetXDir().x, 1.0f, 1e-4f);
    EXPECT_NEAR(left->GetXDir().x, 1.0f, 1e-4f);
    EXPECT_NEAR(placeables.GetPlaceable("school_gate_right")->GetRotationDegrees(), 0.0f, 1e-3f);
  }
  placeables.UnInitialize();
  EXPECT_EQ(manager_->GetRigidBodyCountFromPhysicsSystem(manager_->GetMainSlot()), bodiesBefore);
}

}  // namespace

#endif
