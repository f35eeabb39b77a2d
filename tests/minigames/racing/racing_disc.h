// The race's objects over the assembled test disc: the file system on the
// disc folder, the database, the render engine with the asset manager and its
// model kinds, the race's physics world "rcworld", and track 26 loaded from
// the race's archives as the race loads it.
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
#include "foundation/base/CString.h"
#include "foundation/base/MemMgr.h"
#include "foundation/base/assetmanager.h"
#include "foundation/base/bkFile.h"
#include "graphics/runtime/assettypes.h"
#include "minigames/racing/rccar.h"
#include "minigames/racing/rcpowerupmanager.h"
#include "racing_world.h"
#include "tests/support/discengine.h"
#include "tests/support/headlessboot.h"

#ifdef BRISKO_RACING_DISC_DIR

namespace racingtest {

// SetUp only boots the disc and the engine. A test calls StartRace itself when it needs the track,
// then adds cars and steps them with Frame; TearDown undoes whatever was started.
class RacingDiscTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testboot::BootOnDisc("brisko_minigames_tests", "/tmp/brisko_race_XXXXXX", BRISKO_RACING_DISC_DIR,
                                     &root_));
    // Set only once the boot has succeeded; TearDown does nothing without it.
    booted_ = true;
    ASSERT_TRUE(testboot::StartDiscEngine(&engine_)) << testboot::Printed();
    RcRace::SetRunning(&race_);
  }

  void TearDown() override {
    if (!booted_) return;
    // Comes before the engine stops, because EndRace still uses the asset manager. It also copes
    // with a test that never started a race: the pointers are null and the record list is empty.
    EndRace();
    RcRace::SetRunning(nullptr);
    testboot::StopDiscEngine();
    testboot::UnmountDisc();
    testboot::StopPrintCapture();
    std::error_code ec;
    // The error code overload keeps a failed removal from throwing out of the teardown.
    std::filesystem::remove_all(root_, ec);
  }

  // The race's load: its physics world, the three archives of the track,
  // the track and the powerup manager.
  void StartRace(int track = 26) {
    physics_ = new PhysicsManager;
    ASSERT_TRUE(physics_->InitializeSim("rcworld", nullptr)) << testboot::Printed();
    race_.physics = physics_;
    AssetManager* assets = AssetManager::sAssetManagerInstance;
    char name[96];
    // The returned record number is kept so that EndRace can unload the archive; negative ones are
    // skipped there.
    records_.push_back(assets->LoadEverythingInBigfile("data/minigames/rccars/rccars.viv", true, MemMgr::DEF_POOL));
    // Two digits with a leading zero: track 26 gives rccartrack26.viv.
    std::snprintf(name, sizeof name, "data/minigames/rccars/tracks/rccartrack%02d.viv", track);
    records_.push_back(assets->LoadEverythingInBigfile(name, true, MemMgr::DEF_POOL));
    std::snprintf(name, sizeof name, "data/minigames/rccars/tracks/rccartrack%02d_shadow.viv", track);
    records_.push_back(assets->LoadEverythingInBigfile(name, true, MemMgr::DEF_POOL));
    track_ = std::make_unique<RcTrack>();
    race_.track = track_.get();
    // The result is stored, not asserted, so each test can check it.
    trackLoaded_ = track_->Initialize(0.4f, hmVector3(0, 0, 0), physics_, track);
    powerups_ = std::make_unique<RcPowerupManager>();
    race_.powerups = powerups_.get();
  }

  // Users go before what they use: cars, powerups, the track, which needs the physics to let go of
  // its collision, then the archives and at last the physics world.
  void EndRace() {
    cars_.clear();
    if (powerups_ != nullptr) powerups_->UnInitialize();
    powerups_.reset();
    if (track_ != nullptr) track_->UnInitialize(physics_);
    track_.reset();
    for (int r : records_)
      if (r >= 0) AssetManager::sAssetManagerInstance->DeleteEverythingLoadedFromBigfile(r);
    records_.clear();
    delete physics_;
    physics_ = nullptr;
    // Clears the pointers to the freed objects; race_ itself stays registered as the running race.
    race_ = TestRace();
  }

  // Reports failure with EXPECT, since ASSERT cannot be used in a function that returns a value.
  // The reference stays valid as cars_ grows, because each car is allocated on its own.
  RcCar& AddCar(int slot, int carCount = 4) {
    cars_.emplace_back(new RcCar);
    EXPECT_TRUE(cars_.back()->Initialize(slot, carCount, nullptr, RC_VEHICLE_BUGGY, false,
                                         RcCarVehicleInfo::GetInfo(RC_VEHICLE_BUGGY), 0, -1, true))
        << testboot::Printed();
    return *cars_.back();
  }

  void Frame(int ms) {
    for (auto& c : cars_) c->Update(ms);
    physics_->Update(ms);
    for (auto& c : cars_) c->PostUpdate(ms);
    powerups_->Update(ms);
  }

  std::filesystem::path root_;
  bool booted_ = false;
  Ren::Engine* engine_ = nullptr;
  PhysicsManager* physics_ = nullptr;
  TestRace race_;
  std::unique_ptr<RcTrack> track_;
  bool trackLoaded_ = false;
  std::unique_ptr<RcPowerupManager> powerups_;
  std::vector<std::unique_ptr<RcCar>> cars_;
  std::vector<int> records_;
};

}  // namespace racingtest

#endif
