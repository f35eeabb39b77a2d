// The stadium lights of the test disc: placed by the world effects from the
// disc's database, drawn by the particle-effect manager on layer 4 of the
// walkable world's scene with the disc's effects textures, and bent onto the
// curved world (radius 1000 in the disc's world.csv) as the area manager bends
// everything else. The picture is compared with a golden image and a few
// pixels worked out by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "animation/assettypes.h"
#include "core/Main.h"
#include "core/attribvault.h"
#include "core/db.h"
#include "effects/partfxmanager.h"
#include "effects/partfxworldbend.h"
#include "effects/particlerendervorngl.h"
#include "effects/worldeffectmanager.h"
#include "engine/render/engine.h"
#include "engine/render/scene.h"
#include "engine/render/shadowmanager.h"
#include "foundation/base/CString.h"
#include "foundation/base/MemMgr.h"
#include "foundation/base/assetmanager.h"
#include "foundation/base/bkFile.h"
#include "graphics/runtime/assettypes.h"
#include "graphics/runtime/state.h"
#include "sdk/gx/gx.h"
#include "tests/support/efbpicture.h"
#include "tests/support/golden.h"
#include "tests/support/headlessboot.h"
#include "world/BriskoWorld.h"
#include "world/areamanager.h"
#include "world/worldcameraview.h"

namespace {

#ifdef BRISKO_TEST_DISC_DIR

namespace fs = std::filesystem;

using testboot::Printed;

constexpr int kW = 640, kH = 448;

// The game brought up over the assembled disc as far as the walkable world's
// stadium needs it: pools, the file system and bkIO on the disc with the CSV
// archive mounted, the database, the render engine and the asset manager, the
// shadows the placeables link against, the area manager in the stadium and
// the world's bend installed.
class StadiumLights : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testboot::BootOnDisc("brisko_effects_world_tests", "/tmp/brisko_lights_XXXXXX", BRISKO_TEST_DISC_DIR, &root_));
    booted_ = true;
    bkIO::Create();
    ASSERT_NE(bkIO::mInstance->AddBigFile("data/csvs.viv"), 0);
    bkIDatabase::Create();
    ASSERT_TRUE(bkIDatabase::InitialiseDatabase()) << Printed();

    engine_ = Ren::Engine::Create();
    ASSERT_NE(engine_, nullptr);
    engine_->Initialize();
    // The state cache outlives the device of a test before.
    VornGL::GeoPrimStateExtension::gStateInitialized = false;
    AssetManager::Create();
    VornGL::InstallAssetTypes();
    VornGLAnim::InstallAssetTypes();
    shadows_ = Ren::ShadowManager::Create();
    ASSERT_NE(shadows_, nullptr);
    shadows_->Initialize();

    scene_ = engine_->CreateScene(testgolden::PerspectiveSceneOptions(5));
    ASSERT_NE(scene_, nullptr);

    area_ = new AreaManager;
    area_->Initialize();
    area_->SetCurrentArea(Enums::AREA_STADIUM);
    area_->SetScene(scene_);
    walkable_.mAreaManager = area_;
    WorldCameraView::Install(&walkable_);

    gPartFxManager = new PartFxManager();
    gPartFxManager->Initialize();
    scene_->AddEntity(4, gPartFxManager);
  }

  void TearDown() override {
    if (!booted_) return;
    if (gPartFxManager != nullptr) {
      if (scene_ != nullptr) scene_->RemoveEntity(4, gPartFxManager);
      gPartFxManager->UnInitialize();
      delete gPartFxManager;
      gPartFxManager = nullptr;
    }
    WorldCameraView::Uninstall(&walkable_);
    walkable_.mAreaManager = nullptr;
    if (area_ != nullptr) {
      area_->UnSetScene();
      delete area_;
    }
    if (scene_ != nullptr) engine_->DestroyScene(scene_);
    Ren::ShadowManager::Destroy();
    AssetManager::Destroy();
    Attrib::ShutdownVaults();
    bkIDatabase::Destroy();
    testboot::UnmountDisc();
    testboot::StopPrintCapture();
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  // A camera standing at eye (rendering space) and looking down -z, up +y.
  void LookDownMinusZ(const hmVector3& eye) {
    const hmMatrix4 view(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -eye.x, -eye.y, -eye.z, 1);
    scene_->SetViewMatrix(view, 0);
  }
  std::vector<uint8_t> DrawFrame() {
    return testgolden::DrawSceneRgba(engine_, scene_, kW, kH);
  }
  static void ExpectPixel(const std::vector<uint8_t>& rgba, int x, int y, uint32_t rgb, const char* what) {
    testgolden::ExpectPixelNear(rgba, kW, x, y, rgb, what);
  }
  static void CheckGolden(const char* name, const std::vector<uint8_t>& rgba) {
    testgolden::CheckGolden("tests/effects/golden", name, rgba, kW, kH);
  }

  fs::path root_;
  bool booted_ = false;
  Ren::Engine* engine_ = nullptr;
  Ren::ShadowManager* shadows_ = nullptr;
  Ren::Scene* scene_ = nullptr;
  AreaManager* area_ = nullptr;
  BriskoWorld walkable_;
};

