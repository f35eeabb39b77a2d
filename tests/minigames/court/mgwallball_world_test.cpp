// A wallball match in a walkable world on the test disc's values: the player's
// kid and the computer's kid on bodies that go straight to where they are
// sent, the AI system and the camera manager; the player's serve and swings
// come as the recogniser's gestures, the swing at the middle of its window.
#include <gtest/gtest.h>

#include <string>

#include "core/db.h"
#include "engine/cameras/cameramanager.h"
#include "foundation/math/trig.h"
#include "minigames/court/mgwallball.h"
#include "minigames/court/wallball.h"
#include "minigames/court/wallballcharacter.h"
#include "tests/core/attrib_fixture.h"
#include "tests/world/ai_fixture.h"
#include "tests/world/kinematicbody.h"
#include "tests/world/scripted_remotes.h"
#include "world/BriskoWorld.h"
#include "world/WorldManager.h"
#include "world/ai/zizizurevor.h"
#include "world/areamanager.h"
#include "world/character.h"
#include "world/charactermanager.h"

namespace {

constexpr const char* kWorld = R"(
class bestiary
collection bestiary kid
string asset_name = "kid"
float personal_space = 0.3
float speed_walk = 2
float speed_run = 4
collection bestiary kid_player : kid
collection bestiary kid_red : kid
class minigames
collection minigames base
)";

class WallballWorldTest : public attribtest::AttribTest {
 protected:
  void SetUp() override {
    AttribTest::SetUp();
    attribtest::BringUpGamePools();
    ASSERT_TRUE(Load(Write(std::string(kWorld) + aitest::DiscSource("db/mg_wallball.txt"))));
    Vorn::Math::SeedRandom(1234);
    input_.Start("", "world.csv");
    ASSERT_NE(ZizizurEvor::Create(), nullptr);
    ASSERT_NE(CameraManager::Create(), nullptr);
    walkable_.mAreaManager = &area_;
    walkable_.mCharacterManager = &characters_;
    world_.mBriskoWorld = &walkable_;
    world_.mCurrentWorld = &walkable_;
    gWorld = &world_;
    area_.GetPlaceableManager().Initialize();
    characters_.InitializeBE();
    const hmVector3 at(0.0f, 0.0f, -8.0f);
    kid_ = characters_.SpawnCharacter(bkIDatabase::GetKey("kid_player"), &at, nullptr, 0, true, 0, -1);
    ASSERT_NE(kid_, nullptr);
    kid_->mPhysics = new kinematic::KinematicBody(kid_, at);
  }
  void TearDown() override {
    EndGame();
    characters_.UnInitialize();
    area_.GetPlaceableManager().UnInitialize();
    CameraManager::Destroy();
    ZizizurEvor::Destroy();
    input_.Stop();
    world_.mCurrentWorld = nullptr;
    world_.mBriskoWorld = nullptr;
    gWorld = nullptr;
    AttribTest::TearDown();
  }

  MGWallball* StartGame(int dare = Enums::DARE_NONE) {
    game_ = new MGWallball(nullptr);
    world_.mActiveMinigame = game_;
    Teams teams;
    teams.mNumPlayers = 1;
    teams.Member(0, 0).mKey = bkIDatabase::GetKey("kid_player");
    teams.Member(0, 0).mControl = Teams::CONTROL_PLAYER;
    teams.Member(1, 0).mKey = bkIDatabase::GetKey("kid_red");
    teams.Member(1, 0).mControl = Teams::CONTROL_AI;
    game_->SetLevel(0);
    game_->SetDifficulty(Enums::DIFFICULTY_EASY);
    game_->SetDareType(static_cast<Enums::MiniGameDareType>(dare));
    game_->SetUpTeams(teams);
    game_->Initialize(&walkable_);
    for (int i = 0; i < game_->mNumCharacters; ++i) {
      Character* c = game_->GetWallballCharacter(i)->GetCharacter();
      if (c != nullptr && c->mPhysics == nullptr) c->mPhysics = new kinematic::KinematicBody(c, c->GetPosition());
    }
    return game_;
  }
  void EndGame() {
    if (game_ == nullptr) return;
    game_->UnInitialize();
    world_.mActiveMinigame = nullptr;
    delete game_;
    game_ = nullptr;
  }

