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
#include "minigames/flight/dsfullscreenfx.h"
#include "minigames/flight/dsobject.h"
#include "minigames/flight/dstarget.h"
#include "minigames/flight/mgdartshootout.h"
#include "engine/render/scene.h"
#include "tests/support/efbpicture.h"
#include "tests/support/headlessboot.h"
#include "world/WorldManager.h"

#ifdef BRISKO_TEST_DISC_DIR

namespace {

namespace fs = std::filesystem;

// Boots the file, render, asset and physics services on the test disc and places a shootout game
// in a world that gWorld points at, so the static loaders can run as they are. The tests call the
// loaders they need and read the static asset tables these fill: model counts, textures, shadows
// and physics slots. One test goes on to place objects from the marker set, and the last draws two
// shields and compares pixels. SetUp has the physics scene ready before a model is loaded, and
// TearDown empties the tables while the services still exist.
class ShootoutArchivesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testboot::BootOnDisc("brisko_minigames_tests", "/tmp/brisko_darts_XXXXXX", BRISKO_TEST_DISC_DIR, &root_));
    // Set only once the boot has succeeded. googletest runs TearDown even after a failed ASSERT in
    // SetUp, and this flag keeps it from shutting down services that were not started.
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
    // The world holds a plain pointer to the game, so it is cleared before the game is destroyed,
    // just as gWorld is cleared before the fixture's world goes.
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
    // With an error code the removal does not throw, so a leftover folder cannot fail the test.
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
  // Expected counts in the order of the dart type enum. A type added to the enum without an entry
  // here gets 0 and fails the comparison.
  const int models[NUM_DS_DART_TYPES] = {5, 2, 4};
  for (int type = 0; type < NUM_DS_DART_TYPES; ++type) {
    const DSDart::Assets& a = DSDart::mDartAssets[type];
    EXPECT_EQ(a.mModels.mCount, models[type]) << DSDart::sDartAssetNames[type];
    ASSERT_NE(a.mModels.mTexture, nullptr) << DSDart::sDartAssetNames[type];
    // All five images are looked for in each type's texture, also for the types with only two or
    // four models.
    for (int i = 0; i < 5; ++i) {
      const std::string image = "ds_dart_v" + std::to_string(i);
      EXPECT_NE(SHAPE_locatez(const_cast<void*>(a.mModels.mTexture), image.c_str()), nullptr) << image;
    }
    EXPECT_EQ(a.mShadow.mCount, 1) << DSDart::sDartAssetNames[type];
    // Slots count from 0, so 0 is a valid slot and a negative value means there is no body.
    EXPECT_GE(a.mPhysicsSlot, 0) << DSDart::sDartAssetNames[type];
  }
}

TEST_F(ShootoutArchivesTest, TheGunShieldsBoardsObjectsAndCrates) {
  DSDartGun::LoadModels(false);
  EXPECT_NE(DSDartGun::mDartGunAssets.mModel, nullptr);
  EXPECT_NE(DSDartGun::mShieldAssets.mModel, nullptr);
  EXPECT_GE(DSDartGun::mShieldAssets.mPhysicsSlot, 0);
  DSDartGun::UnloadModels();
  // The flag picks the larger shield. The first set is unloaded before this, and TearDown unloads
  // the second.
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

// The object models are loaded before the manager places anything. The count shows that two
// markers became live objects while the one of id 7 produced none.
TEST_F(ShootoutArchivesTest, TheMarkerSetPlacesACanAndAHealthBonus) {
  DSObject::LoadModels();
  DSObjectManager objects;
  objects.Initialize();
  ASSERT_EQ(objects.GetLiveCount(), 2) << "the marker of id 7 is passed over";
  objects.UnInitialize();
}

// The shield effect after the world, over the ground's colour: two players'
// shields 1 m ahead of the camera, 0.2 m apart side by side, each 0.5 m
// square, so at 554.3 pixels a metre the first covers columns 126..403 and
// the second 237..514. Each draws its flat 60A0FF at alpha 127: one over the
// ground 5A7A4A gives 60A0FF * 127/255 + 5A7A4A * 128/255 = 5D8DA4, the
// second over that 60A0FF * 127/255 + 5D8DA4 * 128/255 = 5F97D1.
class ShieldDraw : public Ren::Entity {
 public:
  // Wraps the effect in an entity, so that it is drawn through the scene's own pass and not called
  // by the test directly.
  void Draw(Ren::SceneContext& context) override { mEffect.DrawPostWorld(context); }
  DSShieldEffect mEffect;
};

TEST_F(ShootoutArchivesTest, TwoRaisedShieldsDrawHalfTransparentOverEachOther) {
  DSDartGun::LoadModels(false);
  ASSERT_NE(DSDartGun::mShieldAssets.mModel, nullptr);
  Ren::SceneOptions so = testgolden::PerspectiveSceneOptions(1);
  so.mBackgroundColour = VornGL::Colour(0x5A7A4AFFu);
  Ren::Scene* scene = engine_->CreateScene(so);
  ASSERT_NE(scene, nullptr);
  hmMatrix4 view;
  hmSetIdentity(view);
  scene->SetViewMatrix(view, 0);
  ShieldDraw draw;
  for (int p = 0; p < 2; ++p) {
    hmMatrix4 at;
    hmSetIdentity(at);
    // Row 3 of the matrix holds the position. With an identity view the camera sits at the origin
    // looking down -z, so the shield centres land at 320 -/+ 0.1 * 554.3, about columns 265 and
    // 375.
    at(3, 0) = p == 0 ? -0.1f : 0.1f;
    at(3, 2) = -1.0f;
    draw.mEffect.Set(p, DSDartGun::mShieldAssets.mModel, at);
  }
  scene->AddEntity(0, &draw);
  const std::vector<uint8_t> rgba = testgolden::DrawSceneRgba(engine_, scene, 640, 448);
  // The entity lives on the stack and the scene keeps its address, so it is taken out before
  // either of them goes.
  scene->RemoveEntity(0, &draw);
  engine_->DestroyScene(scene);
  // Row 224 is the middle of the 448 rows. Column 60 is left of both shields, 180 lies only in the
  // first, 320 in both and 460 only in the second.
  testgolden::ExpectPixelNear(rgba, 640, 60, 224, 0x5A7A4A, "the ground");
  testgolden::ExpectPixelNear(rgba, 640, 180, 224, 0x5D8DA4, "one shield", 3);
  // Both shields stand at the same depth, so this colour appears only if the second is blended
  // over the first and not rejected by the depth of the first.
  testgolden::ExpectPixelNear(rgba, 640, 320, 224, 0x5F97D1, "two shields", 3);
  testgolden::ExpectPixelNear(rgba, 640, 460, 224, 0x5D8DA4, "the other shield", 3);
}

}  // namespace

#endif  // BRISKO_TEST_DISC_DIR
