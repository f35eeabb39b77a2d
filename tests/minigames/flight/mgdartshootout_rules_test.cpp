// The dart shootout's rules: winning, the dares, bullet time, the timer, the
// boss pools, accuracy, the best player, the enemies' aim point and the aim
// target.
#include <gtest/gtest.h>

#include "dartshootout_fixture.h"

namespace dartstest {
namespace {

// Sets up a finished or running game directly and lets a single update judge it, so that each rule
// can be tested at an exact time, score and health without playing a course.
class DartRulesTest : public DartShootoutTest {
 protected:
  // A game in its game state whose course is finished (or not) at a game time.
  void Play(int dare, bool finished, float gameTimeMs, int score = 0, int health = 10, bool upgrade = false) {
    // The upgrade raises the team's full health from 10 to 15, which changes what a given health
    // is worth in percent.
    Team(upgrade);
    DSEncounterManager* e = Encounters();
    e->mCourseFinished = finished;
    game_->mDareType = static_cast<Enums::MiniGameDareType>(dare);
    game_->mDarePoints = 100;
    game_->mDareHealth = 50;
    game_->mDareTime = 41;
    game_->mTimeLimit = 90;
    game_->mGameTime = gameTimeMs;
    game_->AddScore(0, score);
    game_->SetTeamHealth(health);
    // An update of 0 ms leaves the game time as given, so the rules judge exactly the value passed
    // in.
    game_->UpdateGame(0);
  }
  // The outro through to the post-game screen.
  void Outro() {
    ASSERT_EQ(game_->mGameState, Minigame::MGSTATE_OUTRO);
    // The clock is put at the end of the outro, so that an update of 0 ms is enough to finish it.
    game_->mClock = MGDartShootout::kOutroMs;
    game_->UpdateOutro(0);
    EXPECT_EQ(game_->mGameState, Minigame::MGSTATE_POSTGAME);
  }
};

TEST_F(DartRulesTest, AFinishedCourseIsWonAndALostOneAllowsAReplay) {
  Play(-1, true, 30000.0f);
  // Scored after the end of the game was decided, and still part of the post-game record checked
  // below.
  game_->AddScore(0, 150);
  Outro();
  EXPECT_EQ(game_->mPostGame.mWinner, 0);
  EXPECT_EQ(game_->mResult, 1);
  EXPECT_EQ(game_->mResult2, 1);
  // The screen's record: one player with three statistics and the score, no replay.
  EXPECT_EQ(game_->mPostGame.mPlayerCount, 1);
  EXPECT_EQ(game_->mPostGame.mStatCount, 3u);
  EXPECT_EQ(game_->mPostGame.mScores[0], 150);
  EXPECT_EQ(game_->mPostGame.mReplayAllowed, 0);

  // Play() builds a team and encounters of its own, so the parts of the first game have to go
  // first, and the state must be back in the game for the rules to run.
  game_->DestroyParts();
  game_->mGameState = Minigame::MGSTATE_GAME;
  Play(-1, false, 30000.0f, 0, 0);  // the team's health ran out
  Outro();
  EXPECT_EQ(game_->mPostGame.mWinner, 4);
  EXPECT_EQ(game_->mPostGame.mReplayAllowed, 1);
  EXPECT_EQ(game_->mResult, 2);
}

TEST_F(DartRulesTest, DaresAreMetOrFailedAtTheEndOfTheGame) {
  struct Row {
    int dare;
    bool finished;
    // In ms. A cleared course is judged by whole seconds, so 41900 counts as 41 and meets a dare
    // of 41 while 42000 fails. A course still running is already lost at 41001.
    float gameTime;
    // The health is turned into a whole percentage and compared with the 50 set in Play(): 5 of 10
    // just meets it, and 7 of 15 is 700 / 15, cut to 46, and fails.
    int score, health;
    bool upgrade;
    int result;  // 1 met, 2 failed
    const char* why;
  } rows[] = {
      {9, true, 30000.0f, 100, 10, false, 1, "points equal to the dare's"},
      {9, true, 30000.0f, 99, 10, false, 2, "one point short"},
      {12, true, 30000.0f, 0, 5, false, 1, "health 5 of 10 is 50 percent"},
      {12, true, 30000.0f, 0, 4, false, 2, "health 4 of 10"},
      {12, true, 30000.0f, 0, 7, true, 2, "health 7 of 15 is 46 percent"},
      {15, true, 41900.0f, 0, 10, false, 1, "cleared at 41.9 s against 41"},
      {15, true, 42000.0f, 0, 10, false, 2, "cleared at 42.0 s"},
      {15, false, 41001.0f, 0, 10, false, 2, "the dare time ran out with targets left"},
  };
  for (const Row& r : rows) {
    game_->mGameState = Minigame::MGSTATE_GAME;
    // The row before may have left its elimination second behind, which would stand in for this
    // row's time.
    game_->mEliminationSecond = -1;
    Play(r.dare, r.finished, r.gameTime, r.score, r.health, r.upgrade);
    EXPECT_EQ(game_->mGameState, Minigame::MGSTATE_OUTRO) << r.why;
    EXPECT_EQ(game_->mResult3, r.result) << r.why;
    game_->DestroyParts();
  }
}

TEST_F(DartRulesTest, APointsDareTimedOutWithTargetsLeftIsNotWon) {
  Play(9, false, 90001.0f, 500);
  // mResult3 holds the outcome of the dare alone, mResult that of the game; here the two differ.
  EXPECT_EQ(game_->mResult3, 1) << "the points were made";
  Outro();
  EXPECT_EQ(game_->mResult, 2) << "but the course was not finished";
  EXPECT_EQ(game_->mPostGame.mWinner, 4);
}

TEST_F(DartRulesTest, NoTimeLimitBeforeItRunsOutOrOutsideTheTimedDares) {
  Play(9, false, 90000.0f);
  EXPECT_EQ(game_->mGameState, Minigame::MGSTATE_GAME) << "90 s exactly is still within the limit";
  game_->DestroyParts();
  // Ten times the limit without a dare, and the game goes on: mTimeLimit alone does not end it.
  Play(-1, false, 900000.0f);
  EXPECT_EQ(game_->mGameState, Minigame::MGSTATE_GAME);
}

TEST_F(DartRulesTest, BulletTimeRunsTheGameClockAtThreeTenths) {
  Team();
  Fx();
  game_->EnableBulletTime(hmVector3(0.0f, 0.0f, 0.0f));
  game_->UpdateGame(1000);
  // 1000 ms of real time count as 1000 * 0.3 = 300. After bullet time the next 1000 count in full
  // and make 1300.
  EXPECT_NEAR(game_->mGameTime, 300.0f, 1e-3f);
  game_->DisableBulletTime();
  game_->UpdateGame(1000);
  EXPECT_NEAR(game_->mGameTime, 1300.0f, 1e-3f);
}

TEST_F(DartRulesTest, TheTimerCountsDownWholeSecondsAndStopsAtTheElimination) {
  // Only whole seconds are taken off: 12345 ms is 12, and 90 - 12 = 78. The -1 stands for no
  // elimination yet.
  EXPECT_EQ(MGDartShootout::TimerSeconds(90, 12345.0f, -1), 78);
  // Once there is an elimination second it replaces the running time: 90 - 41 = 49, although 60 s
  // have passed.
  EXPECT_EQ(MGDartShootout::TimerSeconds(90, 60000.0f, 41), 49);
  Play(9, true, 41900.0f);
  EXPECT_EQ(game_->mEliminationSecond, 41);
}

TEST_F(DartRulesTest, BossPoolsByDifficulty) {
  const int pools[4] = {30, 45, 60, 75};
  for (int d = 0; d < 4; ++d)
    EXPECT_EQ(MGDartShootout::BossHealth(static_cast<Enums::MiniGameDifficultyLevel>(d)), pools[d]) << d;
  EXPECT_STREQ(MGDartShootout::BossName(1, Enums::DIFFICULTY_HARD), "mg_ds_brody");
  EXPECT_STREQ(MGDartShootout::BossName(1, Enums::DIFFICULTY_EXPERT), "g_stickerking");
  EXPECT_STREQ(MGDartShootout::CourseName(7), "course00");
  EXPECT_EQ(MGDartShootout::CourseArea(7), 4);
  EXPECT_EQ(MGDartShootout::CourseArea(1), 3);
}

TEST_F(DartRulesTest, AccuracyAndTheBestPlayer) {
  // 700 / 9 is 77.8 and is cut, not rounded. No shots at all give 0 instead of a division by zero.
  EXPECT_EQ(DSTeam::Accuracy(7, 9), 77);
  EXPECT_EQ(DSTeam::Accuracy(0, 0), 0);
  const int equal[3] = {40, 70, 70};
  // Players 1 and 2 tie at 70 and the lower index wins. In the same way player 0 is best when
  // nobody has scored.
  EXPECT_EQ(MGDartShootout::BestPlayer(equal, 3), 1);
  const int none[2] = {0, 0};
  EXPECT_EQ(MGDartShootout::BestPlayer(none, 2), 0);

  Team();
  game_->AddShotFired(0);
  game_->AddShotFired(0);
  game_->AddShotHit(0, hmVector3(0.0f, 0.0f, 0.0f));
  Encounters()->mCourseFinished = true;
  game_->UpdateGame(0);
  EXPECT_EQ(game_->mTeam->GetAccuracy(0), 50);
}

TEST_F(DartRulesTest, EnemiesAimNearThePlayer) {
  const hmVector3 p(1.0f, 2.0f, 3.0f), x(1.0f, 0.0f, 0.0f), y(0.0f, 1.0f, 0.0f), z(0.0f, 0.0f, 1.0f);
  // The two draws count in thousandths around a middle: 150 - 100 gives 0.05 to the side, 100 - 65
  // gives 0.035 up, and 0.2 is added along z. On a wide screen the first draw wraps at 270, so 540
  // becomes 0 and the side offset is -0.135.
  EXPECT_TRUE(Near(MGDartShootout::PlayerPosWithOffset(p, x, y, z, false, 150, 100),
                   hmVector3(1.05f, 2.035f, 3.2f)));
  // Wide screen spreads 0.135 either side: 270 - 135 = 135 thousandths.
  EXPECT_TRUE(Near(MGDartShootout::PlayerPosWithOffset(p, x, y, z, true, 270 + 270, 0),
                   hmVector3(1.0f - 0.135f, 2.0f - 0.065f, 3.2f)));
}

TEST_F(DartRulesTest, TheAimTargetIsWhereTheRayHitsOrSevenMetresOn) {
  const hmVector3 p(0.0f, 1.0f, 0.0f), n(0.0f, 0.0f, -1.0f);
  // A hit at 0.4 of the way lies 6 m out, as on a ray of 15 m. Without a hit the fraction is
  // ignored and the point is 7 m on.
  EXPECT_TRUE(Near(MGDartShootout::AimTarget(p, n, true, 0.4f), hmVector3(0.0f, 1.0f, -6.0f)));
  EXPECT_TRUE(Near(MGDartShootout::AimTarget(p, n, false, 0.4f), hmVector3(0.0f, 1.0f, -7.0f)));
}

TEST_F(DartRulesTest, BulletTimeHitsScoreByTheirCount) {
  game_->mScoring.mBulletTimeHitPoints[0] = 10;
  game_->mScoring.mBulletTimeHitPoints[1] = 20;
  game_->mScoring.mBulletTimeHitPoints[2] = 40;
  // Counts 0 and 1 both earn the first entry, 2 the second and 3 the third. Higher counts stay at
  // the third, so the index never leaves the table.
  const int expected[5] = {10, 10, 20, 40, 40};
  for (int count = 0; count < 5; ++count) {
    game_->mBulletTimeHitCount = count;
    EXPECT_EQ(game_->GetBulletTimeDartHitScore(), expected[count]) << count;
  }
}

}  // namespace
}  // namespace dartstest
