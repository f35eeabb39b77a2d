// The world manager with a test-only minigame: the start waits for the entry
// fade, the game is built and set up in the frame the fade completes, and it
// ends in the frame its update returns 2; starts from database records fill
// the teams; the minigame base's placements, pause delay and multiplayer
// results.
#include "world/WorldManager.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "audio/game/Audio.h"
#include "core/GameState.h"
#include "core/db.h"
#include "core/multiplayermode.h"
#include "effects/worldeffectmanager.h"
#include "engine/cameras/camera.h"
#include "engine/cameras/camerainput.h"
#include "engine/cameras/cameramanager.h"
#include "foundation/base/MemMgr.h"
#include "input/controller.h"
#include "tests/core/attrib_fixture.h"
#include "tests/input/fake_requirement_checks.h"
#include "tests/world/recording_world_hud.h"
#include "ui/frontend/FEManager.h"
#include "world/BriskoWorld.h"
#include "world/areamanager.h"
#include "world/character.h"
#include "world/charactermanager.h"
#include "minigames/court/highfivemanager.h"
#include "world/spawnmanager.h"

namespace {

using attribtest::AttribTest;

// Drives a WorldMan frame by frame through the life of a minigame and checks the world around it:
// camera, fade, screens, the kid and the area. WorldManTest assembles a walkable world from its
// own members, and a factory registered for the minigame types gives the manager a TestGame whose
// end the test decides. What happens to that game is counted in a global log, since the manager
// destroys the game before the test can ask it. Later tests call the Minigame base directly, on a
// game of their own, for its placements, pause menu and screens.
struct GameLog {
  int initializes = 0;
  int uninitializes = 0;
  int destroyed = 0;
  int updates = 0;
  bool homeMenuOffAtUnInitialize = false;
  std::string label;
};
// Global because the factory is a plain function and the log must outlive the game; SetUp resets
// it for each test.
GameLog gLog;
// The checks a test installed, if any.
const requirementtest::FakeRequirementChecks* gChecks = nullptr;

// Finishes (update returns 2) once told to.
class TestGame : public Minigame {
 public:
  // A camera type of its own lets the start test see the manager switch camera 0 to the game's
  // choice.
  explicit TestGame(Ren::Scene* scene) : Minigame(scene) { mCameraType = CAMERA_TOPDOWN; }
  ~TestGame() override { ++gLog.destroyed; }
  void Initialize() override {
    ++gLog.initializes;
    Minigame::Initialize();
  }
  void UnInitialize() override {
    ++gLog.uninitializes;
    // The flag has to be sampled here: once the game has ended the home menu is allowed again, and
    // the test could no longer tell that it was off.
    if (gChecks != nullptr) gLog.homeMenuOffAtUnInitialize = gChecks->mHomeMenuDisabled;
    Minigame::UnInitialize();
  }
  int Update(int ms) override {
    ++gLog.updates;
    const int status = Minigame::Update(ms);
    // The base update runs first in either case, and its status passes through until the test sets
    // finish; 2 then tells the manager to end the game.
    return finish ? 2 : status;
  }
  void ResetMiniGame() override {}
  bool finish = false;
};

// The label is the name the manager gives the game's class, such as MGTetherball for TBLL, and is
// kept so that tests can check which game was chosen. The game comes from the default pool, and
// the manager destroys it at the end.
Minigame* MakeTestGame(const char* label, Ren::Scene* scene3d, Ren::Scene*) {
  gLog.label = label;
  return new (label, MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM) TestGame(scene3d);
}

// mg_two is the valid record: id 2 is TBLL, boss index 1 marks the second opponent, and the length
// of ai_teammates, not its values, gives the number of teammates. The records after it each break
// one limit. Keep characterlist as the last entry, because WorldManNoKids replaces everything from
// there to the end of the text.
constexpr const char* kDatabase = R"(
class minigames
collection minigames base
collection minigames mg_two : base
int32 minigame_id = 2
int32 minigame_level = 3
int32 minigame_difficulty = 1
int8 ai_bosscharacterindex = 1
int32[] ai_teammates = 0 0
Attrib::RefSpec[] ai_opponents = bestiary/opp_a bestiary/opp_b
collection minigames mg_bad_id : base
int32 minigame_id = 9
collection minigames mg_negative_id : base
int32 minigame_id = -1
collection minigames mg_four_mates : base
int32[] ai_teammates = 0 0 0 0
collection minigames mg_five_opponents : base
Attrib::RefSpec[] ai_opponents = bestiary/opp_a bestiary/opp_a bestiary/opp_a bestiary/opp_a bestiary/opp_a
class bestiary
collection bestiary opp_a
collection bestiary opp_b
class character_select
collection character_select character
string[] characterlist = "kid_a" "kid_player" "kid_b" "kid_c" "kid_d" "kid_e" "kid_f" "kid_g"
)";

