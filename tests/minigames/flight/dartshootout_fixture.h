// A dart shootout set up by hand for the play tests: the minigame registered
// as the running one in a world manager of its own, with the parts a test
// asks for, no physics world (darts fly by their own velocity) and, where a
// test writes one, a database from text.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "engine/cameras/cameramanager.h"
#include "minigames/flight/dartshootoutcamera.h"
#include "minigames/flight/dsdart.h"
#include "minigames/flight/dsdartgun.h"
#include "minigames/flight/dsencounter.h"
#include "minigames/flight/dsfullscreenfx.h"
#include "minigames/flight/dsobject.h"
#include "minigames/flight/dstarget.h"
#include "minigames/flight/dsteam.h"
#include "minigames/flight/mgdartshootout.h"
#include "tests/core/attrib_fixture.h"
#include "world/WorldManager.h"

namespace dartstest {

class DartShootoutTest : public attribtest::AttribTest {
 protected:
  void SetUp() override {
    AttribTest::SetUp();
    attribtest::BringUpGamePools();
    gWorld = &world_;
    game_ = std::make_unique<MGDartShootout>(nullptr);
    world_.mActiveMinigame = game_.get();
    game_->mPlayerCount = 1;
    game_->mGameState = Minigame::MGSTATE_GAME;
  }
  void TearDown() override {
    world_.mActiveMinigame = nullptr;
    game_->DestroyParts();
    game_.reset();
    gWorld = nullptr;
    AttribTest::TearDown();
  }

  bool LoadDb(const std::string& text) { return Load(Write(text)); }

  DSTeam* Team(bool healthUpgrade = false, bool megaShot = false) {
    game_->mHealthUpgrade = healthUpgrade;
    game_->mMegaShot = megaShot;
    game_->mTeam = new DSTeam;
    game_->mTeam->Initialize(healthUpgrade, megaShot);
    // The players stand at the origin looking down -z.
    game_->mTeam->SetPlane(hmVector3(0.0f, 0.0f, 0.0f), hmVector3(0.0f, 0.0f, -1.0f));
    return game_->mTeam;
  }
  DSDartGun* Gun(int player) {
    game_->mGuns[player] = new DSDartGun;
    game_->mGuns[player]->Initialize(player);
    return game_->mGuns[player];
  }
  DSDartManager* Darts() {
    game_->mDartManager = new DSDartManager;
    game_->mDartManager->Initialize();
    return game_->mDartManager;
  }
  DSTargetManager* Targets() {
    game_->mTargetManager = new DSTargetManager;
    game_->mTargetManager->Initialize();
    return game_->mTargetManager;
  }
  DSEncounterManager* Encounters() {
    game_->mEncounterManager = new DSEncounterManager;
    game_->mEncounterManager->Initialize();
    return game_->mEncounterManager;
  }
  DSFullScreenFxManager* Fx() {
    game_->mFullScreenFxManager = new DSFullScreenFxManager;
    game_->mFullScreenFxManager->Initialize();
    return game_->mFullScreenFxManager;
  }

  // A board definition of the type under an identifier.
  static DSTargetDef Board(const char* id, Enums::DSTargetType type, int health = 1) {
    DSTargetDef d;
    d.mTargetID = MGID(id);
    d.mTargetType = type;
    d.mHealth = health;
    return d;
  }

  static bool Near(const hmVector3& a, const hmVector3& b, float eps = 1e-4f) {
    return std::fabs(a.x - b.x) < eps && std::fabs(a.y - b.y) < eps && std::fabs(a.z - b.z) < eps;
  }

  WorldMan world_;
  std::unique_ptr<MGDartShootout> game_;
};

// A game made afresh on a database of the given text, with the rail camera's
// builder and a camera manager, for tests that run it from its set-up.
class ShootoutCourseTest : public DartShootoutTest {
 protected:
  void SetUpOn(const std::string& db) {
    DartShootoutTest::SetUp();
    ASSERT_TRUE(LoadDb(db));
    DartShootoutCamera::Register();
    CameraManager::Create();
    world_.mActiveMinigame = nullptr;
    game_ = std::make_unique<MGDartShootout>(nullptr);
    world_.mActiveMinigame = game_.get();
  }
  void TearDown() override {
    game_->UnInitialize();
    CameraManager::Destroy();
    CameraManager::RegisterCameraBuilder(CAMERA_DARTSHOOTOUT, nullptr);
    DartShootoutTest::TearDown();
  }
};

}  // namespace dartstest