  // One frame: the player's gestures, the controllers, the AI, the kids, the game.
  int Frame(int ms) {
    WallballCharacter* me = game_->GetWallballCharacter(0);
    if (game_->mGameState == Minigame::MGSTATE_GAME) {
      if (me->IsPlayerWaitingToServe() && game_->mStateMs > 300) {
        game_->ProcessHitForehandGesture(0);
        ++serves_;
      }
      int early = 0, late = 0;
      const Wallball* ball = game_->GetWallball(0);
      if (swing_ && me->IsActivePlayer() && ball->HasHitWallSinceLaunch() && me->CalcHitTimingWindow(early, late, false) &&
          late > 0 && early + late <= 0 && !WallballCharacter::IsSwingState(me->GetState())) {
        game_->ProcessHitForehandGesture(0);
        ++swings_;
      }
    }
    OSHostAdvanceRetrace();
    Controller::Update(ms);
    ZizizurEvor::Get()->Update(ms);
    characters_.Update(ms);
    return game_->Update(ms);
  }
  int RunUntilState(int state, int limitMs) {
    for (int t = 0; t <= limitMs; t += 10) {
      if (game_->mGameState == state) return t;
      if (Frame(10) != 1) return -1;
    }
    return -1;
  }

  worldtest::ScriptedRemotes input_;
  AreaManager area_;
  CharacterManager characters_;
  BriskoWorld walkable_;
  WorldMan world_;
  Character* kid_ = nullptr;
  MGWallball* game_ = nullptr;
  int serves_ = 0;
  int swings_ = 0;
  bool swing_ = true;
};

// Easy on the disc: three points, the first to two wins, and the computer
// returns nothing. The player's serve wins the first point; the computer
// serves the second, the player returns it and the computer lets it pass:
// 2 to 0, scoring 2 x 10.
TEST_F(WallballWorldTest, ThePlayerWinsAMatchTwoToNilAgainstTheEasyComputer) {
  MGWallball* g = StartGame();
  ASSERT_EQ(g->mGameState, Minigame::MGSTATE_PREGAME);
  ASSERT_EQ(g->mNumCharacters, 2);
  EXPECT_EQ(g->GetWallballCharacter(0)->GetCharacter(), kid_) << "the world's own kid plays";
  EXPECT_EQ(g->mNumRounds, 3);
  EXPECT_EQ(CameraManager::Get()->GetCameraType(0), CAMERA_WALLBALL);
  g->OnPlay();
  // The HUD's messages reach the game through the world, as the front end sends them.
  Minigame* running = world_.GetWallballMinigame();
  ASSERT_EQ(running, g);
  running->OnGameStartAnimComplete();
  EXPECT_TRUE(g->mStartAnimComplete);
  running->OnHudLoadComplete();
  EXPECT_TRUE(g->mHudLoaded);
  ASSERT_GE(RunUntilState(Minigame::MGSTATE_GAME, 10000), 0);
  ASSERT_GE(RunUntilState(Minigame::MGSTATE_OUTRO, 20000), 0);
  EXPECT_EQ(g->mPoints[0], 1u);
  EXPECT_EQ(g->mPoints[1], 0u);
  EXPECT_EQ(serves_, 1);
  EXPECT_EQ(swings_, 0);
  ASSERT_GE(RunUntilState(Minigame::MGSTATE_GAME, 20000), 0);
  EXPECT_EQ(g->mRound, 1);
  ASSERT_GE(RunUntilState(Minigame::MGSTATE_OUTRO, 20000), 0);
  EXPECT_EQ(g->mPoints[0], 2u);
  EXPECT_EQ(g->mPoints[1], 0u);
  EXPECT_EQ(serves_, 1) << "the computer served the second point";
  EXPECT_EQ(swings_, 1);
  ASSERT_GE(RunUntilState(Minigame::MGSTATE_POSTGAME, 20000), 0);
  EXPECT_EQ(g->mResult, 1);
  EXPECT_EQ(g->CalcScore(0), 20u);
  g->OnDone();
  int result = 1;
  for (int t = 0; t < 5000 && result == 1; t += 10) {
    walkable_.GetMinigameFade().Update(10);  // the world runs the fade
    result = Frame(10);
  }
  EXPECT_EQ(result, WorldMan::kEnded);
  EndGame();
  EXPECT_EQ(characters_.GetNumCharacters(), 1) << "the spawned opponent is gone, the player's kid stays";
}

// The solo dare 32 wants 10 hits in a row; the player serves and lets the
// first ball pass: lost, with nothing scored.
TEST_F(WallballWorldTest, TheSoloDareIsLostByLettingTheFirstBallPass) {
  swing_ = false;
  MGWallball* g = StartGame(32);
  ASSERT_EQ(g->mNumCharacters, 1);
  EXPECT_EQ(g->mSoloTarget, 10);
  EXPECT_EQ(characters_.GetNumCharacters(), 1) << "no opponent is spawned";
  g->OnPlay();
  g->OnHudLoadComplete();
  ASSERT_GE(RunUntilState(Minigame::MGSTATE_GAME, 10000), 0);
  ASSERT_GE(RunUntilState(Minigame::MGSTATE_POSTGAME, 30000), 0);
  EXPECT_EQ(serves_, 1);
  EXPECT_EQ(g->mRallyCount, 0);
  EXPECT_EQ(g->mResult, 2);
  EXPECT_EQ(g->CalcScore(0), 0u);
}

}  // namespace
