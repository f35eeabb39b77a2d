// The paper-airplane minigame: courses by level, the multiplayer rules, the
// split screen, placements by position and by points, the timer, and games
// set up as the world manager sets them up and played through their states:
// the throw's wind-up, the ready timeout, finishing, dares, the post-game
// record and a game refused for want of its course.
#include "paperairplanes_fixture.h"

#include "core/multiplayermode.h"
#include "engine/cameras/cameramanager.h"
#include "engine/physics/physicsrigidbody.h"
#include "input/gestures/zembaoutput.h"
#include "minigames/flight/paobstaclemanager.h"
#include "minigames/flight/papowerupmanager.h"
#include "world/BriskoWorld.h"
#include "world/character.h"
#include "world/charactermanager.h"

namespace {

using patest::PaperAirplanesTest;

// Levels 1 and 2 share course 1 and levels 3 and 4 share course 2, and the even one of each pair
// is flown backwards. The other levels in the table, 0, 7 and -1, fall back to course 0 flown
// forwards, so an out-of-range level still gives a usable course.
TEST(PaperAirplanesRulesTest, LevelsChooseCoursesAndTheirDirection) {
  const struct {
    int level, course;
    bool reversed;
  } cases[] = {{0, 0, false}, {1, 1, false}, {2, 1, true}, {3, 2, false}, {4, 2, true}, {7, 0, false}, {-1, 0, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(MGPaperAirplanes::CourseOfLevel(c.level), c.course) << c.level;
    EXPECT_EQ(MGPaperAirplanes::ReverseOfLevel(c.level), c.reversed) << c.level;
  }
}

TEST(PaperAirplanesRulesTest, TheSpeedRuleSetsTheSpeedFactor) {
  // Each pair is a rule and the factor expected for it. The rule is kept as a float so that both
  // fit one array, and is cast back to int for the call.
  const float cases[][2] = {{0, 0.8f}, {1, 1.0f}, {2, 1.2f}, {3, 1.0f}, {-1, 1.0f}};
  for (const auto& c : cases)
    EXPECT_FLOAT_EQ(MGPaperAirplanes::SpeedFactorOfRule(static_cast<int>(c[0]), 1.0f), c[1]) << c[0];
  // The table passes 1.0 as the current factor, so there rule 3 cannot be told apart from a rule
  // that sets 1.0. Passing 1.2 shows that the current factor is handed back.
  EXPECT_FLOAT_EQ(MGPaperAirplanes::SpeedFactorOfRule(3, 1.2f), 1.2f) << "others keep the factor";
}

TEST(PaperAirplanesRulesTest, SplitScreensOfTwoThreeAndFourPlayers) {
  struct Rect {
    float x, y, w, h, aspect;
  };
  // The views together cover 640 x 448, shown at 4:3. A quarter of it keeps that shape, while a
  // half is as wide but only half as high, so its aspect doubles to 8:3.
  const float a = 4.0f / 3.0f;
  // Indexed by players - 2 and then by player. With three players the first gets the whole upper
  // half and the other two share the lower one.
  const std::vector<std::vector<Rect>> layouts = {
      {{0, 0, 640, 224, 2 * a}, {0, 224, 640, 224, 2 * a}},
      {{0, 0, 640, 224, 2 * a}, {0, 224, 320, 224, a}, {320, 224, 320, 224, a}},
      {{0, 0, 320, 224, a}, {320, 0, 320, 224, a}, {0, 224, 320, 224, a}, {320, 224, 320, 224, a}},
  };
  for (int players = 2; players <= 4; ++players)
    for (int i = 0; i < players; ++i) {
      Ren::SceneOptions o;
      // The call fills the options only when it accepts the player count, so the test stops here
      // if it does not, before comparing fields that may not have been written.
      ASSERT_TRUE(MGPaperAirplanes::SplitViewport(players, i, false, &o));
      const Rect& r = layouts[players - 2][i];
      EXPECT_EQ(o.mX, r.x);
      EXPECT_EQ(o.mY, r.y);
      EXPECT_EQ(o.mWidth, r.w);
      EXPECT_EQ(o.mHeight, r.h);
      EXPECT_FLOAT_EQ(o.mAspect, r.aspect) << players << " " << i;
      EXPECT_EQ(o.mNear, 0.05f);
      EXPECT_EQ(o.mFar, 125.0f);
      EXPECT_EQ(o.mFieldOfView, 60.0f);
      EXPECT_EQ(o.mNumLayers, 2);
      EXPECT_EQ(o.mCameraSlot, i);
      // Red 76, green 137, blue 165, alpha 255.
      EXPECT_EQ(o.mBackgroundColour.value, 0x4C89A5FFu);
    }
  Ren::SceneOptions o;
  // The split covers two to four players. Counts on either side of that range, 1 and 5, are
  // refused through the return value.
  EXPECT_FALSE(MGPaperAirplanes::SplitViewport(1, 0, false, &o));
  EXPECT_FALSE(MGPaperAirplanes::SplitViewport(5, 0, false, &o));
}

TEST(PaperAirplanesRulesTest, PlacesByPositionFavourTheLaterPlayerWithinTheTolerance) {
  {
    const float x[2] = {-10.0f, -10.0f};
    const bool locked[2] = {false, false};
    // The entry at i is player i's place, counted from 0 for the leader. The array holds the old
    // places on entry and the new ones on return, so it must be filled before the call.
    int placement[2] = {0, 1};
    MGPaperAirplanes::PlacementsFromPositions(2, x, locked, placement);
    EXPECT_EQ(placement[0], 1);
    EXPECT_EQ(placement[1], 0) << "equal x: the second player is placed first";
  }
  {
    // Player 0 finished first and is locked; the others are placed behind him.
    const float x[3] = {-101.0f, -20.0f, -50.0f};
    const bool locked[3] = {true, false, false};
    // Planes fly toward negative x, so the lowest x is furthest along. Player 2 at -50 moves up
    // from place 2 to place 1, and player 1 at -20 drops to place 2.
    int placement[3] = {0, 1, 2};
    MGPaperAirplanes::PlacementsFromPositions(3, x, locked, placement);
    EXPECT_EQ(placement[0], 0);
    EXPECT_EQ(placement[2], 1);
    EXPECT_EQ(placement[1], 2);
  }
}

TEST(PaperAirplanesRulesTest, PlacesByPointsKeepThePreviousOrderOnTies) {
  const int scores[3] = {10, 30, 10};
  // These are places by player, not players by place: player 2 led and player 0 was last. With 30
  // points player 1 now takes place 0, and the old order settles the tie at 10.
  const int previous[3] = {2, 1, 0};
  // Left unset on purpose: unlike the placement by position, this one reads the old order from its
  // own argument and has to write an entry for each player.
  int placement[3];
  MGPaperAirplanes::PlacementsFromScores(3, scores, previous, placement);
  EXPECT_EQ(placement[1], 0);
  EXPECT_EQ(placement[2], 1) << "10 points each: player 2 was ahead";
  EXPECT_EQ(placement[0], 2);
}

TEST(PaperAirplanesRulesTest, TheTimerShowsWholeSecondsRoundedUp) {
  // One millisecond over two seconds already reads as 3, while exactly 2000 stays at 2. The
  // display therefore reaches 0 only once no time is left.
  EXPECT_EQ(MGPaperAirplanes::TimerSeconds(2001), 3);
  EXPECT_EQ(MGPaperAirplanes::TimerSeconds(2000), 2);
  EXPECT_EQ(MGPaperAirplanes::TimerSeconds(0), 0);
}

// Start looks up kid_player, kid_rival and kid_third by these names, so renaming one here means
// changing its key list too.
constexpr const char* kKids = R"(
class bestiary
collection bestiary kid
string asset_name = "kid"
float personal_space = 0.3
float speed_walk = 2
float speed_run = 4
collection bestiary kid_player : kid
collection bestiary kid_rival : kid
collection bestiary kid_third : kid
)";

// Runs a whole game against real character, camera and world objects. A test calls Start, usually
// moves on to the game state with PlayToGame, and then advances time with Run. TearDown ends a
// game still running, so tests need not do it themselves.
class PaperAirplanesGameTest : public PaperAirplanesTest {
 protected:
  void SetUp() override {
    // Has to be set before the base SetUp runs, so that the kids are there when it prepares the
    // database.
    extraDatabase_ = kKids;
    PaperAirplanesTest::SetUp();
    ASSERT_NE(CameraManager::Create(), nullptr);
    PaperAirplaneCamera::Register();
    // Made in the game's pools, which each test starts afresh.
    characters_ = std::make_unique<CharacterManager>();
    // The fixture owns both objects through its unique_ptrs. The pointers handed to the world
    // below are plain ones, and the character manager is initialised only after they are linked.
    walkable_ = std::make_unique<BriskoWorld>();
    walkable_->mCharacterManager = characters_.get();
    world_.mBriskoWorld = walkable_.get();
    characters_->InitializeBE();
  }
  void TearDown() override {
    // The game is shut down first, while the characters, the walkable world and the cameras it
    // uses still exist. After that the world's pointer is cleared before its target is freed, and
    // the walkable world goes before the character manager it points to.
    EndGame();
    characters_->UnInitialize();
    world_.mBriskoWorld = nullptr;
    walkable_.reset();
    characters_.reset();
    world_.mCurrentWorld = nullptr;
    CameraManager::Destroy();
    // Takes back the builder registered in SetUp, so that it does not carry over into the next
    // test.
    CameraManager::RegisterCameraBuilder(CAMERA_PAPERAIRPLANE, nullptr);
    // The instance exists only if Start was given rules, hence the check.
    if (MultiplayerMode::mInstance != nullptr) MultiplayerMode::Destroy();
    PaperAirplanesTest::TearDown();
  }
  // The game as the world manager starts it.
  MGPaperAirplanes& Start(int level, int dare = -1, int players = 1, const int* rules = nullptr) {
    Teams teams;
    teams.mNumPlayers = players;
    const char* keys[4] = {"kid_player", "kid_rival", "kid_third", "kid_third"};
    // Team and slot of each player. Players alternate between the teams: 0 and 1 take the first
    // slots of teams 0 and 1, then 2 and 3 take the second slots.
    static const int kTeamOf[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (int i = 0; i < players; ++i) {
      teams.Member(kTeamOf[i][0], kTeamOf[i][1]).mKey = bkIDatabase::GetKey(keys[i]);
      teams.Member(kTeamOf[i][0], kTeamOf[i][1]).mControl = Teams::CONTROL_PLAYER;
    }
    // Passing rules is what makes a game multiplayer here, and the mode is set up before the game
    // is initialised.
    if (rules != nullptr) {
      // An EXPECT, because the ASSERT macros return without a value and cannot be used in a
      // function that returns a reference.
      EXPECT_TRUE(MultiplayerMode::Create());
      MultiplayerMode::mInstance->SetupMultiplayerGame(nullptr, &teams);
    }
    world_.mCurrentWorld = game_.get();
    // Level, dare, teams and rules must all be in place before Initialize, which chooses the
    // course, the mode and the planes from them.
    game_->SetLevel(level);
    game_->SetDareType(static_cast<Enums::MiniGameDareType>(dare));
    game_->SetUpTeams(teams);
    game_->SetRules(rules);
    game_->Initialize(walkable_.get());
    started_ = true;
    return *game_;
  }
  void EndGame() {
    // A test may end its game early to start another, and TearDown calls this again. The flag
    // keeps a game from being uninitialised twice.
    if (!started_) return;
    game_->UnInitialize();
    started_ = false;
  }
  int Run(int ms, int step = 16) {
    int result = 1;
    // Stops early when Update returns anything but 1. Time advances in whole frames, so a length
    // that is no multiple of the step overshoots: Run(208) is exactly 13 frames, while 200 would
    // also take 13.
    for (int t = 0; t < ms && result == 1; t += step) result = game_->Update(step);
    return result;
  }
  // From the pre-game screen to the game state, the HUD loaded and nobody ready.
  void PlayToGame(int type = 0) {
    // Events such as this one take effect in the next Update, so each is followed by a frame
    // before the state is checked.
    game_->OnPlay();
    game_->Update(16);
    // A failed ASSERT in this helper leaves only the helper, and the calling test goes on.
    ASSERT_EQ(game_->mGameState, MGPaperAirplanes::MGSTATE_PLANE_SELECT);
    game_->OnPlaneSelected(type);
    game_->Update(16);
    ASSERT_EQ(game_->mGameState, Minigame::MGSTATE_INTRO);
    // The HUD callback goes through the world's lookup instead of game_, which also checks that
    // the world finds the running game. It relies on Start having set mCurrentWorld.
    Minigame* running = world_.GetPaperAirplanesMinigame();
    ASSERT_EQ(running, game_.get());
    running->OnHudLoadComplete();
    game_->Update(16);
    ASSERT_EQ(game_->mGameState, Minigame::MGSTATE_WAIT_FOR_READY);
    // With every plane ready the wait ends at the next frame instead of running into its timeout.
    for (int i = 0; i < game_->GetPlaneCount(); ++i) game_->GetPlane(i)->SetToReady();
    game_->Update(16);
    ASSERT_EQ(game_->mGameState, Minigame::MGSTATE_GAME);
  }
  void Gesture(void (*callback)(const Vorn::Zemba::ZembaOutput*, void*), int channel = 0) {
    // Calls the callback as the gesture recogniser would, with the game as user data. Only the
    // channel is filled in.
    Vorn::Zemba::ZembaOutput out;
    out.channel = channel;
    callback(&out, game_.get());
  }

  std::unique_ptr<CharacterManager> characters_;
  std::unique_ptr<BriskoWorld> walkable_;
  bool started_ = false;
};

TEST_F(PaperAirplanesGameTest, ASinglePlayerGameSetsUpTheCheckpointGameOnItsCourse) {
  MGPaperAirplanes& g = Start(2);
  EXPECT_EQ(g.mGameState, Minigame::MGSTATE_PREGAME);
  EXPECT_TRUE(g.GetCourseObject()->IsReversed()) << "level 2 flies course 1 reversed";
  EXPECT_EQ(g.GetCourseObject()->GetStartTime(), 7);
  EXPECT_TRUE(g.IsCheckpointMode());
  EXPECT_TRUE(g.AreTornadoesAllowed());
  ASSERT_EQ(g.GetPlaneCount(), 1);
  ASSERT_NE(g.GetCharacter(0), nullptr);
  EXPECT_TRUE(g.IsSpawned(0));
  ASSERT_NE(g.GetPlane(0), nullptr);
  EXPECT_TRUE(g.GetPlane(0)->IsHeld());
  ASSERT_NE(g.GetCamera(0), nullptr);
  EXPECT_EQ(g.GetCamera(0)->mCurrentBackwardsOffset, -1.5f);
  EXPECT_NE(g.mPhysicsManager, manager_) << "a physics world of its own";
  // The physics stays paused through the screens before play and is released once the game state
  // is reached.
  EXPECT_TRUE(g.mPhysicsManager->mPaused);
  EXPECT_EQ(g.GetObstacles()->GetCount(), 2);
  EXPECT_FLOAT_EQ(g.GetStatsParameter(0), 60.0f);
  // Course 0 in single player has no tornadoes.
  EndGame();
  // Starts the same game object a second time, so a reversed course or tornadoes left over from
  // level 2 would show up here.
  MGPaperAirplanes& zero = Start(0);
  EXPECT_FALSE(zero.AreTornadoesAllowed());
  EXPECT_FALSE(zero.GetCourseObject()->IsReversed());
}

TEST_F(PaperAirplanesGameTest, WithoutItsCourseTheGameEndsUnplayedAndNotWon) {
  MGPaperAirplanes& g = Start(3);  // course 2 has no archive
  // No Update has run yet: Initialize itself moves the game to its final state, and no plane is
  // made.
  EXPECT_EQ(g.mGameState, Minigame::MGSTATE_WAIT_FOR_TEARDOWN);
  EXPECT_EQ(g.mResult, 2);
  EXPECT_EQ(g.GetPlane(0), nullptr);
  EXPECT_NE(phystest::Printed().find("no course"), std::string::npos);
}

TEST_F(PaperAirplanesGameTest, AThrowLeavesTheHandAfterMoreThan430MsOfWindUpAndASecondGestureDoesNotRestartIt) {
  MGPaperAirplanes& g = Start(1);
  PlayToGame();
  g.OnGameStartAnimComplete();
  Gesture(&MGPaperAirplanes::ThrowCallback);
  Run(208);
  // Comes 208 ms into the wind-up. Had it restarted the count, the throw would stand at 208
  // instead of 416 below, and the plane would still be in the hand at the end.
  Gesture(&MGPaperAirplanes::ThrowCallback);
  EXPECT_TRUE(g.IsThrowPending(0));
  Run(208);
  EXPECT_EQ(g.GetThrowWindUp(0), 416) << "the second gesture kept the wind-up";
  EXPECT_TRUE(g.GetPlane(0)->IsHeld());
  // 416 ms is still short of the 430 ms wind-up. One more frame makes 432 and releases the plane.
  Run(16);
  EXPECT_FALSE(g.GetPlane(0)->IsHeld()) << "432 ms";
  EXPECT_FALSE(g.IsThrowPending(0));
  EXPECT_EQ(g.GetPlane(0)->GetFlightState(), PaperAirplane::STATE_FLYING);
  // The throw brings the camera closer, from 1.5 behind to 0.6. Only the desired offset changes at
  // once; the current one follows over later frames.
  EXPECT_EQ(g.GetCamera(0)->mDesiredBackwardsOffset, -0.6f);
  EXPECT_FALSE(g.GetPlane(0)->HasVerticalControl());
  Run(160);
  EXPECT_LT(g.GetPlane(0)->GetPos().x, -1.5f) << "the game's world moves it";
}

TEST_F(PaperAirplanesGameTest, NobodyReadyStartsTheGameAfterTwentySeconds) {
  MGPaperAirplanes& g = Start(1);
  g.OnPlay();
  g.Update(16);
  // The steps are done by hand because PlayToGame would mark the plane ready, and here the timeout
  // has to do that work.
  g.OnPlaneSelected(MGPA_PLANE_GLIDER);
  g.Update(16);
  EXPECT_EQ(g.GetPlane(0)->GetPlaneType(), MGPA_PLANE_GLIDER);
  g.OnHudLoadComplete();
  g.Update(16);
  ASSERT_EQ(g.mGameState, Minigame::MGSTATE_WAIT_FOR_READY);
  // 1250 frames of 16 ms make exactly 20000, which leaves the game waiting. The next frame makes
  // 20016 and starts it.
  Run(20000);
  EXPECT_EQ(g.mGameState, Minigame::MGSTATE_WAIT_FOR_READY) << "20000 ms is not more than 20 s";
  g.Update(16);
  EXPECT_EQ(g.mGameState, Minigame::MGSTATE_GAME);
  EXPECT_FALSE(g.mPhysicsManager->mPaused);
}

TEST_F(PaperAirplanesGameTest, TheCheckpointGameIsWonPastTheEndAndRecorded) {
  MGPaperAirplanes& g = Start(1);
  PlayToGame();
  g.OnGameStartAnimComplete();
  PaperAirplane* p = g.GetPlane(0);
  g.StartThrow(0);
  // 28 frames, just enough to pass the 430 ms wind-up, so the plane is flying before its body is
  // moved.
  Run(448);
  ASSERT_FALSE(p->IsHeld());
  // Puts the plane past the end instead of flying the course. The finish is noticed in the next
  // Update, not by the move itself.
  p->GetBody()->SetPos(hmVector3(-100.5f, 1.0f, 0.0f));
  Run(16);
  EXPECT_TRUE(p->IsFinished());
  EXPECT_TRUE(g.WasFinishSoundPlayed(0));
  EXPECT_EQ(g.mGameState, Minigame::MGSTATE_OUTRO);
  EXPECT_EQ(g.mResult, 1);
  EXPECT_EQ(g.GetTimerValue(), MGPaperAirplanes::TimerSeconds(p->GetTimeLeft()));
  // 5008 is the first multiple of 16 above five seconds, which is long enough for the outro to
  // give way to the post-game state.
  Run(5008);
  EXPECT_EQ(g.mGameState, Minigame::MGSTATE_POSTGAME);
  EXPECT_EQ(g.GetPostGameRecord().mWinner, 0);
  EXPECT_EQ(g.GetPostGameRecord().mReplayAllowed, 0);
  EXPECT_EQ(g.GetPostGameRecord().mScores[0], -1) << "no points shown in the checkpoint game";
  // The race time is cut down to whole seconds, unlike the timer display, which rounds up.
  EXPECT_EQ(g.GetPostGameRecord().mStats[0][3], p->GetRaceTime() / 1000);
  g.OnDone();
  g.Update(16);
  EXPECT_EQ(g.mGameState, Minigame::MGSTATE_WAIT_FOR_TEARDOWN);
}

TEST_F(PaperAirplanesGameTest, AFailedRedRingDareFinishesWithoutTheFinishSoundAndIsLost) {
  MGPaperAirplanes& g = Start(1, 22);
  EXPECT_FALSE(g.IsCheckpointMode());
  EXPECT_EQ(g.GetDareRingColour(), Enums::MGPA_COLOR_RED);
  EXPECT_EQ(g.GetDareRingsRequired(), 8);
  EXPECT_EQ(g.GetDareAllowedMisses(), 2);
  EXPECT_EQ(g.GetDarePointsNeeded(), 50);
  PlayToGame();
  g.OnGameStartAnimComplete();
  g.StartThrow(0);
  Run(448);
  // Past the end with every red ring missed.
  g.GetPlane(0)->GetBody()->SetPos(hmVector3(-100.5f, 3.5f, 2.0f));
  // The rings are judged in Update, so moving the body alone leaves the result at 1. The next
  // frame turns it into 2, the value mResult takes as well.
  EXPECT_EQ(g.CheckDare(), 1) << "not yet moved";
  Run(16);
  EXPECT_EQ(g.CheckDare(), 2);
  EXPECT_TRUE(g.GetPlane(0)->IsFinished());
  EXPECT_FALSE(g.WasFinishSoundPlayed(0));
  EXPECT_EQ(g.mResult, 2);
  EXPECT_EQ(g.mGameState, Minigame::MGSTATE_OUTRO);
}

TEST_F(PaperAirplanesGameTest, ATwoPlayerPointsGameSplitsTheScreenAndPlacesByPoints) {
  const int rules[5] = {1, 1, 0, MGPA_PLANE_FIGHTER, 0};
  MGPaperAirplanes& g = Start(0, -1, 2, rules);
  EXPECT_EQ(g.GetRulesMode(), 1);
  EXPECT_FLOAT_EQ(g.GetSpeedFactor(), 0.8f);
  EXPECT_FALSE(g.AreTornadoesAllowed());
  // Start was given level 0, yet the game flies course 1: with rules, the level comes from them.
  EXPECT_TRUE(g.GetCourseObject()->GetWallCount() == 4) << "course 1 for level 1";
  EXPECT_EQ(g.GetSelectedPlaneType(), MGPA_PLANE_FIGHTER);
  EXPECT_EQ(g.GetNumHuds(), 2);
  ASSERT_EQ(g.GetPlaneCount(), 2);
  EXPECT_EQ(g.GetCharacter(1)->mState.mDatabaseKey, bkIDatabase::GetKey("kid_rival")) << "team 1's first entry";
  EXPECT_EQ(CameraManager::Get()->mNumActiveViewports, 2);
  ASSERT_NE(g.GetCamera(1), nullptr);
  EXPECT_NE(g.GetCamera(1), g.GetCamera(0));
  EXPECT_FALSE(g.IsCheckpointMode());
  // Points games have no speed or boost pick-ups.
  for (int i = 0; i < g.GetPowerups()->GetCount(); ++i) {
    EXPECT_NE(g.GetPowerups()->GetPowerup(i).mType, Enums::MGPA_POWERUP_SPEED);
    EXPECT_NE(g.GetPowerups()->GetPowerup(i).mType, Enums::MGPA_POWERUP_BOOST);
  }
  g.OnPlay();
  g.Update(16);
  // No OnPlaneSelected is needed here. The second frame takes the game through the plane selection
  // by itself.
  g.Update(16);
  ASSERT_EQ(g.mGameState, Minigame::MGSTATE_INTRO) << "the plane came with the rules";
  EXPECT_EQ(g.GetPlane(1)->GetPlaneType(), MGPA_PLANE_FIGHTER);
  g.OnHudLoadComplete();
  g.Update(16);
  g.GetPlane(0)->SetToReady();
  g.GetPlane(1)->SetToReady();
  g.Update(16);
  ASSERT_EQ(g.mGameState, Minigame::MGSTATE_GAME);
  g.OnGameStartAnimComplete();
  g.StartThrow(0);
  g.StartThrow(1);
  Run(448);
  // Player 1 takes the red ring at -10 (10 points); both then pass the end.
  PaperAirplane* a = g.GetPlane(0);
  PaperAirplane* b = g.GetPlane(1);
  b->GetBody()->SetPos(hmVector3(-10.0f, 1.0f, 0.0f));
  Run(16);
  EXPECT_EQ(b->GetPoints(), 10);
  EXPECT_EQ(g.GetPlacement(1), 0);
  EXPECT_EQ(g.GetPlacement(0), 1);
  EXPECT_STREQ(g.GetScoreText(1), "10");
  // Both planes pass the end in the same frame at the same x. The z values keep their bodies a
  // metre apart.
  a->GetBody()->SetPos(hmVector3(-101.0f, 1.0f, 0.5f));
  b->GetBody()->SetPos(hmVector3(-101.0f, 1.0f, -0.5f));
  Run(16);
  ASSERT_EQ(g.mGameState, Minigame::MGSTATE_OUTRO);
  EXPECT_EQ(g.GetWinner(), 1);
  EXPECT_EQ(g.mResult, 1);
  Run(5008);
  EXPECT_EQ(g.GetPostGameRecord().mWinner, 1);
  // A replay is offered after this multiplayer game, while the single-player checkpoint game above
  // records 0.
  EXPECT_EQ(g.GetPostGameRecord().mReplayAllowed, 1);
  EXPECT_EQ(g.GetPostGameRecord().mPlacements[1], 0);
  EXPECT_EQ(g.GetPostGameRecord().mPlacements[0], 1);
  EXPECT_EQ(g.GetPostGameRecord().mScores[1], 10);
}

}  // namespace
