// The dart shootout from its set-up on the test course: the database's
// scoring, dares and time limit, the states from the instructions to the
// post-game screen, and a replay.
#include <gtest/gtest.h>

#include <string>

#include "dartshootout_fixture.h"
#include "engine/cameras/cameramanager.h"
#include "minigames/flight/dartshootoutcamera.h"
#include "shootout_course.h"

namespace dartstest {
namespace {

// Plays the whole game on a course given as text, using only Update and the calls that the screens
// make: OnPlay, OnHudLoadComplete, OnReplay and OnDone. Each of them is acted on in a later
// Update, so the tests step at least one frame before they look at the state.
class ShootoutGameTest : public ShootoutCourseTest {
 protected:
  void SetUp() override { SetUpOn(std::string(kCourse) + kTargetsAndScoring); }
  Camera* Rail() { return MGDartShootout::GetRailCamera(); }
  // Frames of 16 ms until the state is reached or the frames run out.
  bool RunUntil(int state, int frames) {
    // The state is checked before each frame, so a state already reached costs no update. The
    // limit counts frames: 400 are 6.4 s and 7000 are 112 s.
    for (int i = 0; i < frames && game_->mGameState != state; ++i) game_->Update(16);
    return game_->mGameState == state;
  }
};

TEST_F(ShootoutGameTest, TheSetUpReadsTheScoringTheDareAndTheTimeLimit) {
  // The difficulty is set before Initialize because the set-up depends on it: the boss pool of 30
  // checked below is Easy's.
  game_->mDifficulty = Enums::DIFFICULTY_EASY;
  game_->Initialize(nullptr);
  game_->SetDareType(static_cast<Enums::MiniGameDareType>(9));
  EXPECT_EQ(game_->mGameState, Minigame::MGSTATE_PREGAME);
  EXPECT_EQ(game_->mTimeLimit, 90);
  EXPECT_EQ(game_->GetTargetScoreValue(Enums::DS_TARGET_HOSTILE_FLIP), 150);
  EXPECT_EQ(game_->GetTargetScoreValue(Enums::DS_TARGET_INNOCENT_BOARD), -50);
  EXPECT_EQ(game_->GetMegaShotPoints(), 200);
  EXPECT_EQ(game_->GetShieldedDartPoints(), 25);
  EXPECT_EQ(game_->GetDartUpgradeScoreMultiplier(), 2);
  EXPECT_EQ(game_->mDarePoints, 1000);
  EXPECT_EQ(game_->mDareHealth, 50);
  EXPECT_EQ(game_->mDareTime, 41);
  EXPECT_EQ(game_->mBossHealthPool, 30);
  EXPECT_EQ(game_->mTargetManager->GetDefCount(), 3);
  EXPECT_EQ(game_->mTargetManager->GetTargetDef(MGID("HOST"))->mPoints, 150);
  ASSERT_NE(Rail(), nullptr);
  EXPECT_TRUE(Near(Rail()->GetPos(false), hmVector3(-40.0f, 1.2f, 20.0f)));
  EXPECT_TRUE(Near(game_->mZ, hmVector3(0.0f, 0.0f, 1.0f))) << "the camera looks down -z";
  // The player stands 0.43 in front of the camera. As the camera looks down -z, that is subtracted
  // from z: 20 - 0.43 = 19.57.
  EXPECT_TRUE(Near(game_->mPlayerPos, hmVector3(-40.0f, 1.2f, 20.0f - 0.43f)));

  game_->mDifficulty = Enums::DIFFICULTY_HARD;
  game_->SetDareType(static_cast<Enums::MiniGameDareType>(15));
  // The dare's time depends on the difficulty, 41 s on Easy and 35 s on Hard, and is read again by
  // SetDareType without a new Initialize.
  EXPECT_EQ(game_->mDareTime, 35);
}

TEST_F(ShootoutGameTest, TheCourseRunsFromTheInstructionsToThePostGameScreenAndIsWon) {
  game_->Initialize(nullptr);
  game_->Update(16);
  EXPECT_EQ(game_->mGameState, Minigame::MGSTATE_PREGAME) << "until the instructions are accepted";
  game_->OnPlay();
  game_->Update(16);
  EXPECT_EQ(game_->mGameState, Minigame::MGSTATE_INTRO);
  game_->Update(1000);
  EXPECT_FALSE(game_->mPhysicsReleased) << "nothing until the HUD has loaded";
  game_->OnHudLoadComplete();
  ASSERT_TRUE(RunUntil(Minigame::MGSTATE_GAME, 400));
  EXPECT_TRUE(game_->mStartAnimPlayed);

  // Encounter 0 is shield-only and ends by its timeout; the course then walks on.
  ASSERT_TRUE(RunUntil(Minigame::MGSTATE_OUTRO, 7000));
  // The outro is also reached by losing or by running out of time, so this flag is what shows that
  // the course was walked to its end.
  EXPECT_TRUE(game_->mEncounterManager->mCourseFinished);
  EXPECT_TRUE(Near(Rail()->GetPos(false), hmVector3(-40.0f, 1.2f, -20.0f), 0.1f)) << "at the last encounter";
  ASSERT_TRUE(RunUntil(Minigame::MGSTATE_POSTGAME, 200));
  EXPECT_EQ(game_->mResult, 1);
  EXPECT_EQ(game_->mPostGame.mWinner, 0);

  // A replay: full clip and health, the camera back at encounter 0, intro again.
  game_->mGuns[0]->mClip = 2;
  // Clip and health are lowered first, so that the 10s below prove a refill and not values that
  // were never touched.
  game_->SetTeamHealth(3);
  game_->OnReplay();
  game_->Update(16);
  EXPECT_EQ(game_->mGameState, Minigame::MGSTATE_INTRO);
  EXPECT_EQ(game_->mGuns[0]->mClip, 10);
  EXPECT_EQ(game_->GetTeamHealth(), 10);
  EXPECT_TRUE(Near(Rail()->GetPos(false), hmVector3(-40.0f, 1.2f, 20.0f)));
  EXPECT_EQ(game_->mEncounterManager->mIndex, 0);

  game_->OnDone();
  // The replay has put the game back in its intro, so the post-game state is set by hand for
  // OnDone to be acted on.
  game_->mGameState = Minigame::MGSTATE_POSTGAME;
  game_->Update(16);
  EXPECT_EQ(game_->mGameState, Minigame::MGSTATE_WAIT_FOR_TEARDOWN);
  EXPECT_EQ(game_->Update(16), WorldMan::kEnded);
}

TEST_F(ShootoutGameTest, APointsDareWithNothingShotEndsByTheTimeLimitNotWon) {
  game_->Initialize(nullptr);
  game_->SetDareType(static_cast<Enums::MiniGameDareType>(9));
  game_->OnPlay();
  game_->Update(16);
  game_->OnHudLoadComplete();
  ASSERT_TRUE(RunUntil(Minigame::MGSTATE_GAME, 400));
  ASSERT_TRUE(RunUntil(Minigame::MGSTATE_OUTRO, 7000));
  EXPECT_FALSE(game_->mEncounterManager->mCourseFinished);
  // The game time is in ms and the limit in seconds. 7000 frames cover 112 s, enough to get past
  // the 90. Without a dare the same course reaches its end; here the limit stops it first.
  EXPECT_GT(game_->mGameTime, 90000.0f);
  EXPECT_EQ(game_->mResult3, 2) << "below the dare's points";
  ASSERT_TRUE(RunUntil(Minigame::MGSTATE_POSTGAME, 200));
  EXPECT_EQ(game_->mResult, 2);
}

}  // namespace
}  // namespace dartstest
