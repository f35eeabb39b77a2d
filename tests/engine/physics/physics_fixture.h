// A physics manager over scenes written to a temporary disc, with the game's
// pools and the physics library's hooks brought up for each test.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "../../foundation/system/filesys_fixture.h"
#include "../../support/memreset.h"
#include "engine/physics/physicsmanager.h"
#include "engine/physics/physicsmemory.h"
#include "foundation/base/bkFile.h"
#include "foundation/system/printstr.h"
#include "tools/physscene/physscene.h"

namespace phystest {

namespace scene = brisko::tools::physscene;

inline std::string& Printed() {
  static std::string text;
  return text;
}
inline void CapturePrint(PRINTCHANNEL, const char* text) { Printed() += text; }

class PhysicsTest : public filetest::FileSysTest {
 protected:
  void SetUp() override {
    ResetMemoryManager();
    ASSERT_TRUE(MemMgr::InitPoolConfig(MemMgr::INIT_PHASE1));
    ASSERT_TRUE(MemMgr::InitPoolConfig(MemMgr::INIT_PHASE2));
    PRINT_init();
    PRINTdevicelist[3] = PRINTDEVICEINFO{"test", CapturePrint, 0};
    PRINT_setdevicestate(3, 1);
    Printed().clear();
    FileSysTest::SetUp();
    bkIO::Create();
    PhysicsMemory::Create();
    PhysicsManager::Create();
    baseBlocks_ = PhysicsMemory::Instance()->LiveBlocks();
  }
  void TearDown() override {
    delete manager_;
    manager_ = nullptr;
    EXPECT_EQ(PhysicsMemory::Instance()->LiveBlocks(), baseBlocks_) << "physics blocks left behind";
    PhysicsManager::Destroy();
    PhysicsMemory::Destroy();
    FileSysTest::TearDown();
  }

  void Write(const std::string& name, const scene::SceneDescription& s) {
    const std::vector<uint8_t> bytes = scene::WriteScene(s);
    WriteDisc("data/physics/" + name + ".phys", filetest::Bytes(bytes.begin(), bytes.end()));
  }
  // A scene with one system of the given bodies.
  static scene::SceneDescription OneSystem(std::vector<scene::BodySpec> bodies, scene::SceneDescription s = {}) {
    s.systems.push_back(std::move(bodies));
    return s;
  }
  static scene::BodySpec Body(const std::string& name, uint32_t shape, float x, float y, float z) {
    scene::BodySpec b;
    b.name = name;
    b.shape = shape;
    b.position[0] = x;
    b.position[1] = y;
    b.position[2] = z;
    return b;
  }
  // A manager whose world comes from the scene written under `name`.
  PhysicsManager* World(const std::string& name, const scene::SceneDescription& s) {
    Write(name, s);
    manager_ = new PhysicsManager;
    EXPECT_TRUE(manager_->InitializeSim(name.c_str(), nullptr)) << Printed();
    return manager_;
  }
  // A world with a flat floor (top at y = 0) and the given gravity.
  PhysicsManager* FlatWorld(float gravity = -9.81f) {
    scene::SceneDescription s;
    s.gravity[1] = gravity;
    const uint32_t floor = scene::AddBox(&s, 50.0f, 0.5f, 50.0f);
    scene::BodySpec b = Body("floor|conc", floor, 0.0f, -0.5f, 0.0f);
    b.friction = 1.0f;
    return World("flat", OneSystem({b}, s));
  }

  PhysicsManager* manager_ = nullptr;
  int baseBlocks_ = 0;
};

}  // namespace phystest
