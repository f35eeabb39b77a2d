// A walkable world for its state-machine tests: the database from text, the
// AI system, cameras, controllers and a profile, and the world's own
// managers lent to it (set-up of the scene needs the disc). The gates are
// bound as the scene set-up binds them, in database order.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core/GameState.h"
#include "core/attribclass.h"
#include "core/db.h"
#include "core/profile.h"
#include "engine/cameras/cameramanager.h"
#include "foundation/math/trig.h"
#include "input/controller.h"
#include "tests/core/attrib_fixture.h"
#include "tests/world/recording_world_hud.h"
#include "ui/frontend/FEManager.h"
#include "world/BriskoWorld.h"
#include "world/WorldManager.h"
#include "world/ai/poimanager.h"
#include "world/ai/zizizurevor.h"
#include "world/character.h"
#include "world/charactermanager.h"
#include "minigames/court/dribblingmanager.h"
#include "minigames/court/highfivemanager.h"
#include "minigames/court/microbughuntmanager.h"
#include "world/spawnmanager.h"

namespace worldtest {

// Two areas joined both ways, a passage from the fountain (the entry's
// transition gate) with a gate record, the gauntlet's passage into area 7,
// points of interest in areas 3 and 7, and the three sequences.
constexpr const char* kDatabase = R"(
class character_info
collection character_info player
hmVector3[] start_location = (1 0 2)
hmVector3[] start_direction = (1 0 0)
class character_select
collection character_select character
string[] characterlist = "kid_player"
class nis
collection nis school_entrance
hmVector3 cam_start_pos = (0 10 0)
hmVector3 cam_end_pos = (10 10 0)
hmVector3 cam_start_target = (0 0 -10)
hmVector3 cam_end_target = (10 0 -10)
hmVector3 player_start_pos = (3 0 4)
hmVector3 player_end_pos = (5 0 6)
int32 cam_pan_milliseconds = 1000
int32 player_start_dir = 90
collection nis fountain_entrance_postapoc
hmVector3 player_start_pos = (7 0 8)
int32 player_start_dir = 180
collection nis fountain_endgame
hmVector3 player_start_pos = (20 0 21)
int32 player_start_dir = 90
hmVector3 cam_start_pos = (0 10 0)
hmVector3 cam_end_pos = (10 10 0)
hmVector3 cam_start_target = (0 0 -10)
hmVector3 cam_end_target = (10 0 -10)
int32 cam_pan_milliseconds = 500
int32 cam_pause_start = 100
int32 cam_pause_end = 200
hmVector3 sticker_kid_end_pos = (22 0 23)
class area_transition
collection area_transition base
collection area_transition school_to_stadium : base
int32 area_start = 0
int32 area_end = 1
Attrib::RefSpec gate = gates/stadium_gate
hmVector3 trigger_position = (10 0 -4)
float trigger_radius = 2.5
hmVector3 warpto_position = (12 0 -30)
int32 warpto_direction = 90
hmVector3 stickerkid_enter_position = (1 0 2)
hmVector3 stickerkid_conversation_position = (3 0 4)
hmVector3 stickerkid_exit_position = (5 0 6)
collection area_transition stadium_to_school : base
int32 area_start = 1
int32 area_end = 0
hmVector3 trigger_position = (50 0 50)
float trigger_radius = 1.0
collection area_transition fountain_to_school : base
int32 area_start = 3
int32 area_end = 0
Attrib::RefSpec gate = gates/school_arch
collection area_transition into_postapoc : base
int32 area_start = 4
int32 area_end = 7
Attrib::RefSpec gate = gates/postapoc_arch
collection area_transition second_gate : base
int32 area_start = 2
int32 area_end = 3
Attrib::RefSpec gate = gates/park_gate
class gates
collection gates base
collection gates stadium_gate : base
bool unlockable = true
int32 stickers_required = 0
collection gates park_gate : base
bool unlockable = true
int32 stickers_required = 0
collection gates school_arch : base
bool unlockable = false
collection gates postapoc_arch : base
bool unlockable = false
class points_of_interest
collection points_of_interest fountain_seat
bool active = true
int32 area = 3
hmVector4 position = (12 0 13 0)
collection points_of_interest postapoc_seat : fountain_seat
int32 area = 7
)";

