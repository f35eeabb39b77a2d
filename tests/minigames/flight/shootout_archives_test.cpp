// The shootout's archives, physics and marker set as the game loads them from
// the assembled test disc: every dart type's models with their texture images
// and shadows, the gun, both shields, the eleven board slots, the objects, the
// course's crates and the marker set's two objects.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "core/Main.h"
#include "core/attribvault.h"
#include "engine/physics/physicsmanager.h"
#include "engine/physics/physicsmemory.h"
#include "engine/render/engine.h"
#include "foundation/base/assetmanager.h"
#include "foundation/base/bkFile.h"
#include "foundation/system/creates.h"
#include "graphics/runtime/assettypes.h"
#include "minigames/flight/dsdart.h"
#include "minigames/flight/dsdartgun.h"
#include "minigames/flight/dsobject.h"
#include "minigames/flight/dstarget.h"
#include "minigames/flight/mgdartshootout.h"
#include "tests/support/headlessboot.h"
#include "world/WorldManager.h"

#ifdef BRISKO_TEST_DISC_DIR

namespace {

namespace fs = std::filesystem;

class ShootoutArchivesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testboot::BootOnDisc("brisko_minigames_tests", "/tmp/brisko_darts_XXXXXX", BRISKO_TEST_DISC_DIR, &root_));
    booted_ = true;
    bkIO::Create();
    engine_ = Ren::Engine::Create();
    ASSERT_NE(engine_, nullptr);
    engine_->Initialize();
    AssetManager::Create();
    VornGL::InstallAssetTypes();
    PhysicsMemory::Create();
    PhysicsManager::Create();
    physics_ = new PhysicsManager;
    ASSERT_TRUE(physics_->InitializeSim("ds_course00_propset", nullptr)) << testboot::Printed();
    gWorld = &world_;
    game_ = std::make_unique<MGDartShootout>(nullptr);
    world_.mActiveMinigame = game_.get();
    game_->mPhysicsManager = physics_;
    game_->mCourseName = "course00";
  }
  void TearDown() override {
    if (!booted_) return;
    DSDart::UnloadModels();
    DSDartGun::UnloadModels();
    DSTargetPinup::UnloadModels();
    DSObject::UnloadModels();
    DSPropSet::UnloadModels();
    world_.mActiveMinigame = nullptr;
    game_.reset();
    gWorld = nullptr;
    delete physics_;
    PhysicsManager::Destroy();
    PhysicsMemory::Destroy();
    AssetManager::Destroy();
    Ren::Engine::Destroy();
    Attrib::ShutdownVaults();
    testboot::UnmountDisc();
    testboot::StopPrintCapture();
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  fs::path root_;
  bool booted_ = false;
  Ren::Engine* engine_ = nullptr;
  PhysicsManager* physics_ = nullptr;
  WorldMan world_;
  std::unique_ptr<MGDartShootout> game_;
};

TEST_F(ShootoutArchivesTest, EveryDartTypeHasItsModelsImagesShadowAndBody) {
  DSDart::LoadModels();
  const int models[NUM_DS_DART_TYPES] = {5, 2, 4};
  for (int type = 0; type < NUM_DS_DART_TYPES; ++type) {
    const DSDart::Assets& a = DSDart::mDartAssets[type];
    EXPECT_EQ(a.mModels.mCount, models[type]) << DSDart::sDartAssetNames[type];
    ASSERT_NE(a.mModels.mTexture, nullptr) << DSDart::sDartAssetNames[type];
    for (int i = 0; i < 5; ++i) {
      const std::string image = "ds_dart_v" + std::to_string(i);
      EXPECT_NE(SHAPE_locatez(const_cast<void*>(a.mModels.mTexture), image.c_str()), nullptr) << image;
    }
    EXPECT_EQ(a.mShadow.mCount, 1) << DSDart::sDartAssetNames[type];
    EXPECT_GE(a.mPhysicsSlot, 0) << DSDart::sDartAssetNames[type];
  }
}

TEST_F(ShootoutArchivesTest, TheGunShieldsBoardsObjectsAndCrates) {
  DSDartGun::LoadModels(false);
  EXPECT_NE(DSDartGun::mDartGunAssets.mModel, nullptr);
  EXPECT_NE(DSDartGun::mShieldAssets.mModel, nullptr);
  EXPECT_GE(DSDartGun::mShieldAssets.mPhysicsSlot, 0);
  DSDartGun::UnloadModels();
  DSDartGun::LoadModels(true);
  EXPECT_NE(DSDartGun::mShieldAssets.mModel, nullptr) << "the larger shield";

  DSTargetPinup::LoadModels();
  for (int i = 0; i < DSTargetPinup::kNumModels; ++i) {
    EXPECT_EQ(DSTargetPinup::mAssets[i].mModel.mCount, 1) << DSTargetPinup::gDSTargetPinupFilenames[i];
    EXPECT_EQ(DSTargetPinup::mAssets[i].mShadow.mCount, 1) << DSTargetPinup::gDSTargetPinupFilenames[i];
    EXPECT_GE(DSTargetPinup::mAssets[i].mPhysicsSlot, 0) << DSTargetPinup::gDSTargetPinupFilenames[i];
  }

  DSObject::LoadModels();
  for (int t = 0; t < NUM_DS_OBJECT_TYPES; ++t) {
    EXPECT_EQ(DSObject::mAssets[t].mModel.mCount, 1) << t;
    EXPECT_GE(DSObject::mAssets[t].mPhysicsSlot, 0) << t;
  }
  DSPropSet::LoadModels("course00");
  EXPECT_EQ(DSPropSet::mAssets.mModel.mCount, 1);
  EXPECT_GE(DSPropSet::mAssets.mPhysicsSlot, 0);
}

TEST_F(ShootoutArchivesTest, TheMarkerSetPlacesACanAndAHealthBonus) {
  DSObject::LoadModels();
  DSObjectManager objects;
  objects.Initialize();
  ASSERT_EQ(objects.GetLiveCount(), 2) << "the marker of id 7 is passed over";
  objects.UnInitialize();
}

}  // namespace

#endif  // BRISKO_TEST_DISC_DIR