class WorldManTest : public AttribTest {
 protected:
  void SetUp() override {
    AttribTest::SetUp();
    attribtest::BringUpGamePools();
    ASSERT_TRUE(Load(Write(Database())));
    // Type 7 gets a factory as well, so when HURD builds nothing further down, a missing
    // registration is not the cause.
    for (int t : {0, 1, 2, 3, 4, 5, 6, 7, 8})
      WorldMan::RegisterMinigameClass(static_cast<Enums::MinigameType>(t), &MakeTestGame);
    gLog = GameLog{};
    gChecks = nullptr;
    walkable_.mAreaManager = &area_;
    walkable_.mCharacterManager = &characters_;
    walkable_.mSpawnManager = &spawns_;
    walkable_.mWorldEffectManager = &effects_;
    walkable_.mHighFiveManager = &highFive_;
    // Started here so that IsRunning can serve as the probe for the area: false once it has been
    // cleaned, true again once it has been refilled.
    highFive_.StartUp();
    const hmVector3 at(1, 0, 2);
    // The position (1, 0, 2) and the rotation 0.5 are what the tests later expect to be saved at a
    // start and given back at the end.
    kid_ = characters_.SpawnCharacter(bkIDatabase::GetKey("kid_player"), &at, nullptr, 0, true, 0, -1);
    ASSERT_NE(kid_, nullptr);
    // Record starts compare this key with the character list to keep the player's own kid out of
    // the teammates.
    kid_->mState.mDatabaseKey = bkIDatabase::GetKey("kid_player");
    kid_->mState.mPosition = at;
    kid_->mState.SetRot(0.5f);
    world_.mBriskoWorld = &walkable_;
    world_.mCurrentWorld = &walkable_;
    gWorld = &world_;
    FEManager::Init();
    GameState::InstallHooks();
    hud_.Install();
    ASSERT_NE(CameraManager::Create(), nullptr);
  }
  void TearDown() override {
    GameState::UninstallHooks();
    walkable_.mHighFiveManager = nullptr;
    CameraManager::Destroy();
    hud_.Uninstall();
    FEManager::Shutdown();
    // Runs after every test, including those that never created a series, so that no series
    // carries over into the next one.
    MultiplayerMode::Destroy();
    gWorld = nullptr;
    AttribTest::TearDown();
  }
  // SetUp calls this on the finished object, so a derived fixture can swap the data without
  // repeating the set-up.
  virtual std::string Database() const { return kDatabase; }
  // Frames of 100 ms until the game is built; how many it took.
  int RunUntilBuilt(int limit = 20) {
    // Twenty frames are 2000 ms, well past the eight a start needs, so -1 means that no game is
    // coming rather than that the fade is still running.
    for (int f = 1; f <= limit; ++f) {
      world_.Update(100);
      if (world_.GetActiveMinigame() != nullptr) return f;
    }
    return -1;
  }
  // The cast holds because the registered factory makes nothing but TestGame. If nothing was built
  // the result is null, which callers must check before use.
  TestGame* Start(const char* code, int level = 3) {
    Teams teams;
    teams.mNumPlayers = 1;
    world_.StartMinigame(MGID(code), level, Enums::DIFFICULTY_MEDIUM, teams, rules_);
    RunUntilBuilt();
    return static_cast<TestGame*>(world_.GetActiveMinigame());
  }

  AreaManager area_;
  CharacterManager characters_;
  SpawnManager spawns_;
  WorldEffectManager effects_;
  HighFiveManager highFive_;
  Character* kid_ = nullptr;
  BriskoWorld walkable_;
  WorldMan world_;
  worldtest::RecordingWorldHud hud_;
  int rules_[5] = {1, 2, 3, 4, 5};
};

