// The paper planes' archives on the assembled test disc: the game's archive
// loaded as the game loads it gives each of the five planes its model,
// shadow model and texture and each obstacle kind its model; course 0 and
// course 1 load their models and shadow models from their own archives with
// the disc's records, and a plane thrown over course 1 flies ahead on it.
#include <filesystem>
#include <memory>
#include <vector>

#include "core/Main.h"
#include "core/attribvault.h"
#include "core/db.h"
#include "engine/physics/physicsmanager.h"
#include "engine/physics/physicsmemory.h"
#include "engine/render/engine.h"
#include "foundation/base/MemMgr.h"
#include "foundation/base/assetmanager.h"
#include "foundation/base/bkFile.h"
#include "graphics/runtime/assettypes.h"
#include "minigames/flight/mgpaperairplanes.h"
#include "minigames/flight/paobstaclemanager.h"
#include "minigames/flight/paperairplane.h"
#include "minigames/flight/paperairplanecourse.h"
#include "tests/support/headlessboot.h"
#include "world/WorldManager.h"
#include "world/character.h"

#ifdef BRISKO_RACING_DISC_DIR

namespace {

class PaperAirplanesDiscTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testboot::BootOnDisc("brisko_minigames_tests", "/tmp/brisko_planes_XXXXXX", BRISKO_RACING_DISC_DIR,
                                     &root_));
    booted_ = true;
    bkIO::mInstance = nullptr;  // an earlier test's, in the banks just reset
    bkIO::Create();
    bkIDatabase::Create();
    ASSERT_TRUE(bkIDatabase::InitialiseDatabase()) << testboot::Printed();
    engine_ = Ren::Engine::Create();
    ASSERT_NE(engine_, nullptr);
    engine_->Initialize();
    AssetManager::Create();
    VornGL::InstallAssetTypes();
    PhysicsMemory::Create();
    PhysicsManager::Create();
    physics_ = new PhysicsManager;
    ASSERT_TRUE(physics_->InitializeSim("pa_world", nullptr)) << testboot::Printed();
    game_ = std::make_unique<MGPaperAirplanes>(nullptr);
    game_->mPhysicsManager = physics_;
    world_ = std::make_unique<WorldMan>();
    world_->mActiveMinigame = game_.get();
    gWorld = world_.get();
    archive_ = AssetManager::sAssetManagerInstance->LoadEverythingInBigfile(
        "data/minigames/paperairplane/mgpaperairplane.viv", true, MemMgr::DEF_POOL);
  }

  void TearDown() override {
    if (!booted_) return;
    planes_.clear();
    holder_.reset();
    obstacles_.reset();
    course_.reset();
    if (archive_ >= 0) AssetManager::sAssetManagerInstance->DeleteEverythingLoadedFromBigfile(archive_);
    if (world_ != nullptr) world_->mActiveMinigame = nullptr;
    gWorld = nullptr;
    world_.reset();
    game_.reset();
    delete physics_;
    physics_ = nullptr;
    PhysicsManager::Destroy();
    PhysicsMemory::Destroy();
    AssetManager::Destroy();
    Ren::Engine::Destroy();
    Attrib::ShutdownVaults();
    bkIDatabase::Destroy();
    testboot::UnmountDisc();
    testboot::StopPrintCapture();
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }

  PaperAirplaneCourse& MakeCourse(const char* name, bool reversed = false) {
    course_ = std::make_unique<PaperAirplaneCourse>();
    EXPECT_TRUE(course_->Initialize(hmVector3(0, 0, 0), name, 1, true, reversed)) << testboot::Printed();
    return *course_;
  }

  std::filesystem::path root_;
  bool booted_ = false;
  Ren::Engine* engine_ = nullptr;
  PhysicsManager* physics_ = nullptr;
  std::unique_ptr<MGPaperAirplanes> game_;
  std::unique_ptr<WorldMan> world_;
  int archive_ = -1;
  std::unique_ptr<PaperAirplaneCourse> course_;
  std::unique_ptr<PAObstacleManager> obstacles_;
  std::vector<std::unique_ptr<PaperAirplane>> planes_;
  std::unique_ptr<Character> holder_;
};

