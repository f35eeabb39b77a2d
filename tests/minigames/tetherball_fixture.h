// A tetherball game on the walkable world of a test: the test disc's
// "mg_tetherball" values, a pole pair of placeables, the player's kid and the
// computer's kid on bodies that go straight to where they are sent, the AI
// system, the camera manager and controller 0 fed by a script through the
// game's own action map. Frames run on the virtual clock.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core/db.h"
#include "engine/cameras/cameramanager.h"
#include "foundation/math/trig.h"
#include "input/gestures/zembaoutput.h"
#include "minigames/court/mgtetherball.h"
#include "minigames/court/tetherball.h"
#include "minigames/court/tetherballai.h"
#include "tests/core/attrib_fixture.h"
#include "tests/world/ai_fixture.h"
#include "tests/world/kinematicbody.h"
#include "tests/world/scripted_remotes.h"
#include "world/BriskoWorld.h"
#include "world/WorldManager.h"
#include "world/ai/zizizurevor.h"
#include "world/aicharactercontrol.h"
#include "world/areamanager.h"
#include "world/character.h"
#include "world/charactermanager.h"
#include "world/placeables.h"

namespace tbtest {

using aitest::DiscSource;

constexpr const char* kWorld = R"(
class bestiary
collection bestiary kid
string asset_name = "kid"
float personal_space = 0.3
float speed_walk = 2
float speed_run = 4
collection bestiary kid_player : kid
collection bestiary kid_rival : kid
collection bestiary kid_boss : kid
class placeables
collection placeables base
bool default_visible = true
collection placeables tetherball_pole_school : base
string id = "tetherball_pole_school"
string asset_name = "tetherball_pole"
hmVector3 position = (4 0 -4)
bool default_visible = false
collection placeables tetherball_pole_school_w_ball : base
string id = "tetherball_pole_school_w_ball"
string asset_name = "tetherball_pole_w_ball"
hmVector3 position = (4 0 -4)
)";

struct GameSetup {
  int level = 0;
  Enums::MiniGameDifficultyLevel difficulty = Enums::DIFFICULTY_EASY;
  int dare = -1;
  int opponentControl = Teams::CONTROL_AI;
  int numPlayers = 1;
};

class TetherballGameTest : public attribtest::AttribTest {
 protected:
  void SetUp() override {
    AttribTest::SetUp();
    attribtest::BringUpGamePools();
    ASSERT_TRUE(Load(Write(std::string(kWorld) + DiscSource("db/mg_tetherball.txt"))));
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
    gTetherballAIOverride[0] = gTetherballAIOverride[1] = false;
  }
  void TearDown() override {
    EndGame();
    gTetherballAIOverride[0] = gTetherballAIOverride[1] = false;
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

  // Builds the game as the world manager does and runs its set-up.
  MGTetherball* StartGame(const GameSetup& s = GameSetup()) {
    EndGame();
    game_ = new MGTetherball(nullptr);
    world_.mActiveMinigame = game_;
    Teams teams;
    teams.mNumPlayers = s.numPlayers;
    teams.Member(0, 0).mKey = bkIDatabase::GetKey("kid_player");
    teams.Member(0, 0).mControl = Teams::CONTROL_PLAYER;
    teams.Member(1, 0).mKey = bkIDatabase::GetKey("kid_rival");
    teams.Member(1, 0).mControl = s.opponentControl;
    game_->SetLevel(s.level);
    game_->SetDifficulty(s.difficulty);
    game_->SetDareType(static_cast<Enums::MiniGameDareType>(s.dare));
    game_->SetUpTeams(teams);
    game_->Initialize(&walkable_);
    // The game's action map, as the disc's control type 11 gives it.
    std::string map = DiscSource("boot/controlsmgtetherball.csv");
    Controller::Get(0)->LoadActionMap(map.data(), static_cast<int>(map.size()), "controlsmgtetherball.csv");
    // The spawned kids walk on bodies of their own.
    for (Character* c : game_->mCharacters)
      if (c != nullptr && c->mPhysics == nullptr) c->mPhysics = new kinematic::KinematicBody(c, c->GetPosition());
    return game_;
  }
  void EndGame() {
    if (game_ == nullptr) return;
    game_->UnInitialize();
    world_.mActiveMinigame = nullptr;
    delete game_;
    game_ = nullptr;
  }

  // One frame: the controllers, the AI, the kids, the game.
  int Frame(int ms) {
    OSHostAdvanceRetrace();
    Controller::Update(ms);
    ZizizurEvor::Get()->Update(ms);
    characters_.Update(ms);
    return game_->Update(ms);
  }
  int Run(int ms, int step = 1) {
    int result = 1;
    for (int t = 0; t < ms && result == 1; t += step) result = Frame(step);
    return result;
  }
  // Runs until the game is in the state (or the limit passes); the time it took.
  int RunUntilState(int state, int limitMs, int step = 1) {
    for (int t = 0; t <= limitMs; t += step) {
      if (game_->mGameState == state) return t;
      Frame(step);
    }
    return -1;
  }
  // From the pre-game screen's play to the serve.
  void PlayToServe() {
    game_->OnPlay();
    game_->OnHudLoadComplete();
    ASSERT_GE(RunUntilState(MGTetherball::TB_STATE_SERVE, 4000), 0);
  }
  // A gesture of the channel, as the recogniser hands it over.
  void Gesture(void (*callback)(const Vorn::Zemba::ZembaOutput*, void*), int channel = 0) {
    Vorn::Zemba::ZembaOutput out;
    out.channel = channel;
    callback(&out, game_);
  }

  worldtest::ScriptedRemotes input_;
  AreaManager area_;
  CharacterManager characters_;
  BriskoWorld walkable_;
  WorldMan world_;
  Character* kid_ = nullptr;
  MGTetherball* game_ = nullptr;
};

}  // namespace tbtest