TEST(MinigameCodes, PackAndLookUp) {
  // The four letters are packed with the first in the highest byte: D is 0x44, A 0x41, R 0x52 and
  // T 0x54.
  EXPECT_EQ(MGID("DART").mCode, 0x44415254);
  const struct {
    const char* code;
    int type;
  } cases[] = {{"DART", 0}, {"RCCR", 1}, {"TBLL", 2}, {"DBLL", 3}, {"FOOT", 4}, {"PAIR", 5},
               {"WBLL", 6}, {"HURD", 7}, {"FRTH", 8}, {"NONE", 10}, {"dart", 10}};
  // Type 10 is the answer for a code without a match. Matching is case sensitive, so dart falls
  // there too, as does an empty code.
  for (const auto& c : cases) EXPECT_EQ(WorldMan::GetMinigameType(MGID(c.code)), c.type) << c.code;
  EXPECT_EQ(WorldMan::GetMinigameType(MGID()), 10);
}

TEST_F(WorldManTest, InitializeBuildsTheSceneAndTheCharacters) {
  WorldMan world;
  // The tests' usual world already has its managers, so a bare one stands in for it here. The
  // global must point back at world_ before this local goes out of scope.
  gWorld = &world;
  for (int type : {-1, 3}) world.Initialize(type);
  EXPECT_EQ(world.mBriskoWorld, nullptr) << "other types do nothing";
  world.Initialize(0);
  BriskoWorld* walkable = world.mBriskoWorld;
  ASSERT_NE(walkable, nullptr);
  EXPECT_EQ(world.mCurrentWorld, walkable);
  EXPECT_NE(walkable->mAreaManager, nullptr);
  EXPECT_NE(walkable->mCharacterManager, nullptr);
  EXPECT_NE(CameraGetWorld(), nullptr) << "the cameras see the curved world";
  EXPECT_EQ(walkable->mWorldState, BriskoWorld::STATE_WALKING) << "no characters yet";
  world.Initialize(1);
  EXPECT_EQ(walkable->mWorldState, BriskoWorld::STATE_ENTRY_FADE);
  EXPECT_STREQ(FEManager::GetInstance()->GetTopScreen(), "WorldHud");
  // Set back by hand so that the next call has to start the pan again; otherwise the state left by
  // the previous entry would satisfy the check.
  walkable->mWorldState = BriskoWorld::STATE_WALKING;
  world.Initialize(2);
  EXPECT_EQ(world.mBriskoWorld, walkable) << "one walkable world";
  EXPECT_EQ(walkable->mWorldState, BriskoWorld::STATE_ENTRY_FADE) << "every entry starts with the pan";
  const int screens = FEManager::GetInstance()->GetNumScreens();
  // Taken down in steps: type 1 closes the display, type 0 lets the managers and the cameras'
  // world go, and type 2 removes the walkable world itself.
  world.UnInitialize(1);
  EXPECT_EQ(FEManager::GetInstance()->GetNumScreens(), screens - 1) << "the display closed";
  world.UnInitialize(0);
  EXPECT_EQ(walkable->mAreaManager, nullptr);
  EXPECT_EQ(CameraGetWorld(), nullptr);
  world.UnInitialize(2);
  EXPECT_EQ(world.mBriskoWorld, nullptr);
  EXPECT_EQ(world.mCurrentWorld, nullptr);
  gWorld = &world_;
}

