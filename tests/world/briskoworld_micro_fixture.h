// The walkable world's marble, micro-game, display and input hooks over a
// small database: the player's kid spawned at the origin, the three micro
// games' managers, a profile, the help pop-ups and scripted remotes on
// controller 0 (A offers, the direction pad and the Nunchuk's stick move).
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core/GameState.h"
#include "core/db.h"
#include "core/profile.h"
#include "engine/cameras/cameramanager.h"
#include "input/controller.h"
#include "tests/core/attrib_fixture.h"
#include "tests/world/recording_world_hud.h"
#include "tests/world/scripted_remotes.h"
#include "ui/frontend/FEManager.h"
#include "world/BriskoWorld.h"
#include "world/WorldManager.h"
#include "world/accessibilitymanager.h"
#include "world/areamanager.h"
#include "world/character.h"
#include "world/charactermanager.h"
#include "minigames/court/dribblingmanager.h"
#include "minigames/court/highfivemanager.h"
#include "minigames/court/microbughuntmanager.h"

extern bool gEnableNunchuck;

namespace microtest {

// Marbles of the school (three, worth 4 each, one under the origin) and the
// stadium (none: no collection); the free-throw courts at difficulty 0 to 2.
inline std::string Database(int schoolDifficulty = 0) {
  return std::string(R"(
class marbles
collection marbles base
collection marbles school_marbles : base
hmVector3[] positions = (0 -0.7 0) (1 -0.7 0) (20 0 -3)
int32 value = 4
class minigames
collection minigames base
int32 minigame_id = 8
collection minigames mg_freethrow_school : base
int32 minigame_difficulty = )") +
         std::to_string(schoolDifficulty) + R"(
collection minigames mg_freethrow_park : base
int32 minigame_difficulty = 1
collection minigames mg_freethrow_stadium : base
int32 minigame_difficulty = 2
class character_select
collection character_select character
string[] characterlist = "kid_player"
)";
}

class MicroWorld : public attribtest::AttribTest {
 protected:
  void SetUp() override {
    AttribTest::SetUp();
    attribtest::BringUpGamePools();
    ASSERT_TRUE(Load(Write(Database())));
    input_.Start(
        "EVENT_CONVERSATION_START,STATE_COMBAT,,BUTTON_DOWN,,,A\n"
        "EVENT_PLAYER_MOVE,STATE_COMBAT,,BUTTON_PRESSED,,,ANALOG\n"
        "EVENT_PLAYER_FACEDIRECTION,STATE_COMBAT,,BUTTON_PRESSED,Z,,ANALOG\n"
        "EVENT_PLAYER_MOVE_FORWARD,STATE_COMBAT,,BUTTON_PRESSED,,,UP\n"
        "EVENT_PLAYER_MOVE_BACKWARD,STATE_COMBAT,,BUTTON_PRESSED,,,DOWN\n"
        "EVENT_PLAYER_MOVE_LEFT,STATE_COMBAT,,BUTTON_PRESSED,,,LEFT\n"
        "EVENT_PLAYER_MOVE_RIGHT,STATE_COMBAT,,BUTTON_PRESSED,,,RIGHT\n"
        "EVENT_PLAYER_JUMP,STATE_COMBAT,,BUTTON_DOWN,,,B\n",
        "micro.csv");
    walkable_.mAreaManager = &area_;
    walkable_.mCharacterManager = &characters_;
    walkable_.mMicroBugHuntManager = &bugHunt_;
    walkable_.mHighFiveManager = &highFive_;
    walkable_.mDribblingManager = &dribbling_;
    world_.mBriskoWorld = &walkable_;
    world_.mCurrentWorld = &walkable_;
    gWorld = &world_;
    FEManager::Init();
    ASSERT_NE(CameraManager::Create(), nullptr);
    AccessibilityManager::Create();
    ASSERT_TRUE(CharacterProfile::Create());
    GameState::InstallHooks();
    hud_.Install();
    const hmVector3 at(0, 0, 0);
    kid_ = characters_.SpawnCharacter(bkIDatabase::GetKey("kid_player"), &at, nullptr, 0, true, 0, -1);
    ASSERT_NE(kid_, nullptr);
    ASSERT_EQ(characters_.GetPlayerCharacter(0), kid_);
  }
  void TearDown() override {
    walkable_.mMicroBugHuntManager = nullptr;
    walkable_.mHighFiveManager = nullptr;
    walkable_.mDribblingManager = nullptr;
    walkable_.mAreaManager = nullptr;
    walkable_.mCharacterManager = nullptr;
    GameState::UninstallHooks();
    CharacterProfile::Destroy();
    AccessibilityManager::Destroy();
    CameraManager::Destroy();
    hud_.Uninstall();
    FEManager::Shutdown();
    input_.Stop();
    gEnableNunchuck = false;
    gWorld = nullptr;
    AttribTest::TearDown();
  }
  // Another database in place of the fixture's.
  void Reload(const std::string& text) {
    Attrib::ShutdownVaults();
    ASSERT_TRUE(Load(Write(text)));
  }
  void PlaceKid(float x, float y, float z) { kid_->mState.mPosition = hmVector3(x, y, z); }
  ProfileData& Saved() { return *CharacterProfile::mInstance->GetProfile(); }
  void SeenFirstMarble() { Saved().mViewedPopup[Enums::ACCESSIBILITY_FIRST_MARBLE] = 1; }
  // Presses A for one frame (the event fires on the press).
  void PressA() {
    NoPress();
    input_.Play("0 0 dev=core btn=A\n");
    input_.Frame();
    ASSERT_NE(Controller::Get(0)->GetEventState(EVENT_CONVERSATION_START).mFired, 0);
  }
  void NoPress() {
    input_.Play("0 0 dev=core btn=-\n");
    input_.Frame();
  }

  // Scripted remotes: A offers, the direction pad and the Nunchuk's stick move.
  worldtest::ScriptedRemotes input_;

  AreaManager area_;
  CharacterManager characters_;
  MicroBugHuntManager bugHunt_;
  HighFiveManager highFive_;
  DribblingManager dribbling_;
  BriskoWorld walkable_;
  WorldMan world_;
  worldtest::RecordingWorldHud hud_;
  Character* kid_ = nullptr;
};

}  // namespace microtest
