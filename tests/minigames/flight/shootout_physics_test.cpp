// Darts in a real physics world made from the test disc's physics sources:
// the course's crates as the world, the boards and darts cloned from their
// scenes; a dart fired at a board knocks it down and counts a hit, one fired
// at a crate counts a miss.
#include <gtest/gtest.h>

#include <memory>

#include "../../foundation/system/filesys_fixture.h"
#include "engine/physics/physicsmanager.h"
#include "engine/physics/physicsmemory.h"
#include "engine/physics/physicsrigidbody.h"
#include "foundation/base/bkFile.h"
#include "minigames/flight/dsdart.h"
#include "minigames/flight/dstarget.h"
#include "minigames/flight/dsteam.h"
#include "minigames/flight/mgdartshootout.h"
#include "tests/core/attrib_fixture.h"
#include "tests/minigames/discphysics.h"
#include "world/WorldManager.h"

namespace {

// Builds the part of a shootout needed to fly darts by hand: a physics world with the course's
// crates, a team of one player, and the dart and target managers, without the encounters or the
// database. The physics scenes are written to the test's file system first, then loaded by the
// simulation and the model loaders. Tests fire through Fire, advance everything with Step, and
// read the outcome from the dart, the board and the team's shot counts.
class ShootoutPhysicsTest : public filetest::FileSysTest {
 protected:
  void SetUp() override {
    attribtest::BringUpGamePools();
    FileSysTest::SetUp();
    bkIO::Create();
    PhysicsMemory::Create();
    PhysicsManager::Create();
    // The scenes have to be in place before InitializeSim and the two LoadModels calls below look
    // for them.
    for (const char* name : {"ds_course00_propset", "ds_dart", "ds_dart_hostile", "ds_largedart",
                             "ds_target_pinup_innocent", "ds_target_pinup_innocent_dead", "ds_target_pinup_hostile",
                             "ds_target_pinup_hostile_dead"})
      WriteScene(name);
    physics_ = new PhysicsManager;
    ASSERT_TRUE(physics_->InitializeSim("ds_course00_propset", nullptr));
    gWorld = &world_;
    game_ = std::make_unique<MGDartShootout>(nullptr);
    world_.mActiveMinigame = game_.get();
    game_->mPhysicsManager = physics_;
    game_->mPlayerCount = 1;
    game_->mGameState = Minigame::MGSTATE_GAME;
    game_->mTeam = new DSTeam;
    game_->mTeam->Initialize(false, false);
    // The players stand at the second encounter's camera, looking down -z.
    game_->mTeam->SetPlane(hmVector3(-40.0f, 0.0f, 0.0f), hmVector3(0.0f, 0.0f, -1.0f));
    DSDartManager::LoadModels();
    DSTargetManager::LoadModels();
    game_->mDartManager = new DSDartManager;
    game_->mDartManager->Initialize();
    game_->mTargetManager = new DSTargetManager;
    game_->mTargetManager->Initialize();
  }
  void TearDown() override {
    // The game's parts go first, while the models and the physics world they were built on still
    // exist; the world's pointer is cleared before the game itself.
    game_->DestroyParts();
    DSDartManager::UnloadModels();
    DSTargetManager::UnloadModels();
    world_.mActiveMinigame = nullptr;
    game_.reset();
    gWorld = nullptr;
    delete physics_;
    PhysicsManager::Destroy();
    PhysicsMemory::Destroy();
    FileSysTest::TearDown();
  }
  void WriteScene(const std::string& name) {
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(minigametest::DiscPhysicsScene(name, &bytes));
    WriteDisc("data/physics/" + name + ".phys", filetest::Bytes(bytes.begin(), bytes.end()));
  }
  // Physics moves first and the managers follow, so darts and boards react to contacts in the same
  // step. 30 steps of 16 ms make 480 ms.
  void Step(int ms, int times) {
    for (int i = 0; i < times; ++i) {
      physics_->Update(ms);
      game_->mDartManager->Update(ms);
      game_->mTargetManager->Update(ms);
    }
  }
  // AddDart reports only whether it worked, so the dart is found as the first active slot. That is
  // the new one as long as no earlier dart is still flying; null means the dart was refused.
  DSDart* Fire(const hmVector3& at, const hmVector3& v) {
    DSDartManager* darts = game_->mDartManager;
    if (!darts->AddDart(at, v, 0, false, DS_DART_NORMAL, GUID_BAD, false)) return nullptr;
    for (int i = 0; i < DSDartManager::kMaxDarts; ++i)
      if (darts->GetDart(i).mActive) return &darts->GetDart(i);
    return nullptr;
  }

