// Whole footie matches of four computer players on the disc's settings, in
// the game's own physics world made from the disc's scenes: the set-up, a
// team short of a kid, and a normal match and a shutout at every difficulty
// played to the post-game record.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "../../foundation/system/filesys_fixture.h"
#include "core/attriballoc.h"
#include "core/attribvault.h"
#include "core/db.h"
#include "engine/cameras/cameramanager.h"
#include "engine/physics/physicsmanager.h"
#include "engine/physics/physicsmemory.h"
#include "engine/physics/physicsrigidbody.h"
#include "foundation/base/bkFile.h"
#include "foundation/math/trig.h"
#include "minigames/teamball/footieai.h"
#include "minigames/teamball/footieball.h"
#include "minigames/teamball/footiecharacter.h"
#include "minigames/teamball/footiefield.h"
#include "minigames/teamball/mgfootie.h"
#include "tests/core/attrib_fixture.h"
#include "tools/physscene/physscene.h"
#include "world/WorldManager.h"
#include "world/aicharactercontrol.h"
#include "world/ai/zizizurevor.h"
#include "world/character.h"
#include "world/charactermanager.h"

namespace {

namespace scene = brisko::tools::physscene;

// A file that can't be opened gives an empty string and no error here, so it is left to the caller
// to notice.
std::string ReadSource(const std::string& path) {
  std::ifstream in(std::string(BRISKO_SOURCE_DIR) + "/" + path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs the real game on a test disc: the scene texts are converted to physics files, the attribute
// text is built into a database, and the game then loads both by its normal path. The services are
// started in order of dependence and stopped roughly in reverse.
class MGFootieMatchTest : public filetest::FileSysTest {
 protected:
  void SetUp() override {
    // The pools come first because later steps allocate from them: the database buffers and the
    // game itself both live in pool memory.
    attribtest::BringUpGamePools();
    attribtest::Printed().clear();
    FileSysTest::SetUp();
    // Tests before this one in the process may have started the print layer again.
    PRINTdevicelist[3] = PRINTDEVICEINFO{"test", attribtest::CapturePrint, 0};
    // The print device is switched on so that messages land in attribtest::Printed(), which the
    // test of the short team searches.
    PRINT_setdevicestate(3, 1);
    bkIO::Create();
    PhysicsMemory::Create();
    PhysicsManager::Create();
    // The scenes must be on the test disc before a game is initialized, since its physics world is
    // made from them.
    for (const char* name : {"footie_world", "footie_field00", "footie_net", "footie_middle", "footieball"})
      WriteScene(name);
    // Adds four minimal kids, kid_a to kid_d, in front of the footie settings, so the names that
    // ComputerTeams uses have entries in the database.
    std::string kids = "class bestiary\n";
    for (char k = 'a'; k <= 'd'; ++k)
      kids += std::string("collection bestiary kid_") + k +
              "\nstring asset_name = \"kid\"\nfloat personal_space = 0.3\nfloat height = 0.9\n";
    const auto images = attribtest::WriteText("\n" + kids + ReadSource("tests/disc/db/mg_footie.txt"));
    // The database works on the two images in memory, so they are copied to pool buffers that the
    // fixture keeps until the vaults are shut down.
    ASSERT_TRUE(bkIDatabase::OpenDatabaseImages("db.vlt", ToPool(images.vlt), static_cast<uint32_t>(images.vlt.size()),
                                                "db.bin", ToPool(images.bin), static_cast<uint32_t>(images.bin.size())));
    manager_.InitializeBE();
    ZizizurEvor::Create();
    CameraManager::Create();
    MGFootie::Register();
    NewGame();
  }
  // The game goes first, while the managers it uses still exist. The image buffers are freed only
  // after ShutdownVaults, because the open database refers to them until then.
  void TearDown() override {
    DeleteGame();
    CameraManager::Destroy();
    ZizizurEvor::Destroy();
    manager_.UnInitialize();
    Attrib::ShutdownVaults();
    for (void* p : buffers_) bkAttribFree(p);
    buffers_.clear();
    PhysicsManager::Destroy();
    PhysicsMemory::Destroy();
    FileSysTest::TearDown();
  }
  uint8_t* ToPool(const std::vector<uint8_t>& bytes) {
    auto* p = static_cast<uint8_t*>(bkAttribAlloc(bytes.size(), "test file"));
    // An empty vector may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (p != nullptr && !bytes.empty()) std::memcpy(p, bytes.data(), bytes.size());
    // Every buffer is recorded here and freed in TearDown, so callers must not free the pointer
    // they get.
    buffers_.push_back(p);
    return p;
  }
  // Turns one scene text into the binary form and puts it under the path and extension the game
  // reads. A text that does not parse fails the test with the scene's name and the parser's
  // message.
  void WriteScene(const std::string& name) {
    scene::SceneDescription desc;
    std::string error;
    ASSERT_TRUE(scene::ParseSceneText(ReadSource("tests/disc/physics/" + name + ".txt"), &desc, &error))
        << name << ": " << error;
    const std::vector<uint8_t> bytes = scene::WriteScene(desc);
    WriteDisc("data/physics/" + name + ".phys", filetest::Bytes(bytes.begin(), bytes.end()));
  }
  // The fixture owns the game and gives it the fixture's own character manager, which outlives
  // every game made in a test.
  void NewGame() {
    game_ = new ("test", MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM) MGFootie(nullptr);
    game_->mCharacterManager = &manager_;
  }
  void DeleteGame() {
    // The null check lets a test delete the game itself, with TearDown calling this again
    // afterwards.
    if (game_ == nullptr) return;
    game_->UnInitialize();
    delete game_;
    game_ = nullptr;
  }
  // Four computer kids; `missing` leaves one entry of team 1 empty.
  void ComputerTeams(bool missing = false) {
    ::Teams teams;
    // The names are dealt out by 2 * t + s, so team 0 gets kid_a and kid_b, and team 1 gets kid_c
    // and kid_d.
    const char* names[] = {"kid_a", "kid_b", "kid_c", "kid_d"};
    for (int t = 0; t < 2; ++t)
      for (int s = 0; s < 2; ++s)
        teams.Member(t, s) = TeamMember{bkIDatabase::GetKey(names[2 * t + s]), Teams::CONTROL_AI, false};
    if (missing) teams.Member(1, 1) = TeamMember{0, Teams::CONTROL_EMPTY, false};
    game_->SetUpTeams(teams);
  }
  // The state is tested before each frame, so a game already there is not stepped. The last test
  // after the loop catches a state reached on the final frame.
  bool RunUntil(int state, int maxMs) {
    for (int ms = 0; ms < maxMs; ms += 16) {
      if (game_->mGameState == state) return true;
      game_->Update(16);
    }
    return game_->mGameState == state;
  }
  CharacterManager manager_;
  MGFootie* game_ = nullptr;
  std::vector<void*> buffers_;
};

TEST_F(MGFootieMatchTest, ATeamShortOfAKidEndsTheGameUnplayedAndNotWon) {
  ComputerTeams(true);
  game_->Initialize(nullptr);
  // Initialize itself gives up and skips the pregame, so the first Update already reports the end.
  EXPECT_EQ(game_->mGameState, Minigame::MGSTATE_WAIT_FOR_TEARDOWN);
  EXPECT_NE(attribtest::Printed().find("team 1, member 1 (control 0) has no kid"), std::string::npos)
      << attribtest::Printed();
  EXPECT_EQ(game_->Update(16), WorldMan::kEnded);
  EXPECT_NE(game_->mResult, WorldMan::kResultWon);
}

TEST_F(MGFootieMatchTest, FourComputerPlayersPlayANormalMatchAndAShutoutAtEveryDifficulty) {
  for (int d = 0; d < 4; ++d)
    for (const int dare : {-1, 47}) {
      // Each of the eight matches has its own fixed seed, from 200 for difficulty 0 without a dare
      // to 231 for difficulty 3 with the shutout. A failing match can therefore be replayed
      // exactly.
      Vorn::Math::SeedRandom(static_cast<uint32_t>(200 + 10 * d + (dare < 0 ? 0 : 1)));
      ComputerTeams();
      game_->SetDifficulty(static_cast<Enums::MiniGameDifficultyLevel>(d));
      game_->SetDareType(static_cast<Enums::MiniGameDareType>(dare));
      game_->Initialize(nullptr);
      // Initialize stops in the pregame state, and OnPlay is what lets the match go on from there.
      game_->OnPlay();
      // The limit is 15 minutes of game time, or 56250 frames, so a match that never finishes
      // fails with its score and state instead of hanging.
      ASSERT_TRUE(RunUntil(Minigame::MGSTATE_POSTGAME, 15 * 60 * 1000))
          << "difficulty " << d << " dare " << dare << ": goals " << game_->mGoals[0] << "-" << game_->mGoals[1]
          << " state " << game_->mGameState;
      const FootiePostGameInfo& info = game_->mPostGame;
      const int w = info.mWinningTeam;
      // The winner is used as an index into the goals below, so any other value has to stop the
      // test here.
      ASSERT_TRUE(w == 0 || w == 1);
      // A shutout among computer teams ends at the first goal: neither team holds player one.
      const int target = dare < 0 ? 2 : 1;
      EXPECT_EQ(game_->mGoals[w], target) << d << " " << dare;
      EXPECT_LT(game_->mGoals[1 - w], target);
      EXPECT_EQ(info.mScores[4], game_->mGoals[0]);
      EXPECT_EQ(info.mScores[5], game_->mGoals[1]);
      EXPECT_EQ(info.mNumPlayers, 0);
      // Only a normal match taken by team 0 counts as won. A shutout is recorded as lost whichever
      // team scores, even when team 0 does.
      const bool won = dare < 0 && w == 0;
      EXPECT_EQ(game_->mResult, won ? WorldMan::kResultWon : 2) << d << " " << dare;
      EXPECT_EQ(info.mOutcome, won ? 0 : 4);
      EXPECT_EQ(info.mTeamSizes[0] + info.mTeamSizes[1], 4);
      game_->OnDone();
      game_->Update(16);
      EXPECT_EQ(game_->mGameState, Minigame::MGSTATE_WAIT_FOR_TEARDOWN);
      EXPECT_EQ(game_->Update(16), WorldMan::kEnded);
      // Each match gets a new game object, so no score, role or physics state carries over to the
      // next.
      DeleteGame();
      NewGame();
    }
}

TEST_F(MGFootieMatchTest, TheSetUpBuildsTheFieldInItsOwnPhysicsWorld) {
  ComputerTeams();
  game_->SetDifficulty(Enums::DIFFICULTY_MEDIUM);
  game_->Initialize(nullptr);
  EXPECT_EQ(game_->mGameState, Minigame::MGSTATE_PREGAME);
  EXPECT_EQ(game_->mGoalsToWin, 2);
  EXPECT_EQ(game_->mTouchLimit, 3);
  EXPECT_EQ(game_->mPoints[0], 150u) << "scoring at the medium index";
  EXPECT_FLOAT_EQ(game_->mWinnerMultiplier, 1.25f);
  ASSERT_NE(game_->mFootiePhysics, nullptr);
  EXPECT_TRUE(game_->mFootiePhysics->IsInitialized());
  // The game must step its own footie world, so its general physics pointer has to be the same
  // object.
  EXPECT_EQ(game_->mPhysicsManager, game_->mFootiePhysics);
  EXPECT_TRUE(game_->mFootiePhysics->mPaused) << "until the intro frees it";
  EXPECT_NE(game_->mField->GetGoalPhantom(0), nullptr);
  EXPECT_NE(game_->mField->GetGoalPhantom(1), nullptr);
  ASSERT_NE(game_->mBall->GetRigidBody(), nullptr);
  // The type in the user data is how the ball's body can be told from other bodies in the world.
  EXPECT_EQ(game_->mBall->GetRigidBody()->GetUserData()->mType, PhysicsUserData::TYPE_FOOTIE_BALL);
  EXPECT_EQ(game_->mCameraType, CAMERA_FOOTIE);
  EXPECT_NE(game_->mCamera, nullptr);
  for (int t = 0; t < 2; ++t)
    for (int i = 0; i < 2; ++i) {
      const FootieCharacter* p = game_->mPlayers[t][i];
      ASSERT_TRUE(p->IsInitialized());
      ASSERT_NE(p->GetAIEntity(), nullptr);
    }
  // The medium computer team has mega shot 1 only, by its table.
  EXPECT_TRUE(game_->mPlayers[1][0]->HasMegaShot1());
  EXPECT_FALSE(game_->mPlayers[1][0]->HasMegaShot2());
  // Team 0 serves first, from the field's level-0 place in the south yard.
  EXPECT_EQ(game_->mPossession, 0);
  ASSERT_NE(game_->mNextHitter, nullptr);
  EXPECT_EQ(game_->mNextHitter->GetState(), FootieCharacter::STATE_SERVE_READY);
  EXPECT_LT(hmDistance(game_->mNextHitter->GetPos(), hmVector3(53.205f, 0.0776f, -61.321f)), 5.7f);
}

}  // namespace

// A brain handed to its kid's control is the control's: when the control is
// emptied before the game ends (as the world's fade does to player one's
// kid), the tear-down leaves the destroyed brain alone, and the pool gets
// back every other brain.
TEST_F(MGFootieMatchTest, TheTearDownLeavesABrainItsKidsControlAlreadyDestroyed) {
  ComputerTeams();
  game_->Initialize(nullptr);
  ZizizurEvor* ai = ZizizurEvor::Get();
  ASSERT_NE(ai, nullptr);
  Character* kid = game_->mPlayers[0][0]->GetCharacter();
  ASSERT_NE(kid, nullptr);
  auto* control = static_cast<AICharacterControl*>(kid->mAIControl);
  ASSERT_NE(control, nullptr);
  // The game's player and the kid's control must share one brain, or emptying the control below
  // would prove nothing about the tear-down.
  ASSERT_EQ(control->GetAIEntity(), game_->mPlayers[0][0]->GetAIEntity());
  const int before = ai->GetNumEntities();
  // Setting a null brain destroys the one the control held, which is why the count drops by one at
  // once.
  control->SetAIEntity(nullptr);
  EXPECT_EQ(ai->GetNumEntities(), before - 1);
  DeleteGame();
  // One brain went with the control and three go with the game. For example, a count of 4 at the
  // start goes to 3 and then to 0.
  EXPECT_EQ(ai->GetNumEntities(), before - 4) << "the three other brains go back too";
}