TEST_F(StadiumLights, PlacedFromTheDiscAndBentOntoTheCurvedWorld) {
  ASSERT_EQ(area_->GetCurvedWorldRadius(), 1000.0f) << Printed();
  ASSERT_NE(PartFxGetWorldBend(), nullptr);
  // The disc's effects textures hold the lights' glow, and the lights' material found it.
  ParticleRenderVorngl* render = gPartFxManager->GetRenderer();
  ASSERT_NE(render, nullptr);
  ASSERT_EQ(render->GetTextureCount(), 1) << Printed();
  EXPECT_STREQ(render->GetTextureName(0), "stadium_glow");

  WorldEffectManager lights;
  lights.Initialize();
  ASSERT_EQ(lights.GetCount(), 2) << "the west and east lights; base and kind 4 place nothing";
  // The first frame starts the emitters; one particle a second living a
  // second: 16 ms on, each light shows exactly one sprite.
  gPartFxManager->Update(0);
  lights.Update(16);
  gPartFxManager->Update(16);

  // Standing in the stadium, 3 above the ground and 21 in front of the stands
  // (rendering space), looking at them.
  LookDownMinusZ(hmVector3(60, 3, 6));
  DrawFrame();
  const std::vector<uint8_t> rgba = DrawFrame();

  // The west light at (54, 9, -14) bends, with k = 1/1000: tz = pi/2 + 0.014,
  // tx = pi/2 - 0.054, u = (sin tz cos tx, sin tz sin tx, cos tz) =
  // (0.053964, 0.998444, -0.014000), times 1009 less 1000 in y:
  // (54.450, 7.430, -14.126). From the eye: 5.550 left, 4.430 up, 20.126 deep.
  // 554.3 pixels a unit across and 517.3 up at distance 1: its centre is
  // column 320 - 554.3 x 5.550 / 20.126 = 167, row 224 - 517.3 x 4.430 /
  // 20.126 = 110; the 3 x 3 sprite spans 41 columns and 39 rows either side.
  // Flat, it would stand at row 224 - 517.3 x 6 / 20 = 69.
  // Added: colour x 160/255 = (160, 157, 138) onto what is behind.
  ExpectPixel(rgba, 167, 90, 0xA09D8A, "the west light against the sky");
  // The stands (x 50 to 70, up to 8 at z -15) are built bent in cells of a
  // third of their width: their top corners at x 50 and 56.67 bend to
  // (50.373, 6.627, -15.119) and (57.083, 6.269, -15.119), columns 67 and 243,
  // rows 224 - 517.3 x 3.627 / 21.119 = 135.2 and 143.9; at column 167 the
  // top edge is at row 140.1: below it the light adds onto their 4060A0.
  ExpectPixel(rgba, 167, 145, 0xE0FDFF, "the west light over the stands");
  ExpectPixel(rgba, 167, 60, 0x000000, "above the bent light, where a flat one would shine");
  ExpectPixel(rgba, 100, 200, 0x4060A0, "the stands beside the light");
  // The east light at (66, 9, -14) lies further round the world: u =
  // (0.065946, 0.997725, -0.014000), (66.539, 6.705, -14.126), centre column
  // 320 + 554.3 x 6.539 / 20.126 = 500, row 224 - 517.3 x 3.705 / 20.126 = 129.
  ExpectPixel(rgba, 500, 96, 0xA09D8A, "the east light against the sky");
  // The stands' top corners at x 63.33 and 70, (63.790, 5.866, -15.119) and
  // (70.494, 5.418, -15.119), at columns 419 and 595, rows 153.8 and 164.8:
  // at column 500 the top edge is at row 158.8, the sprite reaching 168.
  ExpectPixel(rgba, 500, 163, 0xE0FDFF, "the east light over the stands");
  ExpectPixel(rgba, 320, 90, 0x000000, "the sky between the lights");
  CheckGolden("stadium_lights", rgba);

  // Hidden together (as a minigame does) they draw nothing and keep running.
  lights.SetEnabled(false);
  gPartFxManager->Update(16);
  DrawFrame();
  const std::vector<uint8_t> hidden = DrawFrame();
  ExpectPixel(hidden, 167, 90, 0x000000, "the west light hidden");
  ExpectPixel(hidden, 167, 145, 0x4060A0, "the stands without the light");
  lights.SetEnabled(true);
  EXPECT_TRUE(gPartFxManager->GetPartFx(lights.GetEffect(0))->mEnabled);

  // The world going takes its bend back: particles are flat again.
  WorldCameraView::Uninstall(&walkable_);
  EXPECT_EQ(PartFxGetWorldBend(), nullptr);
}

#endif

}  // namespace