TEST_F(WorldManTest, StartWaitsForTheFadeThenBuildsTheGame) {
  Teams teams;
  teams.mNumPlayers = 1;
  teams.Member(1, 0).mControl = Teams::CONTROL_AI;
  world_.StartMinigame(MGID("TBLL"), 3, Enums::DIFFICULTY_MEDIUM, teams, rules_);
  EXPECT_TRUE(world_.mMinigamePending);
  EXPECT_FALSE(kid_->IsLocalControlActive()) << "the kid cannot move during the fade";
  // The fade counts from the update after it was started, then 700 ms: seven
  // more frames of 100 ms. The world goes on meanwhile.
  EXPECT_EQ(RunUntilBuilt(), 8);
  auto* game = static_cast<TestGame*>(world_.GetActiveMinigame());
  ASSERT_NE(game, nullptr);
  EXPECT_EQ(gLog.label, "MGTetherball");
  EXPECT_EQ(gLog.updates, 0) << "built after this frame's world update";
  EXPECT_EQ(gLog.initializes, 1);
  EXPECT_TRUE(game->mActive);
  EXPECT_EQ(CameraManager::Get()->GetCameraType(0), CAMERA_TOPDOWN) << "the game's camera";
  EXPECT_EQ(world_.mCurrentWorld, game);
  EXPECT_TRUE(world_.mMinigameRunning);
  EXPECT_FALSE(world_.mMinigamePending);
  EXPECT_EQ(world_.mCurrentMinigameType, Enums::MINIGAME_TETHERBALL);
  EXPECT_EQ(world_.GetTetherballMinigame(), game);
  EXPECT_EQ(world_.GetWallballMinigame(), nullptr);
  EXPECT_EQ(game->mCode, MGID("TBLL"));
  EXPECT_EQ(game->mLevel, 3);
  EXPECT_EQ(game->mDifficulty, Enums::DIFFICULTY_MEDIUM);
  EXPECT_EQ(game->mDareType, Enums::DARE_NONE);
  // Both sides are compared as addresses, not contents: the game keeps pointing at the caller's
  // array, which therefore has to outlive it.
  EXPECT_EQ(game->mRules, rules_);
  EXPECT_EQ(game->mTeams.mNumPlayers, 1);
  EXPECT_EQ(game->mTeams.Member(1, 0).mControl, Teams::CONTROL_AI);
  EXPECT_EQ(game->mAreaManager, &area_);
  EXPECT_EQ(game->mCharacterManager, &characters_);
  EXPECT_EQ(game->mSpawnManager, &spawns_);
  EXPECT_EQ(game->mWorldEffectManager, nullptr) << "the effects stay the world's";
  EXPECT_EQ(world_.GetPlayerCharacter(0), kid_) << "through the borrowed characters";
  EXPECT_FALSE(highFive_.IsRunning()) << "the area was cleaned";
  EXPECT_EQ(FEManager::GetInstance()->GetNumScreens(), 0) << "and its display closed";
  // The kid's place is saved at the start of the game, so whatever the game does to the kid can be
  // undone when it ends.
  EXPECT_EQ(kid_->mState.GetConversationPosition().x, 1.0f);
  EXPECT_EQ(kid_->mState.GetConversationRotation(), 0.5f);
  // The fade is drawn under the interface while the game runs; the end of the game reverses the
  // two flags.
  EXPECT_TRUE(walkable_.GetMinigameFade().mbDrawBeforeUI);
  EXPECT_FALSE(walkable_.GetMinigameFade().mbDrawAfterUI);
  world_.Update(100);
  EXPECT_EQ(gLog.updates, 1);
}

TEST_F(WorldManTest, GameEndsInTheFrameItsUpdateReturnsTwo) {
  requirementtest::FakeRequirementChecks checks;
  // Points at a local, so the game has to end inside this test, because its UnInitialize reads
  // through the pointer.
  gChecks = &checks;
  TestGame* game = Start("TBLL");
  ASSERT_NE(game, nullptr);
  world_.Update(100);
  // Moved well away from the saved place, so that a return to x 1 and rotation 0.5 can only come
  // from the restore.
  kid_->mState.mPosition = hmVector3(50, 0, 50);
  kid_->mState.SetRot(2.0f);
  game->finish = true;
  // This one update runs the game, sees 2 and destroys it; the game pointer must not be used from
  // here on.
  world_.Update(100);
  EXPECT_EQ(gLog.uninitializes, 1);
  EXPECT_EQ(gLog.destroyed, 1);
  EXPECT_EQ(world_.GetActiveMinigame(), nullptr);
  EXPECT_FALSE(world_.mMinigameRunning);
  EXPECT_EQ(world_.mCurrentWorld, &walkable_);
  EXPECT_TRUE(walkable_.GetMinigameFade().mbPendingStart) << "fading back from colour";
  EXPECT_FALSE(walkable_.GetMinigameFade().mbDrawBeforeUI);
  EXPECT_TRUE(walkable_.GetMinigameFade().mbDrawAfterUI);
  EXPECT_TRUE(highFive_.IsRunning()) << "the area was refilled";
  EXPECT_STREQ(FEManager::GetInstance()->GetTopScreen(), "WorldHud") << "and its display opened";
  EXPECT_EQ(kid_->mState.mPosition.x, 1.0f) << "back where the conversation started";
  EXPECT_TRUE(kid_->mState.mPositionPending);
  EXPECT_EQ(kid_->mState.mFacingAngle.GetValue(), 0.5f);
  EXPECT_TRUE(kid_->IsLocalControlActive());
  EXPECT_EQ(hud_.Recorded().mMinigameHandlerClears, 1);
  EXPECT_TRUE(gLog.homeMenuOffAtUnInitialize) << "no home menu while the game is taken down";
  EXPECT_FALSE(checks.mHomeMenuDisabled) << "and back afterwards";
  EXPECT_EQ(CameraManager::Get()->GetCameraType(0), CAMERA_HINGE);
}