// SetUp wires the fixture's own managers into walkable_, makes it the current world behind gWorld,
// and binds its gates from the loaded text. Tests then call EnterAndWalk to reach free walking and
// step time with Frame or RunUntil. The singletons and globals set here outlive a single test
// object, so TearDown has to undo them before the next test starts.
class WorldTest : public attribtest::AttribTest {
 protected:
  void SetUp() override {
    AttribTest::SetUp();
    attribtest::BringUpGamePools();
    ASSERT_TRUE(Load(Write(Database())));
    // A fixed seed makes the random draws start from the same point in every test, so frame counts
    // and choices repeat between runs.
    Vorn::Math::SeedRandom(1234);
    ASSERT_NE(ZizizurEvor::Create(), nullptr);
    ASSERT_NE(CameraManager::Create(), nullptr);
    FEManager::Init();
    Controller::Create(CONTROL_TYPE_WORLD);
    ASSERT_TRUE(CharacterProfile::Create());
    GameState::InstallHooks();
    CharacterProfile::mInstance->StartNewProfile(0, false);
    hud_.Install();
    // These flags are globals, not members, so a value left by an earlier test would carry into
    // this one.
    gPlayerAtAreaTarget = gStickerKidAtConversationPos = gStickerKidAtFinalPos = false;
    characters_.InitializeBE();
    walkable_.mCharacterManager = &characters_;
    walkable_.mSpawnManager = &spawns_;
    walkable_.mMicroBugHuntManager = &bugHunt_;
    walkable_.mHighFiveManager = &highFive_;
    walkable_.mDribblingManager = &dribbling_;
    world_.mBriskoWorld = &walkable_;
    world_.mCurrentWorld = &walkable_;
    gWorld = &world_;
    // This has to come after Load, because the gate keys are read from the area_transition class
    // of the loaded text.
    BindGates();
  }
  void TearDown() override {
    // The characters are taken down while the managers are still attached; the pointers are
    // cleared only afterwards.
    walkable_.UnInitializeCharacters();
    // The managers are members of the fixture, not heap objects, so the world gives up its
    // pointers before it is destroyed, and nothing can delete through them.
    walkable_.mCharacterManager = nullptr;
    walkable_.mSpawnManager = nullptr;
    walkable_.mMicroBugHuntManager = nullptr;
    walkable_.mHighFiveManager = nullptr;
    walkable_.mDribblingManager = nullptr;
    characters_.UnInitialize();
    gWorld = nullptr;
    GameState::UninstallHooks();
    CharacterProfile::Destroy();
    Controller::Destroy();
    hud_.Uninstall();
    FEManager::Shutdown();
    CameraManager::Destroy();
    ZizizurEvor::Destroy();
    AttribTest::TearDown();
  }
  // Virtual, so a derived fixture can supply other text; SetUp runs after construction, so its
  // call reaches the override.
  virtual std::string Database() const { return kDatabase; }

  void BindGates() {
    Attrib::Class* cls = bkIDatabase::GetClass("area_transition");
    // A failed assert returns from BindGates only, but the fatal failure is recorded during SetUp,
    // so googletest skips the test body.
    ASSERT_NE(cls, nullptr);
    int i = 0;
    // Key 0 ends the walk, and the bound on i stops it once the gates are full. The index advances
    // only for a bound transition, so skipping base leaves no gap: with kDatabase in text order,
    // school_to_stadium gets gate 0 and stadium_to_school gate 1, although the latter names no
    // gate record.
    for (bkIDatabase::Key k = cls->GetFirstCollection(); k != 0 && i < BriskoWorld::kNumGates;
         k = cls->GetNextCollection(k))
      if (k != Key("base")) walkable_.mGates[i++].SetKey(k);
  }
  static uint64_t Key(const char* name) { return bkIDatabase::GetKey(name); }
  // Finds a gate by its transition's name, not by its gate record: "school_to_stadium" matches,
  // "stadium_gate" does not. The result is -1 when nothing matches, so check it before indexing
  // mGates.
  int GateIndex(const char* transition) const {
    for (int i = 0; i < BriskoWorld::kNumGates; ++i)
      if (walkable_.mGates[i].GetTransitionKey() == Key(transition)) return i;
    return -1;
  }
  Character* Kid() const { return characters_.GetPlayerCharacter(0); }
  int PadDepth() const { return Controller::Get(0)->GetStateDepth(); }
  CharacterProfile* Profile() const { return CharacterProfile::mInstance; }
  PoI* Point(const char* name) const { return ZizizurEvor::Get()->GetPoIManager()->GetPoIFromKey(Key(name)); }

  // One game frame of the world, its AI and its camera.
  void Frame(int ms) {
    // The AI updates first and the camera last, so the world sees this frame's AI results and the
    // camera sees where the world ended up. All three get the same time step.
    ZizizurEvor::Get()->Update(ms);
    walkable_.Update(ms);
    CameraManager::Get()->Update(ms);
  }
  // Frames until the state is reached; the number of frames, -1 past the limit.
  int RunUntil(int state, int ms = 100, int limit = 200) {
    // The state is tested after each frame, so at least one frame runs even if the world is
    // already in that state, and success is never 0. A state entered and left within one update
    // goes unnoticed. The defaults allow 200 frames of 100 ms, or 20 seconds of game time.
    for (int f = 1; f <= limit; ++f) {
      Frame(ms);
      if (walkable_.mWorldState == state) return f;
    }
    return -1;
  }
  // The world entered and walking in the school, the entry sequences done.
  void EnterAndWalk() {
    // Area 0 is the school, the area_start of school_to_stadium. It is marked before the
    // characters are set up, so the entry runs with the school already visited.
    Profile()->SetAreaVisited(0, true);
    walkable_.InitializeCharacters();
    ASSERT_NE(Kid(), nullptr);
    ASSERT_GT(RunUntil(BriskoWorld::STATE_WALKING), 0);
    // Ten frames of 100 ms give one more second after walking is first reached; the state is
    // checked again below because those frames could have changed it.
    for (int i = 0; i < 10; ++i) Frame(100);  // the last fade clears
    ASSERT_EQ(walkable_.mWorldState, BriskoWorld::STATE_WALKING);
    ASSERT_EQ(PadDepth(), 1) << "the player is free";
  }

  // Members are destroyed in reverse order, so walkable_ goes before the managers declared above
  // it, and world_, which points to walkable_, goes before both.
  CharacterManager characters_;
  SpawnManager spawns_;
  MicroBugHuntManager bugHunt_;
  HighFiveManager highFive_;
  DribblingManager dribbling_;
  BriskoWorld walkable_;
  WorldMan world_;
  worldtest::RecordingWorldHud hud_;
};

}  // namespace worldtest
