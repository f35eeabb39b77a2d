// The wallball game's rules and states: the tunables and dares from the test
// disc's values, turns and the rally count, the speed-up and the lob's cut,
// point and match ends, solo dares, multiplayer rules, results and the score;
// the state time, the gestures by state, the pause reset, the serve bubble,
// the camera weight and the court tables.
#include <gtest/gtest.h>

#include <cmath>

#include "minigames/court/mgwallball.h"
#include "tests/minigames/court/wallball_fixture.h"
#include "world/worldhud.h"

namespace {

using wallballtest::WallballTest;

// Two kids on the court and shortcuts through the match. Most tests write the game's fields
// directly and then call the one step they check, so a whole rally need not be played to reach a
// score or a state.
class MGWallballTest : public WallballTest {
 protected:
  void SetUp() override {
    WallballTest::SetUp();
    // The order of adding sets the indices: kid_ becomes character 0 and other_ character 1, which
    // the point, turn and score checks below rely on.
    kid_ = AddKid(hmVector3(-2.0f, 0.0f, 0.0f));
    other_ = AddKid(hmVector3(-3.0f, 0.0f, 0.6f));
  }
  // The ball behind the court with kid `loser` to play: a point ends.
  void EndPointAgainst(int loser) {
    // The state is forced on each call because the point before left the game in the outro. Calls
    // in a row therefore play successive points without waiting for one.
    game_->mGameState = Minigame::MGSTATE_GAME;
    game_->mActiveIndex = loser;
    // The court ends at x = -5, so a ball at -5.5 moving further out is already past the kid to
    // play, and a single 10 ms step decides the point.
    const hmVector3 behind(-5.5f, 0.2f, 0.0f);
    ball()->TeleportBall(&behind, true);
    ball()->SetVelocity(hmVector3(-1.0f, 0.0f, 0.0f));
    game_->UpdateGame(10);
  }
  // Runs the outro until it leaves its state.
  void RunOutro() {
    // The 20000 ms cap stops an outro that fails to end from hanging the test; the callers' checks
    // of the state or results then fail instead.
    for (int t = 0; t < 20000 && game_->mGameState == Minigame::MGSTATE_OUTRO; t += 10) game_->Update(10);
  }
  WallballCharacter* kid_ = nullptr;
  WallballCharacter* other_ = nullptr;
};

TEST_F(MGWallballTest, TheDiscsValuesByDifficultyAndDare) {
  ASSERT_TRUE(LoadDisc());
  struct Case {
    Enums::MiniGameDifficultyLevel difficulty;
    int dare;
    int rounds, characters, target, perLevel;
    bool lob, superBall, warp;
  };
  const Case cases[] = {
      {Enums::DIFFICULTY_EASY, -1, 3, 2, 0, 5, true, true, true},
      {Enums::DIFFICULTY_HARD, -1, 5, 2, 0, 4, true, true, true},
      {Enums::DIFFICULTY_EASY, 30, 3, 2, 0, 5, true, false, false},
      {Enums::DIFFICULTY_EASY, 32, 1, 1, 10, 5, false, false, false},
      {Enums::DIFFICULTY_EASY, 33, 1, 1, 20, 4, false, false, false},
      {Enums::DIFFICULTY_EASY, 34, 1, 1, 30, 3, false, true, false},
      {Enums::DIFFICULTY_EASY, 37, 5, 2, 0, 5, true, false, true},
      {Enums::DIFFICULTY_EASY, 50, 0, 2, 0, 5, true, true, true},  // outside the table
  };
  for (const Case& c : cases) {
    game_->mDifficulty = c.difficulty;
    game_->mDareType = static_cast<Enums::MiniGameDareType>(c.dare);
    // The dares switch power-ups off in the shared manager, so all are turned on again before each
    // row. Otherwise dare 37 would inherit what the solo dares disabled.
    game_->GetPowerupManager()->EnableAllPowerUps(true);
    game_->InitScoringSchema();
    game_->InitializeDifficulty();
    // The dare comes last because it overrides what the difficulty has set: easy gives 5 hits per
    // speed level, and dare 33 on easy brings that down to 4.
    game_->InitializeDare();
    EXPECT_EQ(game_->mNumRounds, c.rounds) << c.dare;
    EXPECT_EQ(game_->mNumCharacters, c.characters) << c.dare;
    // The target only matters to a lone character, so the two-player rows leave it unchecked.
    if (c.characters == 1) {
      EXPECT_EQ(game_->mSoloTarget, c.target) << c.dare;
    }
    EXPECT_EQ(game_->HitsPerSpeedLevel(), c.perLevel) << c.dare;
    EXPECT_EQ(game_->mLobAllowed, c.lob) << c.dare;
    // The lob column serves for power hits as well: in these rows a dare allows both or neither.
    EXPECT_EQ(game_->mPowerHitsAllowed, c.lob) << c.dare;
    EXPECT_EQ(powerups()->IsEnabled(WallballPowerupManager::POWERUP_SUPER_BALL), c.superBall) << c.dare;
    EXPECT_EQ(powerups()->IsEnabled(WallballPowerupManager::POWERUP_WARP_BALL), c.warp) << c.dare;
  }
  game_->mDareType = Enums::DARE_NONE;
  game_->mDifficulty = Enums::DIFFICULTY_HARD;
  game_->InitScoringSchema();
  EXPECT_EQ(game_->mScoreMegaHit, 140u);
  EXPECT_EQ(game_->mScorePoint, 20u);
  game_->InitializeDare();
  EXPECT_EQ(powerups()->GetMinSpawnTime(), 0) << "normal play's power-ups wait for nothing on the disc";
  EXPECT_EQ(powerups()->GetMaxWallHits(), 6);
}

// The collections hold speeds but no hits per level. That count is a divisor in the level and the
// speed sums, so a missing value must become 1 and not stay 0. The difficulty and the solo dare
// read it from different attributes, and each has to report its own name.
TEST_F(MGWallballTest, MissingHitsPerSpeedLevelAreUsedAsOneWithALine) {
  ASSERT_TRUE(Load(Write("class mg_wallball\ncollection mg_wallball level_easy\nfloat[] ball_speed_levels = 1 2 3 4 5 6\n"
                         "collection mg_wallball dare_tweakables\nint32[] solo_easy_rally_count = 3\n")));
  game_->InitializeDifficulty();
  EXPECT_EQ(game_->HitsPerSpeedLevel(), 1);
  EXPECT_NE(attribtest::Printed().find("rallys_per_speed_level"), std::string::npos);
  game_->mDareType = static_cast<Enums::MiniGameDareType>(32);
  game_->InitializeDare();
  EXPECT_EQ(game_->HitsPerSpeedLevel(), 1);
  EXPECT_NE(attribtest::Printed().find("solo_easy_rallys_per_speed_level_override"), std::string::npos);
  // At one hit per level, 7 hits make level 7. The level itself is not capped, but the speed is:
  // the table's six entries are levels 0 to 5, so the multiplier stays at the last, 6.0.
  game_->mRallyCount = 7;
  EXPECT_EQ(game_->GetCurrentLevel(), 7);
  game_->mSpeedCount = 7;
  game_->UpdateSpeedProgression();  // no division by zero
  EXPECT_FLOAT_EQ(ball()->GetSpeedMultiplier(), 6.0f) << "past level 5 after 7 hits of one per level";
}

// Character 0 serves and nobody swings, so the ball runs out while it is character 1's turn. The
// point goes to the server, and the rally and speed counts stand at 0 because no hit was returned.
TEST_F(MGWallballTest, AnUnreturnedServeLosesTheReceiverThePoint) {
  game_->ResetRound();
  ASSERT_EQ(game_->GetActiveCharacterIndex(), 0);
  kid_->SetPlayerAsServer();
  kid_->DoServe(false);
  for (int t = 0; t < 6000 && game_->mGameState == Minigame::MGSTATE_GAME; t += 10) game_->Update(10);
  ASSERT_EQ(game_->mGameState, Minigame::MGSTATE_OUTRO);
  EXPECT_EQ(game_->mPointWinner, 0);
  EXPECT_EQ(game_->mPoints[0], 1u);
  EXPECT_EQ(game_->mPoints[1], 0u);
  EXPECT_EQ(game_->mRallyCount, 0);
  EXPECT_EQ(game_->mSpeedCount, 0);
  EXPECT_FALSE(game_->mMatchOver);
}

TEST_F(MGWallballTest, TheRallySpeedsUpToLevelFiveOver25Hits) {
  game_->ResetRound();
  // Passing the turn for the serve comes first, so that the loop below counts returns.
  game_->CycleActiveCharacter();  // the serve
  struct Step {
    int hits;
    float ball, kid;
  };
  // level = count / 5 and fraction = (count mod 5) / 5 between the table's levels.
  const Step steps[] = {{12, 1.72f, 1.28f}, {24, 2.26f, 1.76f}, {25, 2.3f, 1.8f}, {40, 2.3f, 1.8f}};
  // The steps must stay in rising order, as the loop only adds hits to the same rally. For 24 hits
  // the level is 4 and the fraction 0.8, so the ball gets 2.26, four fifths of the way from 2.1 to
  // 2.3.
  for (const Step& s : steps) {
    while (game_->mRallyCount < s.hits) game_->CycleActiveCharacter();
    game_->UpdateSpeedProgression();
    EXPECT_NEAR(ball()->GetSpeedMultiplier(), s.ball, 1e-5f) << s.hits;
    EXPECT_NEAR(kid_->GetSpeedMultiplier(), s.kid, 1e-5f) << s.hits;
  }
  EXPECT_EQ(game_->mSpeedCount, 40);
  // 40 / 5 = 8: the level goes on counting after the speeds have stopped at level 5.
  EXPECT_EQ(game_->GetCurrentLevel(), 8);
}

TEST_F(MGWallballTest, ALobCutsTheProgressionCountToAFifthRounded) {
  // The fifths are 2.4, 2.6, 0.4 and 0.6. The pairs 13 and 3 tell rounding from truncation, which
  // would give 2 and 0.
  for (const auto& c : {std::pair<int, int>{12, 2}, {13, 3}, {2, 0}, {3, 1}}) {
    game_->mSpeedCount = c.first;
    game_->mRallyCount = c.first;
    game_->ApplyLobCut();
    EXPECT_EQ(game_->mSpeedCount, c.second) << c.first;
    EXPECT_EQ(game_->mRallyCount, c.first) << "the rally count is kept";
  }
}

// Three points are the majority of five rounds. The score goes 1-0, 1-1, 2-1 and then 3-1, so the
// match ends in the fourth round and the fifth is not played.
TEST_F(MGWallballTest, ABestOfFiveEndsAtThreePoints) {
  game_->mNumRounds = 5;
  EndPointAgainst(1);
  EndPointAgainst(0);
  EndPointAgainst(1);
  EXPECT_FALSE(game_->mMatchOver);
  EXPECT_EQ(game_->mPoints[0], 2u);
  EndPointAgainst(1);
  EXPECT_TRUE(game_->mMatchOver);
  EXPECT_EQ(game_->mPoints[0], 3u);
  EXPECT_TRUE(kid_->IsCelebrating());
  EXPECT_EQ(game_->mGameState, Minigame::MGSTATE_OUTRO);
}

TEST_F(MGWallballTest, TheMatchResultsAndAReplayKeepingAWin) {
  game_->mNumRounds = 3;
  EndPointAgainst(1);
  EndPointAgainst(1);
  ASSERT_TRUE(game_->mMatchOver);
  RunOutro();
  ASSERT_EQ(game_->mGameState, Minigame::MGSTATE_POSTGAME);
  EXPECT_EQ(game_->mResult, 1);
  EXPECT_EQ(game_->mResult2, 1);
  EXPECT_EQ(game_->mResult3, 2);
  EXPECT_EQ(game_->mRecord.mWinner, 0);
  EXPECT_FALSE(game_->mRecord.mReplayAllowed);
  // The choice is only acted on by the next update in the post-game state, which clears the points
  // and the round and goes back to loading.
  game_->mPostGameChoice = 0;  // replay
  game_->Update(10);
  EXPECT_EQ(game_->mGameState, Minigame::MGSTATE_LOADING);
  EXPECT_EQ(game_->mPoints[0], 0u);
  EXPECT_EQ(game_->mRound, 0);
  // The helper forces the game state, so the replay's loading and intro are skipped.
  EndPointAgainst(0);
  EndPointAgainst(0);
  RunOutro();
  EXPECT_EQ(game_->mResult, 1) << "a match won before the replay stays won";
  // The second result follows the latest match, here lost 0-2, while the first keeps the best
  // outcome across replays.
  EXPECT_EQ(game_->mResult2, 2);
  EXPECT_EQ(game_->mRecord.mWinner, 4);
  EXPECT_TRUE(game_->mRecord.mReplayAllowed);
  EXPECT_EQ(game_->mRecord.mMatchWinner, 1);
}

// Alone, character 0 is the one who misses in the end, so the rally count decides: 10 hits meet
// the target of 10 and win, 9 do not. A loss names index 1 as the point's winner although no
// second character plays.
TEST_F(MGWallballTest, SoloTargetTenWinsOnlyAfterTenHits) {
  for (const auto& c : {std::pair<int, int>{10, 1}, {9, 2}}) {
    game_->mDareType = static_cast<Enums::MiniGameDareType>(32);
    game_->mNumCharacters = 1;
    game_->mNumRounds = 1;
    game_->mSoloTarget = 10;
    game_->mMatchOver = false;
    // A win survives into later matches, so without this reset the 1 from the first row would
    // still stand when the 9-hit row expects 2.
    game_->mResult = game_->mResult2 = 2;
    game_->mRallyCount = c.first;
    EndPointAgainst(0);
    EXPECT_TRUE(game_->mMatchOver);
    EXPECT_EQ(game_->mPointWinner, c.second == 1 ? 0 : 1);
    RunOutro();
    EXPECT_EQ(game_->mResult, c.second) << c.first;
    EXPECT_EQ(game_->mResult2, c.second) << c.first;
  }
}

TEST_F(MGWallballTest, MultiplayerRulesSetLevelDifficultyPointsPowerUpsAndMegaHits) {
  // In order: the level, the difficulty, the points needed to win, power-ups and mega hits. A
  // match that needs 3 points can last 2 x 3 - 1 = 5 rounds.
  const int rules[5] = {2, 1, 3, 0, 0};
  game_->SetRules(rules);
  game_->ProcessRules();
  EXPECT_EQ(game_->mLevel, 2);
  EXPECT_EQ(game_->mDifficulty, Enums::DIFFICULTY_MEDIUM);
  EXPECT_EQ(game_->mNumRounds, 5) << "3 to win: a match of 5";
  EXPECT_FALSE(powerups()->IsEnabled(WallballPowerupManager::POWERUP_MEGA_BOOST));
  EXPECT_FALSE(game_->mMegaHitsAllowed);
}

TEST_F(MGWallballTest, CharacterZeroServesTheEvenRounds) {
  for (int round = 0; round < 4; ++round) {
    game_->mRound = round;
    game_->ResetRound();
    EXPECT_EQ(game_->GetActiveCharacterIndex(), round % 2);
    EXPECT_EQ(kid_->IsActivePlayer(), round % 2 == 0);
    EXPECT_EQ(game_->GetInActiveCharacterIndex(), (round + 1) % 2);
  }
  // Round 3 is odd and would pick character 1, who does not exist in a solo game.
  game_->mNumCharacters = 1;
  game_->mRound = 3;
  game_->ResetRound();
  EXPECT_EQ(game_->GetActiveCharacterIndex(), 0) << "alone, character 0 always serves";
}

TEST_F(MGWallballTest, TheScoreWeighsMegaHitsWarpsSuperBallsAndPoints) {
  game_->mScoreMegaHit = 100;
  game_->mScoreWarp = 50;
  game_->mScoreSuperBall = 25;
  game_->mScorePoint = 10;
  kid_->SetMegaHitAbility(true);
  // The mega hits are made with real swings, since the game takes their number from the character.
  // Each pass gives the turn back to kid_, puts it in place, adds power and brings a new ball off
  // the wall.
  for (int k = 0; k < 2; ++k) {
    game_->mActiveIndex = 0;
    kid_->SetActivePlayer(true);
    other_->SetActivePlayer(false);
    kid_->SetPos(hmVector3(-2.0f, 0.0f, 0.0f));
    kid_->GetPowerMeter().IncrementPower(5);
    BallBackFromWall(0.75f, -6.0f);
    ASSERT_TRUE(kid_->DoSwing(WallballCharacter::SWING_FOREHAND, WallballCharacter::MODIFIER_POWER, false, 0.0f));
    // Contact comes some steps after the swing starts, so the loop waits up to 400 ms for it. The
    // further steps let the swing finish before the next pass begins.
    for (int i = 0; i < 40 && !kid_->IsHitMade(); ++i) Step(10);
    Step(10, 40);
  }
  ASSERT_EQ(kid_->GetNumMegaHits(), 2);
  kid_->ReportSuccessfulWarpBall();
  kid_->ReportSuccessfulSuperBallHit();
  game_->mPoints[0] = 3;
  // 2 x 100 + 50 + 25 + 3 x 10 = 305, the same sum the post-game screen must receive below.
  EXPECT_EQ(game_->CalcScore(0), 2u * 100u + 50u + 25u + 3u * 10u);
  EXPECT_EQ(game_->CalcScore(1), 0u);
  // The post-game screen is given the scores and the statistics, not only
  // the winner.
  WallballRecord record;
  game_->BuildPostGameRecord(record);
  PostGameInfo info;
  MGWallball::FillPostGameInfo(record, info);
  EXPECT_EQ(info.mScores[0], 305);
  EXPECT_EQ(info.mScores[1], 0);
  EXPECT_EQ(info.mCharacterCount, 2);
  EXPECT_EQ(info.mStatCount, 4u);
  EXPECT_EQ(info.mStats[0][0], 2) << "mega hits";
  EXPECT_EQ(info.mStats[0][1], 1) << "warp balls";
  EXPECT_EQ(info.mStats[0][2], 1) << "super-ball hits";
}

TEST_F(MGWallballTest, TheStateTimeRunsWhilePaused) {
  game_->mGameState = Minigame::MGSTATE_LOADING;
  game_->mStateMs = 0;
  game_->mPaused = true;
  // 2001 x 10 ms is 20010 ms, just past the loading limit. The time is added even when the pause
  // holds back the rest of the update, which is why a single update after the pause is enough to
  // leave loading.
  for (int i = 0; i < 2001; ++i) game_->Update(10);
  EXPECT_EQ(game_->mStateMs, 20010u);
  EXPECT_EQ(game_->mGameState, Minigame::MGSTATE_LOADING) << "nothing else runs while paused";
  game_->mPaused = false;
  game_->Update(10);
  EXPECT_EQ(game_->mGameState, Minigame::MGSTATE_INTRO) << "the 20000 ms loading limit had passed";
}

TEST_F(MGWallballTest, GesturesOfTheIntroAreIgnoredAndThoseOfTheGameServe) {
  // Gesture calls carry a player number, and this ties player 0 to kid_. Without it the gestures
  // would reach nobody and the intro check would prove nothing.
  kid_->SetPlayerControl(0);
  game_->mNumLocalPlayers = 1;
  game_->ChangeGameState(Minigame::MGSTATE_INTRO);
  kid_->SetPlayerAsServer();
  game_->ProcessHitForehandGesture(0);
  game_->ProcessServeTossGesture(0);
  EXPECT_TRUE(kid_->IsPlayerWaitingToServe());
  game_->ChangeGameState(Minigame::MGSTATE_GAME);
  EXPECT_TRUE(kid_->IsPlayerWaitingToServe()) << "the game state gives the server the ball";
  game_->OnPauseMenuLoaded();
  game_->ProcessHitForehandGesture(0);
  EXPECT_TRUE(kid_->IsPlayerWaitingToServe()) << "all gestures wait while the pause menu is loaded";
  game_->OnPauseContinue();
  // The same forehand gesture that was ignored twice now starts the serve, so the state and the
  // menu were what held it back.
  game_->ProcessHitForehandGesture(0);
  EXPECT_TRUE(kid_->IsPlayerServing());
}

TEST_F(MGWallballTest, AResetFromThePauseMenuRestartsTheMatch) {
  // Once the HUD is loaded the restart can go straight to the intro; otherwise it has to pass
  // through loading again. The round, the points and the state time are cleared either way.
  for (const bool hud : {true, false}) {
    game_->mRound = 2;
    game_->mPoints[0] = 1;
    game_->mPoints[1] = 1;
    game_->mHudLoaded = hud;
    game_->mGameState = Minigame::MGSTATE_GAME;
    game_->OnPauseReset();
    EXPECT_EQ(game_->mRound, 0);
    EXPECT_EQ(game_->mPoints[0], 0u);
    EXPECT_EQ(game_->mPoints[1], 0u);
    EXPECT_EQ(game_->GetActiveCharacterIndex(), 0);
    EXPECT_EQ(game_->mGameState, hud ? Minigame::MGSTATE_INTRO : Minigame::MGSTATE_LOADING);
    EXPECT_EQ(game_->mStateMs, 0u);
  }
}

TEST_F(MGWallballTest, TheServeBubbleShowsOnlyWhileTheServerWaitsInTheGame) {
  game_->ResetRound();
  kid_->SetPlayerAsServer();
  game_->mGameState = Minigame::MGSTATE_INTRO;
  // The results tell the changes apart from the steady states: -1 is hidden and stays so, 1 has
  // just appeared, 2 is still up, 0 has just gone. 1 and 0 come for one update, so each sound
  // plays once per change.
  EXPECT_EQ(game_->UpdateServeBubble(), -1);
  game_->mGameState = Minigame::MGSTATE_GAME;
  EXPECT_EQ(game_->UpdateServeBubble(), 1) << "shown (HUD sound 28)";
  EXPECT_EQ(game_->UpdateServeBubble(), 2) << "kept and moved";
  kid_->DoServe(false);
  EXPECT_EQ(game_->UpdateServeBubble(), 0) << "hidden at the first update after the serve (HUD sound 29)";
  EXPECT_EQ(game_->UpdateServeBubble(), -1);
  int x = 0, y = 0;
  MGWallball::ServeBubbleScreenPoint(0.0f, 0.0f, true, x, y);
  EXPECT_EQ(x, 382);
  EXPECT_EQ(y, 240);
  // Height moves up the screen as y grows: 240 - 0.5 x 240 = 120. The 45 taken off x is the same
  // as in the centred case above, where 427 - 45 = 382.
  MGWallball::ServeBubbleScreenPoint(0.5f, 0.5f, false, x, y);
  EXPECT_EQ(x, 427 + 160 - 45) << "427 x 0.5 x 0.7494145 = 160.0, truncated";
  EXPECT_EQ(y, 120);
}

// The weight is 1.2 x ms / 4000 and is held at 1.2 from 4000 ms on, so half the time gives half
// the weight.
TEST_F(MGWallballTest, TheCameraWeightGrowsOver4000Ms) {
  EXPECT_FLOAT_EQ(MGWallball::CameraWeight(0), 0.0f);
  EXPECT_FLOAT_EQ(MGWallball::CameraWeight(2000), 0.6f);
  EXPECT_FLOAT_EQ(MGWallball::CameraWeight(4000), 1.2f);
  EXPECT_FLOAT_EQ(MGWallball::CameraWeight(9000), 1.2f);
}

TEST_F(MGWallballTest, TheCourtTablesPlaceTheThreeCourts) {
  struct Case {
    int level;
    hmVector3 origin;
    float direction;
  };
  // Level 1: cos 3.9 = -0.725932, sin 3.9 = -0.687766; the tweak (1.15, 0, 0.2)
  // turns to (1.15 cos + 0.2 sin, 0, -1.15 sin + 0.2 cos) = (-0.972375, 0, 0.645745).
  // Level 2: cos 3.88 = -0.739542, sin 3.88 = -0.673111; (0.7, 0, -0.06) turns
  // to (-0.477292, 0, 0.515550).
  const Case cases[] = {{0, hmVector3(-4.21f, 0.0f, -63.2f), 0.0f},
                        {1, hmVector3(-35.682375f, 1.27f, 25.365745f), 3.9f},
                        {2, hmVector3(41.572708f, 0.62f, 31.73555f), 3.88f}};
  // The origin is the court's base plus its turned tweak: for level 1, x is -34.71 - 0.972375 =
  // -35.682375 and z is 24.72 + 0.645745 = 25.365745. Points are row vectors, so the translation
  // sits in row 3 and the first row is (cos, 0, -sin).
  for (const Case& c : cases) {
    game_->mLevel = c.level;
    game_->BuildCourtTransform();
    const hmMatrix4& m = game_->mCourtTransform;
    EXPECT_NEAR(m(3, 0), c.origin.x, 1e-4f) << c.level;
    EXPECT_NEAR(m(3, 1), c.origin.y, 1e-4f) << c.level;
    EXPECT_NEAR(m(3, 2), c.origin.z, 1e-4f) << c.level;
    EXPECT_NEAR(m(0, 0), std::cos(c.direction), 1e-5f);
    EXPECT_NEAR(m(0, 2), -std::sin(c.direction), 1e-5f);
  }
  // Level 0 on the test school's south yard: court x -5 to 4 and z -2.9 to 2.9.
  game_->mLevel = 0;
  game_->BuildCourtTransform();
  hmVector3 a, b, eye;
  // Level 0 has no turn, so a court point only shifts by the origin: -5 - 4.21 = -9.21 in x and
  // -2.9 - 63.2 = -66.1 in z.
  hmMult(hmVector3(-5.0f, 0.0f, -2.9f), game_->mCourtTransform, a);
  hmMult(hmVector3(4.0f, 0.0f, 2.9f), game_->mCourtTransform, b);
  hmMult(MGWallball::kCameraCenterPos, game_->mCourtTransform, eye);
  EXPECT_NEAR(a.x, -9.21f, 1e-4f);
  EXPECT_NEAR(a.z, -66.1f, 1e-4f);
  EXPECT_NEAR(b.x, -0.21f, 1e-4f);
  EXPECT_NEAR(b.z, -60.3f, 1e-4f);
  // The camera's own x is -11.86 + 4.21 = -7.65, which is 2.65 behind the court's back edge at -5.
  EXPECT_NEAR(eye.x, -11.86f, 1e-4f);
}

TEST_F(MGWallballTest, ALevelWithoutACourtEndsTheGameWithALine) {
  // A game of its own, apart from the fixture's, because Initialize is the call under test. The
  // tables cover levels 0 to 2, so level 3 must go straight to teardown and still allow Update and
  // UnInitialize afterwards.
  MGWallball game(nullptr);
  game.SetLevel(3);
  game.Initialize(nullptr);
  EXPECT_EQ(game.mGameState, Minigame::MGSTATE_WAIT_FOR_TEARDOWN);
  EXPECT_NE(attribtest::Printed().find("level 3 has no court"), std::string::npos);
  EXPECT_EQ(game.Update(10), 2) << "no walkable world to fade: the game ends";
  game.UnInitialize();
}

}  // namespace