// The game's action map on entry, the world's when it ends: each switch takes
// the controllers' state stacks back to their first entry.
TEST_F(WorldManTest, ControllersSwitchActionMapsWithTheGame) {
  Controller::Create(static_cast<ControlType>(0));
  // Moved off the first entry beforehand, so that the switch to the game's map has something
  // visible to reset.
  Controller::Get(2)->SetCurrentControllerState(STATE_PAUSE);
  TestGame* game = Start("TBLL");
  ASSERT_NE(game, nullptr);
  EXPECT_EQ(Controller::Get(2)->GetCurrentControllerState(), STATE_COMBAT);
  Controller::Get(0)->SetCurrentControllerState(STATE_MINIGAME);
  game->finish = true;
  world_.Update(100);
  EXPECT_EQ(Controller::Get(0)->GetCurrentControllerState(), STATE_COMBAT);
  Controller::Destroy();
}

TEST_F(WorldManTest, FreeThrowCleansAndRefillsTheArea) {
  TestGame* game = Start("FRTH");
  ASSERT_NE(game, nullptr);
  EXPECT_EQ(gLog.label, "MGFreeThrow");
  EXPECT_FALSE(highFive_.IsRunning()) << "cleaned";
  EXPECT_EQ(FEManager::GetInstance()->GetNumScreens(), 0) << "no display closed or opened";
  // Ends the game directly instead of through its update; the area is refilled on this path as
  // well.
  world_.EndMinigame(false);
  EXPECT_TRUE(highFive_.IsRunning()) << "refilled";
  EXPECT_EQ(FEManager::GetInstance()->GetNumScreens(), 0) << "none opened";
}

TEST_F(WorldManTest, MultiplayerSeriesLeavesTheWorldAlone) {
  ASSERT_TRUE(MultiplayerMode::Create());
  Teams teams;
  teams.mNumPlayers = 2;
  const MGID code("WBLL");
  // The series has to exist before the start, since it is what makes the manager leave the area
  // and the kid's saved place alone.
  MultiplayerMode::mInstance->SetupMultiplayerGame(&code, &teams);
  // The game state is global and ending a series game changes it, so it is kept here and put back
  // at the end of the test.
  const GameState::State before = GameState::CurrentState();
  TestGame* game = Start("WBLL");
  ASSERT_NE(game, nullptr);
  EXPECT_TRUE(highFive_.IsRunning()) << "not cleaned";
  EXPECT_EQ(kid_->mState.GetConversationRotation(), 0.0f) << "nothing saved";
  world_.EndMinigame(false);
  EXPECT_EQ(GameState::CurrentState(), GameState::STATE_MP2FE);
  EXPECT_EQ(CameraManager::Get()->GetCameraType(0), CAMERA_FIXED);
  EXPECT_TRUE(highFive_.IsRunning()) << "not refilled";
  EXPECT_FALSE(kid_->mState.mPositionPending);
  GameState::SetNewState(before);
}

TEST_F(WorldManTest, CodesWithoutAGameBuildNothing) {
  // HURD has a type and a registered factory but still builds no game, while ABCD is not a known
  // code. Start runs through its whole frame limit, so the fade has finished before the checks.
  for (const char* code : {"HURD", "ABCD"}) {
    SCOPED_TRACE(code);
    EXPECT_EQ(Start(code), nullptr);
    EXPECT_FALSE(world_.mMinigamePending);
    EXPECT_FALSE(world_.mMinigameRunning);
    EXPECT_EQ(world_.mCurrentWorld, &walkable_);
    EXPECT_EQ(gLog.initializes, 0);
    // Nothing to play: the screen is uncovered and the kid can move again.
    EXPECT_EQ(walkable_.GetMinigameFade().GetAlpha(), 0.0f);
    EXPECT_TRUE(kid_->IsLocalControlActive());
  }
}

