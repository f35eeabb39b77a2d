// The paper planes' objects over the assembled test disc: the file system on
// the disc folder, the database, the render engine with the asset manager and
// its model kinds, the game's physics world "pa_world" in a paper-airplane
// game that is the world manager's running minigame (not set up), and the
// game's archive loaded as the game loads it.
#pragma once

#include <gtest/gtest.h>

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
#include "tests/support/discengine.h"
#include "tests/support/headlessboot.h"
#include "world/WorldManager.h"
#include "world/character.h"

#ifdef BRISKO_RACING_DISC_DIR

namespace patest {

class PaperAirplanesDiscTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testboot::BootOnDisc("brisko_minigames_tests", "/tmp/brisko_planes_XXXXXX", BRISKO_RACING_DISC_DIR,
                                     &root_));
    booted_ = true;
    ASSERT_TRUE(testboot::StartDiscEngine(&engine_)) << testboot::Printed();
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
    testboot::StopDiscEngine();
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

}  // namespace patest

#endif
