// The dribbling game on the school's court: the meter through a beat, the
// window a toss must hit, the streak that wins, marbles once, the throw after
// a win and the end three seconds later.
#include <gtest/gtest.h>

#include "core/enums.h"
#include "engine/cameras/cameramanager.h"
#include "engine/physics/physicsrigidbody.h"
#include "minigames/court/dribblingmanager.h"
#include "tests/minigames/court/freethrow_fixture.h"

namespace freethrowtest {
namespace {

// The meter rises from 0.67 to 1 over the first fifth of the beat, falls evenly to 0 as the window
// opens at 30 % left, and climbs back to 0.67 by the end. Both ends of the beat give the same
// value, so the meter does not jump when the beat restarts.
TEST(DribblingMeter, ThroughOneBeat) {
  const struct {
    int timer;
    float meter;
  } cases[] = {
      {1000, 0.67f},  // the beat's start
      {800, 1.0f},    // 80 % left
      {550, 0.5f},
      {300, 0.0f},    // the window opens
      {150, 0.37f},   // half-way through it
      {0, 0.67f},
  };
  for (const auto& c : cases) EXPECT_NEAR(DribblingManager::MeterValue(c.timer, 1000), c.meter, 1e-5f) << c.timer;
}

class Dribbling : public FreeThrowTest {
 protected:
  void SetUp() override {
    FreeThrowTest::SetUp();
    CameraManager::Get()->Initialize(CAMERA_HINGE, 0);
    // Facing 0 points the kid along +z, which the throw's velocity is checked against.
    kid_->mState.SetRot(0.0f);
    dribbling_ = new DribblingManager;
    // Brings in the school_area figures of the fixture's database: a 1000 ms beat, 20000 ms on the
    // clock, three dribbles to win and 4 marbles.
    dribbling_->ChangeArea(Enums::AREA_SCHOOL);
  }
  void TearDown() override {
    // The manager goes first, while the physics world and the display it works with still exist.
    delete dribbling_;
    FreeThrowTest::TearDown();
  }
  // Started, with the camera in: the beat's first 1000 ms begin.
  void Start() {
    dribbling_->StartUp();
    ASSERT_EQ(dribbling_->mState, DribblingManager::DRIBBLING_CAMERA_IN);
    for (int t = 0; t < 800; t += 16) {
      CameraManager::Get()->Update(16);
      // The camera's update is what ends the camera-in state. Leaving the loop before the
      // manager's own update keeps the beat timer at exactly 1000, which the tests count down
      // from.
      if (dribbling_->mState != DribblingManager::DRIBBLING_CAMERA_IN) break;
      dribbling_->Update(16);
    }
    ASSERT_TRUE(dribbling_->mBeatGameActive);
    ASSERT_EQ(dribbling_->mBeatTimer, 1000);
  }
  void Step(int ms, bool toss = false) {
    // The toss is delivered before the update, so the timer value a test has just checked is the
    // one the toss belongs to.
    if (toss) {
      Vorn::Zemba::ZembaOutput out;
      out.channel = 0;
      DribblingManager::DribbleCallback(&out, dribbling_);
    }
    dribbling_->Update(ms);
  }
  // Tosses as the beat's timer shows 100 ms left.
  void TossOnTheBeat() {
    while (dribbling_->mBeatTimer > 100) Step(10);
    // With 100 ms left the toss is well inside the 300 ms window, and the beat restarts at 1000,
    // so this can be called again at once.
    Step(10, true);
  }
  DribblingManager* dribbling_ = nullptr;
};

TEST_F(Dribbling, OnlyTheLast30PercentOfTheBeatCounts) {
  Start();
  for (int i = 0; i < 20; ++i) Step(10);
  EXPECT_NEAR(hud_.mDribbleValue, 1.0f, 1e-5f) << "the meter with 80 % of the beat left";
  for (int i = 0; i < 49; ++i) Step(10);
  ASSERT_EQ(dribbling_->mBeatTimer, 310);
  Step(10, true);
  EXPECT_EQ(dribbling_->mStreak, 0) << "310 ms before the end";
  EXPECT_NEAR(hud_.mDribbleValue, 0.0f, 1e-5f) << "the meter as the window opens";
  Step(10);
  // The early toss did not restart the beat: the timer simply went on from 310 to 300 to 290.
  ASSERT_EQ(dribbling_->mBeatTimer, 290);
  Step(10, true);
  EXPECT_EQ(dribbling_->mStreak, 1) << "290 ms before the end";
  EXPECT_EQ(dribbling_->mBeatTimer, 1000) << "the beat starts again";
  // A whole window missed.
  for (int i = 0; i < 100; ++i) Step(10);
  // Those 100 steps of 10 ms use up a full beat without a toss, which breaks the streak and starts
  // the next beat.
  EXPECT_EQ(dribbling_->mStreak, 0);
  EXPECT_EQ(dribbling_->mBeatTimer, 1000);
}

TEST_F(Dribbling, AWinPaysOnceAndTheNextTossAfterTwoSecondsThrowsTheBall) {
  // The second round plays the same game again after a complete win and throw, to show that
  // everything restarts but the 4 marbles are not paid twice.
  for (int round = 0; round < 2; ++round) {
    Start();
    EXPECT_EQ(hud_.mTimerVisible, 1);
    EXPECT_EQ(hud_.mCounterVisible, 1);
    EXPECT_TRUE(hud_.mDribbleVisible);
    const int before = CharacterProfile::mInstance->GetTotalMarbleCount();
    for (int i = 0; i < 3; ++i) {
      TossOnTheBeat();
      EXPECT_EQ(hud_.mCounter[0], i + 1);
      EXPECT_EQ(hud_.mCounter[1], 3);
    }
    EXPECT_FALSE(dribbling_->mBeatGameActive) << "won";
    EXPECT_EQ(hud_.mBanner[0], 0) << "the win banner";
    EXPECT_EQ(hud_.mBanner[1], 1);
    EXPECT_FALSE(hud_.mDribbleVisible);
    EXPECT_EQ(hud_.mTimerVisible, 0);
    EXPECT_EQ(hud_.mCounterVisible, 0);
    EXPECT_EQ(CharacterProfile::mInstance->GetTotalMarbleCount() - before, round == 0 ? 4 : 0) << round;
    EXPECT_EQ(Saved().mDribblingBeaten[Enums::AREA_SCHOOL], 1);
    EXPECT_EQ(hud_.Recorded().mMicroGame, 2) << "the game's display gone";
    // Twenty steps of 100 ms, each with a toss, add up to exactly 2000 ms, which is still too
    // early; the 16 ms step after them crosses the limit.
    for (int t = 0; t < 2000; t += 100) Step(100, true);
    EXPECT_EQ(dribbling_->mState, DribblingManager::DRIBBLING_PLAYING) << "tosses in the first 2000 ms";
    EXPECT_EQ(hud_.mBanner[1], 0) << "the banner gone after 2000 ms";
    Step(16, true);
    ASSERT_EQ(dribbling_->mState, DribblingManager::DRIBBLING_THROWING);
    EXPECT_EQ(kid_->mActionLockMs, 600);
    // The ball stays in the hand after this 200 ms step and is released within the next 30.
    Step(200);
    EXPECT_EQ(dribbling_->mState, DribblingManager::DRIBBLING_THROWING);
    Step(30);
    ASSERT_EQ(dribbling_->mState, DribblingManager::DRIBBLING_THROWN);
    ASSERT_NE(dribbling_->mBody, nullptr);
    const hmVector3 v = dribbling_->mBody->GetLinearVelocity();
    EXPECT_NEAR(v.x, 0.0f, 1e-5f);
    EXPECT_NEAR(v.y, 1.0f, 1e-5f);
    EXPECT_NEAR(v.z, 12.0f, 1e-5f) << "along the kid's facing";
    // The test steps the physics world itself here, so the thrown ball moves while the three
    // seconds run.
    for (int t = 0; t < 3000; t += 100) {
      physics_->Update(100);
      Step(100);
    }
    EXPECT_EQ(dribbling_->mState, DribblingManager::DRIBBLING_THROWN) << "3000 ms is not more";
    Step(16);
    EXPECT_EQ(dribbling_->mState, DribblingManager::DRIBBLING_IDLE);
    EXPECT_EQ(dribbling_->mBody, nullptr);
    // The resting place is ball_position from the database, whose z is -50.
    EXPECT_EQ(dribbling_->mBallPosition.z, -50.0f) << "back at rest";
  }
}

TEST_F(Dribbling, TheClockRunningOutEndsTheGame) {
  Start();
  // No toss is made, so beat after beat is missed; that alone does not end the game. After 200
  // steps the clock stands at exactly 0, and the next 16 ms take it below.
  for (int t = 0; t < 20000; t += 100) Step(100);
  EXPECT_EQ(dribbling_->mState, DribblingManager::DRIBBLING_PLAYING) << "20 s are not below 0";
  Step(16);
  EXPECT_EQ(dribbling_->mState, DribblingManager::DRIBBLING_IDLE);
  EXPECT_EQ(hud_.mBanner[0], 1) << "the lose banner";
  EXPECT_EQ(hud_.mBanner[1], 1);
  EXPECT_EQ(CameraManager::Get()->GetCameraType(0), CAMERA_HINGE) << "the camera moved back";
}

}  // namespace
}  // namespace freethrowtest