TEST_F(WorldManTest, RecordStartFillsTheTeams) {
  // Everyone on the list except kid_player. The counts below must add up to 2, and since one kid
  // drawn twice would also give 2, the two keys are compared with each other as well.
  const std::set<uint64_t> others = {bkIDatabase::GetKey("kid_a"), bkIDatabase::GetKey("kid_b"),
                                     bkIDatabase::GetKey("kid_c"), bkIDatabase::GetKey("kid_d"),
                                     bkIDatabase::GetKey("kid_e"), bkIDatabase::GetKey("kid_f"),
                                     bkIDatabase::GetKey("kid_g")};
  const uint64_t key = bkIDatabase::GetKey("mg_two");
  std::set<uint64_t> seen;
  // No frame is run in between, so no game gets built and each start simply replaces the pending
  // one. With seven kids to draw from, thirty even draws yielding only one or two different first
  // teammates is practically impossible.
  for (int run = 0; run < 30; ++run) {
    world_.StartMinigame(key, static_cast<Enums::MiniGameDareType>(1));
    ASSERT_TRUE(world_.mMinigamePending);
    const Teams& t = world_.mPendingTeams;
    EXPECT_EQ(t.mNumPlayers, 1);
    EXPECT_EQ(t.Member(0, 0).mKey, kid_->mState.mDatabaseKey);
    EXPECT_EQ(t.Member(0, 0).mControl, Teams::CONTROL_PLAYER);
    const uint64_t a = t.Member(0, 1).mKey, b = t.Member(0, 2).mKey;
    EXPECT_NE(a, b);
    EXPECT_EQ(others.count(a) + others.count(b), 2u) << "two kids of the list, never the player's";
    seen.insert(a);
    EXPECT_EQ(t.Member(0, 1).mControl, Teams::CONTROL_AI);
    EXPECT_EQ(t.Member(0, 3).mControl, Teams::CONTROL_EMPTY);
    EXPECT_EQ(t.Member(1, 0).mKey, bkIDatabase::GetKey("opp_a"));
    EXPECT_EQ(t.Member(1, 1).mKey, bkIDatabase::GetKey("opp_b"));
    EXPECT_FALSE(t.Member(1, 0).mBoss);
    EXPECT_TRUE(t.Member(1, 1).mBoss);
    EXPECT_EQ(t.Member(1, 2).mControl, Teams::CONTROL_EMPTY);
    EXPECT_EQ(world_.mPendingCode, MGID("TBLL"));
    EXPECT_EQ(world_.mPendingLevel, 3);
    EXPECT_EQ(world_.mPendingDifficulty, Enums::DIFFICULTY_MEDIUM);
    EXPECT_EQ(world_.mPendingDare, 1);
  }
  EXPECT_GT(seen.size(), 2u) << "the teammates are drawn at random";
}

TEST_F(WorldManTest, RecordsOutsideTheTablesAreRefused) {
  // Ids run from 0 to 8, so 9 and -1 fall outside. The player takes the first of the team's four
  // places, so four teammates are one too many, as are five opponents. A refused start leaves
  // nothing pending, which lets one loop try them all.
  for (const char* name : {"mg_bad_id", "mg_negative_id", "mg_four_mates", "mg_five_opponents"}) {
    world_.StartMinigame(bkIDatabase::GetKey(name), Enums::DARE_NONE);
    EXPECT_FALSE(world_.mMinigamePending) << name;
  }
  // A missing record reads as zeros: the first code, no teammates.
  world_.StartMinigame(bkIDatabase::GetKey("no_such_game"), Enums::DARE_NONE);
  EXPECT_TRUE(world_.mMinigamePending);
  EXPECT_EQ(world_.mPendingCode, MGID("DART"));
  EXPECT_EQ(world_.mPendingTeams.Member(0, 1).mControl, Teams::CONTROL_EMPTY);
}

// The character list holds only the player's own kid.
class WorldManNoKids : public WorldManTest {
 protected:
  std::string Database() const override {
    std::string text = kDatabase;
    const std::string list = "string[] characterlist = ";
    // Cuts the text from the list to its end, so the replacement is the last line of the database.
    text.replace(text.find(list), std::string::npos, list + "\"kid_player\"\n");
    return text;
  }
};

