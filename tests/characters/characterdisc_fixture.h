// The game brought up over the assembled test disc as far as the kids need
// it: pools, the file system and bkIO on the disc folder, the attribute
// database from the disc, the render engine with the asset manager, the
// physics world of the disc's playground, and a walkable world whose
// character manager reads the disc's character archives.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "animation/assettypes.h"
#include "core/Main.h"
#include "core/attribvault.h"
#include "core/db.h"
#include "engine/cameras/camera.h"
#include "engine/cameras/cameramanager.h"
#include "engine/physics/physicsmanager.h"
#include "engine/physics/physicsmemory.h"
#include "engine/render/engine.h"
#include "foundation/base/CString.h"
#include "foundation/base/MemMgr.h"
#include "foundation/base/assetmanager.h"
#include "foundation/base/bkFile.h"
#include "graphics/runtime/assettypes.h"
#include "sdk/gx/gx.h"
#include "tests/support/headlessboot.h"
#include "world/BriskoWorld.h"
#include "world/WorldManager.h"
#include "world/character.h"
#include "world/charactermanager.h"

namespace chartest {

namespace fs = std::filesystem;

using testboot::Printed;

// A camera that stays where it is put, with a rotation for the stick rule.
class FixedCamera : public Camera {
 public:
  void Place(const hmVector3& eye, const hmVector3& target) {
    SetPos(eye);
    SetTarget(target);
    UpdateViewMatrices(GetCameraViewInfo(false));
  }
  float GetTotalCameraRotation() const override { return mRotation; }
  void ZoomIn(int) override {}
  void ZoomOut(int) override {}
  void Move(int, float, float) override {}
  void Reorient() override {}
  void Reset() override {}
  void UpdateInput(int) override {}
  float mRotation = 0.0f;  // degrees
};

#ifdef BRISKO_TEST_DISC_DIR

class CharacterDiscTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testboot::BootOnDisc("brisko_character_tests", "/tmp/brisko_kids_XXXXXX", BRISKO_TEST_DISC_DIR, &root_));
    booted_ = true;
    bkIO::Create();
    bkIDatabase::Create();
    ASSERT_TRUE(bkIDatabase::InitialiseDatabase()) << Printed();

    engine_ = Ren::Engine::Create();
    ASSERT_NE(engine_, nullptr);
    engine_->Initialize();
    AssetManager::Create();
    VornGL::InstallAssetTypes();
    VornGLAnim::InstallAssetTypes();

    PhysicsMemory::Create();
    PhysicsManager::Create();
    physics_ = new PhysicsManager;
    ASSERT_TRUE(physics_->InitializeSim("playground", nullptr)) << Printed();

    // Made after the boot: its own hinge camera comes from the pools the boot resets.
    cameras_.emplace();
    CameraManager::sCameraManagerInstance = &*cameras_;
    // The fixed camera takes the hinge camera's slot.
    cameras_->UnInitialize(0);
    cameras_->mCameras[0] = &camera_;
    camera_.Place(hmVector3(0.0f, 2.2f, 4.5f), hmVector3(0.0f, 1.0f, 0.0f));

    walkable_.mPhysicsManager = physics_;
    // Made after the pools are: it takes blocks from them as it is made.
    manager_ = std::make_unique<CharacterManager>();
    walkable_.mCharacterManager = manager_.get();
    world_.mCurrentWorld = &walkable_;
    gWorld = &world_;
    manager_->Initialize();
    manager_->InitializeBE();
  }

  void TearDown() override {
    if (!booted_) return;
    if (manager_ != nullptr) manager_->UnInitialize();
    manager_.reset();
    gWorld = nullptr;
    walkable_.mCharacterManager = nullptr;
    walkable_.mPhysicsManager = nullptr;
    if (cameras_) {
      for (Camera*& c : cameras_->mCameras) c = nullptr;
      cameras_.reset();
    }
    CameraManager::sCameraManagerInstance = nullptr;
    delete physics_;
    physics_ = nullptr;
    PhysicsManager::Destroy();
    PhysicsMemory::Destroy();
    AssetManager::Destroy();
    // The engine's device keeps its symbol tables in the banks the next test resets.
    Ren::Engine::Destroy();
    engine_ = nullptr;
    Attrib::ShutdownVaults();
    bkIDatabase::Destroy();
    testboot::UnmountDisc();
    testboot::StopPrintCapture();
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  Character* Spawn(const char* key, float x, float z, bool player = false, int variation = -1) {
    const hmVector3 at(x, 0.0f, z);
    return manager_->SpawnCharacter(bkIDatabase::GetKey(key), &at, nullptr, 0, player, player ? 0 : -1, variation);
  }
  // One game frame of the kids: the manager, then the physics world.
  void Frame(int ms) {
    manager_->Update(ms);
    physics_->Update(ms);
  }

  fs::path root_;
  bool booted_ = false;
  Ren::Engine* engine_ = nullptr;
  PhysicsManager* physics_ = nullptr;
  std::optional<CameraManager> cameras_;
  FixedCamera camera_;
  WorldMan world_;
  BriskoWorld walkable_;
  std::unique_ptr<CharacterManager> manager_;
};

#endif

}  // namespace chartest