  WorldMan world_;
  std::unique_ptr<MGDartShootout> game_;
  PhysicsManager* physics_ = nullptr;
};

TEST_F(ShootoutPhysicsTest, EveryDartAndBoardHasABody) {
  for (int type = 0; type < NUM_DS_DART_TYPES; ++type) EXPECT_GE(DSDart::mDartAssets[type].mPhysicsSlot, 0) << type;
  for (int i = 0; i < DSTargetPinup::kNumModels; ++i) EXPECT_GE(DSTargetPinup::mAssets[i].mPhysicsSlot, 0) << i;
  DSDart* dart = Fire(hmVector3(-40.0f, 0.6f, 0.0f), hmVector3(0.0f, 0.0f, -30.0f));
  ASSERT_NE(dart, nullptr);
  ASSERT_NE(dart->mBody, nullptr);
}

TEST_F(ShootoutPhysicsTest, ADartFiredAtABoardKnocksItDown) {
  DSTargetManager* targets = game_->mTargetManager;
  DSTargetDef def;
  def.mTargetID = MGID("HOST");
  def.mTargetType = Enums::DS_TARGET_HOSTILE_SLIDE;
  def.mHealth = 1;
  // The definition is added by hand because no database is loaded here, and it must be known
  // before AddTarget asks for its id.
  targets->AddDef(def);
  const GUID g = targets->AddTarget(MGID("HOST"), hmVector3(-40.0f, 0.0f, -8.0f),
                                    hmMatrix4(Vorn::Math::MATRIX44_IDENTITY), 0);
  auto* board = static_cast<DSTargetPinup*>(targets->GetTarget(g));
  ASSERT_NE(board, nullptr);
  Step(16, 30);  // the board rises
  ASSERT_NE(board->mBody, nullptr);
  // Asserted before the shot, because the last check of this test, that the board is no longer up,
  // would otherwise pass for a board that never rose.
  ASSERT_EQ(board->mBoardState, DSTargetPinup::UP);
  DSDart* dart = Fire(hmVector3(-40.0f, 0.6f, 0.0f), hmVector3(0.0f, 0.0f, -30.0f));
  ASSERT_NE(dart, nullptr);
  // 8 m at 30 m/s: about 270 ms.
  Step(16, 30);
  EXPECT_TRUE(dart->mCollided);
  // In one 16 ms step the dart covers 0.48 m, so it may come to rest about that far from the
  // board's plane.
  EXPECT_NEAR(dart->mPos.z, -8.0f, 0.6f) << "stopped at the board";
  EXPECT_EQ(game_->mTeam->GetShotHits(0), 1);
  EXPECT_EQ(game_->mTeam->GetShotMisses(0), 0);
  EXPECT_NE(board->mBoardState, DSTargetPinup::UP);
}

TEST_F(ShootoutPhysicsTest, ADartFiredAtACrateIsAMiss) {
  // The crate at (-45, 0.5, -8): its face at z -7.5.
  DSDart* dart = Fire(hmVector3(-45.0f, 0.6f, 0.0f), hmVector3(0.0f, 0.0f, -30.0f));
  ASSERT_NE(dart, nullptr);
  // The face is 7.5 m away, which takes 250 ms at 30 m/s, well inside the 480 ms run here.
  Step(16, 30);
  EXPECT_EQ(game_->mTeam->GetShotMisses(0), 1);
  // The limit is 0.1 m behind the crate's face. A dart that flew through would be near z -14.4 by
  // now.
  EXPECT_GT(dart->mPos.z, -7.6f) << "stopped at the crate";
}

}  // namespace