TEST_F(WorldManNoKids, TeammatesStopWhenNoKidIsLeft) {
  world_.StartMinigame(bkIDatabase::GetKey("mg_two"), Enums::DARE_NONE);
  ASSERT_TRUE(world_.mMinigamePending);
  // mg_two asks for two teammates, but the only kid listed is the player's own. The places stay
  // empty, and the start still goes ahead with its opponents filled in.
  EXPECT_EQ(world_.mPendingTeams.Member(0, 1).mControl, Teams::CONTROL_EMPTY);
  EXPECT_EQ(world_.mPendingTeams.Member(1, 1).mControl, Teams::CONTROL_AI);
}

// --- the minigame base ------------------------------------------------------

TEST(MinigamePlacements, FreeForAllOneOnOneAndTeams) {
  const struct {
    bool higherWins;
    int expected[4];
  } cases[] = {{true, {2, 0, 1, 3}}, {false, {1, 2, 3, 0}}};
  // Players 1 and 2 tie at 30 and keep their index order. With higher winning, the order is 1, 2,
  // 0, 3, which puts player 0 at place 2; with lower winning it is 3, 0, 1, 2, which puts player 0
  // at place 1.
  const int scores[4] = {10, 30, 30, 5};
  for (const auto& c : cases) {
    int places[4] = {-1, -1, -1, -1};
    Minigame::BuildPlacementListFFA(4, scores, places, c.higherWins);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(places[i], c.expected[i]) << c.higherWins << " " << i;
  }
  // Twelve equal scores rank in index order, so player 7 gets place 7, and the entries from 8 on
  // keep the -1 they were given.
  int many[12] = {};
  int ranks[12];
  for (int& r : ranks) r = -1;
  Minigame::BuildPlacementListFFA(12, many, ranks, true);
  EXPECT_EQ(ranks[7], 7);
  EXPECT_EQ(ranks[8], -1) << "at most eight are ranked";

  int places[2] = {-1, -1};
  Minigame::BuildPlacementList1vs1(1, places);
  EXPECT_EQ(places[1], 0);
  EXPECT_EQ(places[0], 1);

  // Team 0 is player 2 alone and team 1 is players 0 and 3, with -1 in the unused places. When
  // team 1 wins, its members take places 0 and 1 in list order, and the loser follows with 2.
  const int sizes[2] = {1, 2};
  const int members[2][4] = {{2, -1, -1, -1}, {0, 3, -1, -1}};
  int teamPlaces[4] = {-1, -1, -1, -1};
  Minigame::BuildPlacementListTeamVsTeam(1, sizes, members, teamPlaces);
  EXPECT_EQ(teamPlaces[0], 0);
  EXPECT_EQ(teamPlaces[3], 1);
  EXPECT_EQ(teamPlaces[2], 2);
}

TEST_F(WorldManTest, PauseMenuWaitsOutItsReopenDelay) {
  TestGame game(nullptr);
  // A difficulty beyond the last level falls back to index 0 instead of reading past a table.
  EXPECT_EQ(game.GetArrayIndexFromDiffLevel(static_cast<Enums::MiniGameDifficultyLevel>(4)), 0);
  EXPECT_EQ(game.GetArrayIndexFromDiffLevel(Enums::DIFFICULTY_EXPERT), 3);
  game.OpenPauseMenu(Enums::MINIGAME_TETHERBALL, 7);
  EXPECT_TRUE(game.mPauseMenuOpen);
  EXPECT_TRUE(game.mPaused);
  EXPECT_STREQ(FEManager::GetInstance()->GetOverlay(), "PreGameInstructions");
  EXPECT_EQ(hud_.Recorded().mPreGameInfo.mScreenType, 1);
  EXPECT_EQ(hud_.Recorded().mPreGameInfo.mControllingPlayer, 7);
  // A long update while paused must not count towards the delay, which begins when the menu is
  // closed.
  game.Update(5000);
  EXPECT_EQ(game.mPauseReopenDelay, 0) << "no delay runs while paused";
  game.OnPauseContinue();
  EXPECT_FALSE(game.mPaused);
  game.Update(1000);
  // The delay adds up over updates: a request after 1000 ms is ignored, and 300 ms more is enough
  // for the next one.
  game.OpenPauseMenu(Enums::MINIGAME_TETHERBALL, 0);
  EXPECT_FALSE(game.mPauseMenuOpen) << "1000 ms after closing";
  game.Update(300);
  game.OpenPauseMenu(Enums::MINIGAME_TETHERBALL, 0);
  EXPECT_TRUE(game.mPauseMenuOpen) << "1300 ms after closing";
  game.OnPauseQuit();
  EXPECT_EQ(game.mGameState, Minigame::MGSTATE_WAIT_FOR_TEARDOWN);
  EXPECT_TRUE(walkable_.GetMinigameFade().mbPendingStart) << "fading to colour";
}