TEST_F(PaperAirplanesDiscTest, EachPlaneTypeFindsItsModelShadowAndTextureInTheGamesArchive) {
  ASSERT_GE(archive_, 0) << testboot::Printed();
  MakeCourse("pa_course_new01");
  for (int type = 0; type < MGPA_NUM_PLANE_TYPES; ++type) {
    planes_.emplace_back(new PaperAirplane);
    PaperAirplane& p = *planes_.back();
    p.Initialize(hmVector3(-1.0f - type, 1, 0), 0, static_cast<MGPAPlaneType>(type), nullptr, course_.get(), true,
                 1.0f);
    ASSERT_NE(p.GetCachedModel(), nullptr) << kPlaneModelNames[type];
    EXPECT_NE(p.GetCachedModel()->mModel, nullptr) << kPlaneModelNames[type];
    ASSERT_NE(p.GetCachedShadow(), nullptr) << kPlaneModelNames[type];
    EXPECT_NE(p.GetCachedShadow()->mModel, nullptr) << kPlaneModelNames[type];
    EXPECT_NE(p.GetBody(), nullptr) << kPlaneModelNames[type];
  }
  // Each texture file is in the archive under the model's name.
  int slot = -1;
  for (const char* name : {"pa_plane.gsh", "pa_plane_glider.gsh", "pa_plane_stealth.gsh", "pa_plane_red.gsh",
                           "pa_plane_fighter.gsh", "kite.gsh", "pa_sprinkler.gsh"})
    EXPECT_NE(AssetManager::sAssetManagerInstance->GetLoadedTexture(name, &slot), nullptr) << name;
  EXPECT_EQ(AssetManager::sAssetManagerInstance->GetLoadedTexture("pa_plane_none.gsh", &slot), nullptr);
}

TEST_F(PaperAirplanesDiscTest, BothObstacleKindsFindTheirModelsAndTheDiscsCourseRecordPlacesThem) {
  ASSERT_GE(archive_, 0) << testboot::Printed();
  MakeCourse("pa_course_new00");
  obstacles_ = std::make_unique<PAObstacleManager>();
  obstacles_->Initialize(hmVector3(0, 0, 0), "pa_course_new00", course_.get());
  EXPECT_NE(obstacles_->GetAssets(PA_OBSTACLE_KITE).mModel, nullptr);
  EXPECT_NE(obstacles_->GetAssets(PA_OBSTACLE_SPRINKLER).mModel, nullptr);
  // The disc's record for course 0 has one kite and one sprinkler.
  EXPECT_EQ(obstacles_->GetCount(), 2);
  obstacles_->Uninitialize();
}

TEST_F(PaperAirplanesDiscTest, BothCoursesLoadTheirModelsAndShadowsFromTheirArchives) {
  for (const char* name : {"pa_course_new00", "pa_course_new01"}) {
    PaperAirplaneCourse& course = MakeCourse(name);
    EXPECT_NE(course.GetModel(), nullptr) << name;
    EXPECT_NE(course.GetShadowModel(), nullptr) << name;
    // The disc's records: a course 100 long with a 6 s clock.
    EXPECT_FLOAT_EQ(course.GetLength(), 100.0f) << name;
    EXPECT_EQ(course.GetStartTime(), 6) << name;
    course_.reset();
  }
}

TEST_F(PaperAirplanesDiscTest, APlaneThrownOverCourseOneFliesAhead) {
  ASSERT_GE(archive_, 0) << testboot::Printed();
  MakeCourse("pa_course_new01");
  planes_.emplace_back(new PaperAirplane);
  PaperAirplane& p = *planes_.back();
  p.Initialize(hmVector3(-1, 1, 0), 0, MGPA_PLANE_PAPER, nullptr, course_.get(), false, 1.0f);
  holder_ = std::make_unique<Character>(GUID(77, 1));
  p.Grab(holder_.get(), nullptr);
  p.Throw();
  for (int i = 0; i < 60; ++i) {
    physics_->Update(16);
    p.Update(16);
  }
  // About a second at close to the cruise speed toward negative x.
  EXPECT_LT(p.GetPos().x, -5.0f);
  EXPECT_GT(p.GetPos().y, 0.0f);
}

}  // namespace

#endif
