// The tetherball game's set-up and its refusals: wraps, rounds and the pole
// band from the tunables of each dare family, the serve order, the resetting
// state's length, and a court, an opponent or AI brains that are not there.
#include <cmath>

#include "engine/cameras/behindthebackcamera.h"
#include "tests/minigames/tetherball_fixture.h"

namespace tbtest {
namespace {

// Each row starts a game of its own, so no row depends on the one before. In each row the rounds
// to win are a bare majority, rounds / 2 + 1 in whole numbers: 5 gives 3, 4 gives 3, 3 gives 2 and
// 1 gives 1.
TEST_F(TetherballGameTest, SetUpReadsTheDareFamilysTunables) {
  struct Row {
    int dare;
    Enums::MiniGameDifficultyLevel difficulty;
    const char* collection;
    int wraps0, rotations, rounds, roundsToWin, playType;
    float band;
  } rows[] = {
      // Top level: handicap 2 of 5 wraps to win, the band at -2 / 5 = -0.4; 5 rounds give 3 to win.
      {-1, Enums::DIFFICULTY_EXPERT, "tunables", -2, 5, 5, 3, 0, -0.4f},
      {-1, Enums::DIFFICULTY_MEDIUM, "tunables", 0, 3, 4, 3, 0, 0.0f},  // 4 rounds: 3 to win
      {-1, Enums::DIFFICULTY_EASY, "tunables", 0, 2, 1, 1, 0, 0.0f},
      {0, Enums::DIFFICULTY_EASY, "dares_speed_rounds", 0, 2, 3, 2, 0, 0.0f},  // 3 rounds: 2 to win
      {2, Enums::DIFFICULTY_EASY, "dares_speed_rounds", 0, 2, 3, 2, 0, 0.0f},
      {3, Enums::DIFFICULTY_EASY, "dares_time", 0, 3, 1, 1, 1, 0.0f},
      {5, Enums::DIFFICULTY_EASY, "dares_time", 0, 3, 1, 1, 1, 0.0f},
      {6, Enums::DIFFICULTY_EASY, "dares_endurance", -1, 3, 1, 1, 0, -1.0f / 3.0f},
      {8, Enums::DIFFICULTY_HARD, "dares_endurance", -2, 4, 1, 1, 0, -0.5f},
  };
  for (const Row& r : rows) {
    GameSetup s;
    s.dare = r.dare;
    s.difficulty = r.difficulty;
    MGTetherball* g = StartGame(s);
    EXPECT_STREQ(g->GetTunablesCollectionName(), r.collection) << r.dare;
    EXPECT_EQ(g->mGameState, Minigame::MGSTATE_PREGAME) << r.dare;
    EXPECT_EQ(g->mWraps[0], r.wraps0) << r.dare;
    // The handicap is mirrored, so the table holds only player one's side. At -2 of 5 player one
    // has 7 wraps to go, while the opponent starts at +2 and has 3.
    EXPECT_EQ(g->mWraps[1], -r.wraps0) << r.dare;
    EXPECT_EQ(g->mRotationsToWin, r.rotations) << r.dare;
    EXPECT_EQ(g->mNumRounds, r.rounds) << r.dare;
    EXPECT_EQ(g->mRoundsToWin, r.roundsToWin) << r.dare;
    EXPECT_EQ(g->mGamePlayType, r.playType) << r.dare;
    // The band is player one's starting wraps over the wraps to win: -1 / 3 for dare 6, -2 / 4 =
    // -0.5 for dare 8.
    EXPECT_FLOAT_EQ(g->mPoleIndicatorTarget, r.band) << r.dare;
  }
}

// The game borrows some objects from the world and spawns others, and the test follows both kinds
// from set-up to the end. The poles and the kid belong to the world, so their pointers still serve
// after the game has ended.
TEST_F(TetherballGameTest, SetUpPlacesTheCourtTheKidsTheBallAndTheCamera) {
  MGTetherball* g = StartGame();
  ASSERT_EQ(g->mNumCharacters, 2);
  EXPECT_EQ(g->mNumLocalPlayers, 1);
  EXPECT_EQ(g->mCharacters[0], kid_) << "the world's own kid plays";
  EXPECT_FALSE(g->mSpawned[0]);
  EXPECT_TRUE(g->mSpawned[1]);
  Placeable* pole = area_.GetPlaceableManager().GetPlaceable("tetherball_pole_school");
  Placeable* tied = area_.GetPlaceableManager().GetPlaceable("tetherball_pole_school_w_ball");
  // The world shows the pole with a ball tied to it. The game swaps in the bare pole because it
  // brings its own moving ball.
  EXPECT_TRUE(pole->IsDefaultVisible());
  EXPECT_FALSE(tied->IsDefaultVisible());
  // Pole at (4, 0, -4): the kids 1.65 either side along x, the ball's rope from 2.2 up.
  EXPECT_FLOAT_EQ(kid_->mState.mPosition.x, 5.65f);
  EXPECT_FLOAT_EQ(g->mCharacters[1]->mState.mPosition.x, 4.0f - 1.65f);
  EXPECT_FLOAT_EQ(g->mBall->mRopeTop.y, 2.2f);
  EXPECT_FLOAT_EQ(g->mBall->GetRadius(), 1.1f);
  EXPECT_EQ(g->mServer, 0);
  EXPECT_TRUE(g->mBall->IsHeld()) << "in the server's hand";
  EXPECT_FLOAT_EQ(g->mBall->mAngle, kTetherballPi / 2.0f);
  ASSERT_NE(g->mCamera, nullptr);
  EXPECT_EQ(CameraManager::Get()->GetCameraType(0), CAMERA_BEHINDTHEBACK);
  // From the pivot 0.5 towards player one, heading 5.47: the target 2.2
  // ahead of it, the camera 5.0 (far) behind it.
  g->mCamera->Update(16);
  // The sine of 5.47 is about -0.726 and the cosine 0.687, so the target is near (2.90, -2.49) and
  // the camera near (8.13, -7.44) in x and z. The 4.5 is the pole's x of 4 plus the 0.5 towards
  // player one.
  const float sh = std::sin(5.47f), ch = std::cos(5.47f);
  EXPECT_NEAR(g->mCamera->GetTarget(false).x, 4.5f + 2.2f * sh, 1e-4f);
  EXPECT_NEAR(g->mCamera->GetTarget(false).z, -4.0f + 2.2f * ch, 1e-4f);
  EXPECT_NEAR(g->mCamera->GetPos(false).x, 4.5f - 5.0f * sh, 1e-4f);
  EXPECT_NEAR(g->mCamera->GetPos(false).z, -4.0f - 5.0f * ch, 1e-4f);
  ASSERT_NE(g->mAIEntities[1], nullptr);
  EXPECT_TRUE(g->mAIEntities[1]->mEnabled) << "the computer decides its swings";
  // Player one has a brain too, but a disabled one, so the pad alone decides its swings.
  EXPECT_FALSE(g->mAIEntities[0]->mEnabled);
  EXPECT_EQ(g->mAIEntities[1]->mChances.mTooSlow, 100);
  EXPECT_EQ(Controller::Get(0)->GetCurrentControllerState(), STATE_TB_HITTING);
  // The scoring of easy.
  EXPECT_EQ(g->mAccuracyPoints, 10u);
  EXPECT_EQ(g->mPowerHitPoints, 50u);
  EXPECT_EQ(g->mMegaHitPoints, 100u);

  // From here on only the world's objects are read, no longer the game.
  EndGame();
  EXPECT_FALSE(pole->IsDefaultVisible()) << "the world's pole with its ball comes back";
  EXPECT_TRUE(tied->IsDefaultVisible());
  EXPECT_EQ(characters_.GetNumCharacters(), 1) << "the spawned opponent is gone, the player's kid stays";
  EXPECT_TRUE(kid_->IsLocalControlActive());
}

TEST_F(TetherballGameTest, ResettingLastsJustOverASecondInRoundOneOnly) {
  MGTetherball* g = StartGame();
  // Play and the loaded HUD are reported by hand so that the run can stop on entering the
  // resetting state and time it from there.
  g->OnPlay();
  g->OnHudLoadComplete();
  ASSERT_GE(RunUntilState(MGTetherball::TB_STATE_RESETTING, 3000), 0);
  EXPECT_EQ(RunUntilState(MGTetherball::TB_STATE_SERVE, 3000), 1001) << "leaves once more than 1000 ms passed";
  // No round is played for this: the round number alone decides the length. The limit of 100 ms
  // below is far under the first round's wait, so a full wait would fail.
  g->mRound = 2;
  g->ChangeGameState(MGTetherball::TB_STATE_RESETTING);
  EXPECT_EQ(RunUntilState(MGTetherball::TB_STATE_SERVE, 100), 1) << "one update in later rounds";
}

TEST_F(TetherballGameTest, TheServeAlternatesOnlyBetweenTwoPlayers) {
  MGTetherball* g = StartGame();
  for (int round = 0; round < 3; ++round) {
    g->ResetRound();
    EXPECT_EQ(g->mServer, 0) << "one player always serves: " << round;
  }
  GameSetup two;
  two.numPlayers = 2;
  two.opponentControl = Teams::CONTROL_HUMAN1 + 1;
  g = StartGame(two);
  EXPECT_EQ(g->mNumLocalPlayers, 2);
  EXPECT_EQ(g->mServer, 0) << "player one first";
  // Set-up has already given player one the first serve, so the three resets must yield 1, 0, 1.
  int servers[3];
  for (int& s : servers) {
    g->ResetRound();
    s = g->mServer;
  }
  EXPECT_EQ(servers[0], 1);
  EXPECT_EQ(servers[1], 0);
  EXPECT_EQ(servers[2], 1);
  // The last reset made player two the server, so the sign and the mirror are checked with the
  // roles swapped from the start.
  EXPECT_EQ(g->mSign[1], 1.0f) << "the server's sign is +1";
  EXPECT_TRUE(g->mMirror[0]) << "the receiver is mirrored";
  g->ResetMiniGame();
  EXPECT_EQ(g->mServer, 0) << "a replay starts with player one";
}

// A refused set-up still returns a game, already waiting for its teardown. It must not count as
// won, must end by itself and must leave no spawned kid behind for the next row.
TEST_F(TetherballGameTest, AGameWithoutACourtOrAnOpponentEndsAtOnce) {
  struct Row {
    int level, opponent;
    const char* why;
  } rows[] = {
      {3, Teams::CONTROL_AI, "no such level"},
      {-1, Teams::CONTROL_AI, "no such level"},
      {1, Teams::CONTROL_AI, "the stadium's poles are not in this world"},
      {0, Teams::CONTROL_EMPTY, "no opponent in the record"},
      {0, Teams::CONTROL_PLAYER, "a control kind that gives no opponent"},
  };
  for (const Row& r : rows) {
    GameSetup s;
    s.level = r.level;
    s.opponentControl = r.opponent;
    MGTetherball* g = StartGame(s);
    EXPECT_EQ(g->mGameState, Minigame::MGSTATE_WAIT_FOR_TEARDOWN) << r.why;
    EXPECT_NE(g->mResult, 1) << "not won: " << r.why;
    // The game reports its end only when the fade is over, so the fade is run out here first.
    for (int i = 0; i < 2; ++i) walkable_.GetMinigameFade().Update(10000);  // the refusal's fade, done
    EXPECT_EQ(Run(100), WorldMan::kEnded) << "ends once the fade is done: " << r.why;
    EndGame();
    EXPECT_EQ(characters_.GetNumCharacters(), 1) << r.why;
  }
}

TEST_F(TetherballGameTest, KidsWithoutBrainsStayWhereTheyArePlaced) {
  // Every entity slot taken: neither kid gets a tetherball brain.
  ZizizurEvor* ai = ZizizurEvor::Get();
  int taken = 0;
  while (ai->AllocateAIEntity() != nullptr) ++taken;
  // This proves that the loop really used up the slots. Otherwise the null brains below would show
  // nothing.
  ASSERT_GT(taken, 0);
  MGTetherball* g = StartGame();
  ASSERT_EQ(g->mGameState, Minigame::MGSTATE_PREGAME);
  EXPECT_EQ(g->mAIEntities[0], nullptr);
  EXPECT_EQ(g->mAIEntities[1], nullptr);
  PlayToServe();
  // The reset, the new distance, the serve and the toss would each reach for the kids' brains, and
  // all must cope with null ones.
  g->ResetRound();
  g->SetPlayerDistance(TB_DISTANCE_NEAR);
  g->ChangeGameState(MGTetherball::TB_STATE_SERVE);
  Gesture(&MGTetherball::ServeTossCallback);
  // A strike comes 610 ms after the toss, so 3000 ms leaves ample time for the serve.
  Run(3000);
  EXPECT_FLOAT_EQ(g->mCharacters[1]->GetPosition().x, 4.0f - 1.65f) << "the computer's kid has not moved";
  EXPECT_NE(g->mBall->mAngularVelocity, 0.0f) << "the serve still goes";
}

}  // namespace
}  // namespace tbtest