// A game torn down on its pre-game screen (a cheat's win, a quit) takes the
// screen and its handlers with it; one closed before leaves the screens alone.
TEST_F(WorldManTest, ATearDownOnThePreGameScreenClosesIt) {
  TestGame game(nullptr);
  game.OpenPreGameScreen(Enums::MINIGAME_WALLBALL);
  ASSERT_STREQ(FEManager::GetInstance()->GetTopScreen(), "PreGameInstructions");
  game.UnInitialize();
  EXPECT_FALSE(hud_.Recorded().mPreGameInstalled);
  EXPECT_EQ(FEManager::GetInstance()->GetNumScreens(), 0);
  game.OpenPreGameScreen(Enums::MINIGAME_WALLBALL);
  game.ClosePreGameScreen(true);
  // With the pre-game screen already closed, another screen is on top; the second teardown must
  // not close that one by mistake.
  FEManager::GetInstance()->OpenVizoScreen("WallballHud");
  game.UnInitialize();
  EXPECT_STREQ(FEManager::GetInstance()->GetTopScreen(), "WallballHud");
}

TEST_F(WorldManTest, PreAndPostGameScreens) {
  TestGame game(nullptr);
  game.mTeams.mNumPlayers = 2;
  // The dare type and the two players are read when the screen opens, so both have to be set
  // first.
  game.SetDareType(static_cast<Enums::MiniGameDareType>(2));
  game.OpenPreGameScreen(Enums::MINIGAME_DODGEBALL);
  EXPECT_STREQ(FEManager::GetInstance()->GetTopScreen(), "PreGameInstructions");
  EXPECT_TRUE(hud_.Recorded().mPreGameInstalled);
  EXPECT_EQ(hud_.Recorded().mPreGameInfo.mScreenType, 0);
  EXPECT_EQ(hud_.Recorded().mPreGameInfo.mMultiplayer, 1);
  EXPECT_EQ(hud_.Recorded().mPreGameInfo.mDareType, 2);
  // Closing the screen also clears the play request, so an old press cannot start a later game.
  game.OnPlay();
  game.ClosePreGameScreen(true);
  EXPECT_FALSE(game.mPlayRequested);
  EXPECT_FALSE(hud_.Recorded().mPreGameInstalled);
  EXPECT_EQ(FEManager::GetInstance()->GetNumScreens(), 0);
  EXPECT_EQ(walkable_.GetMinigameFade().mPendingDuration, 400);

  // A one-against-one multiplayer game won by player 1.
  ASSERT_TRUE(MultiplayerMode::Create());
  MultiplayerMode* series = MultiplayerMode::mInstance;
  Teams teams;
  teams.mNumPlayers = 2;
  series->SetupMultiplayerGame(nullptr, &teams);
  series->StartPointSeries(3);
  PostGameInfo info;
  info.mWinner = 1;
  // The info is filled in as well as read. Winner 1 puts player 1 at place 0 with 50 points and a
  // win, and player 0 at place 1 with none. The dare type reads -1 here although the game's own
  // was set to 2 above.
  game.OpenPostGameScreen(Enums::MINIGAME_TETHERBALL, &info);
  EXPECT_STREQ(FEManager::GetInstance()->GetTopScreen(), "PostGame");
  EXPECT_EQ(info.mReplayAllowed, 1);
  EXPECT_EQ(info.mDareType, -1);
  EXPECT_EQ(series->GetPlayerPointsInThisMatch(1), 50);
  EXPECT_EQ(series->GetPlayerPointsInThisMatch(0), 0);
  EXPECT_EQ(series->GetLastPlacement(0), 1);
  EXPECT_EQ(series->GetLastPlacement(1), 0);
  EXPECT_EQ(series->GetWinTotal(1), 1);
  // The choice made on the screen is reset to -1 when it closes, so it cannot be taken for an
  // answer on the next one.
  game.OnDone();
  game.ClosePostGameScreen(true);
  EXPECT_EQ(game.mPostGameChoice, -1);
}

}  // namespace
