// The footie camera worked by hand: the tilt for a high ball, the ease of a
// transition, team 1's spot on the same side line, a repeated goal view that
// does not restart, and the ground marker that follows the controller.
#include <gtest/gtest.h>

#include "minigames/teamball/footieball.h"
#include "minigames/teamball/footiecamera.h"
#include "minigames/teamball/mgfootie.h"
#include "tests/minigames/teamball/footiefixture.h"

namespace {

using footietest::FootieTest;

// Starts each test in the gameplay view with team 0 in possession, so that setting mPossession to
// 1 is a change of end the camera has to notice in its Update.
class FootieCameraTest : public FootieTest {
 protected:
  void SetUp() override {
    FootieTest::SetUp();
    camera_.SetMinigame(game_.get());
    camera_.Initialize(identity_);
    game_->mPossession = 0;
  }
  FootieCamera camera_;
};

TEST_F(FootieCameraTest, AHighBallTiltsTheCameraAtThreeMillimetresAMillisecond) {
  // 2.55 m is the height at which the tilt begins; a ball exactly there asks for none.
  game_->mBall->SetPos(hmVector3(0.0f, 2.55f, 0.0f));
  for (int i = 0; i < 10; ++i) camera_.Update(16);
  EXPECT_FLOAT_EQ(camera_.GetPitchOffset(), 0.0f);
  // 4.55 high asks for 0.5 x 2.0 = 1.0: 0.048 a frame, snapping at the 20th (0.912 + 0.1 > 1.0).
  game_->mBall->SetPos(hmVector3(0.0f, 4.55f, 0.0f));
  for (int frame = 1; frame <= 20; ++frame) {
    camera_.Update(16);
    // The snap takes the last 0.1 in one go. Frame 18 stands at 0.864, still too far off, and
    // without the snap frame 20 would read 0.96.
    if (frame < 20) {
      ASSERT_NEAR(camera_.GetPitchOffset(), 0.048f * static_cast<float>(frame), 1e-4f) << frame;
    }
  }
  EXPECT_FLOAT_EQ(camera_.GetPitchOffset(), 1.0f);
  EXPECT_NEAR(camera_.GetTarget(false).y, 1.7f, 1e-4f) << "the gameplay target raised";
}

TEST_F(FootieCameraTest, TheTransitionEasesAndTeamOnesSpotIsOnTheSameSide) {
  // Halfway through the time three quarters of the way is done, so the move starts fast and
  // settles slowly. Exact values at 0 and 1 keep the ends on their spots.
  EXPECT_FLOAT_EQ(FootieCamera::BlendFactor(0.5f), 0.75f);
  EXPECT_FLOAT_EQ(FootieCamera::BlendFactor(0.0f), 0.0f);
  EXPECT_FLOAT_EQ(FootieCamera::BlendFactor(1.0f), 1.0f);
  game_->mPossession = 1;
  camera_.Update(16);
  EXPECT_TRUE(camera_.IsFootieTransitionRunning());
  EXPECT_FLOAT_EQ(camera_.GetTransitionDuration(), 1500.0f);
  // 100 updates of 16 ms make 1600 ms, enough to finish the 1500.
  for (int i = 0; i < 100; ++i) camera_.Update(16);
  EXPECT_FALSE(camera_.IsFootieTransitionRunning());
  const hmVector3 p = camera_.GetPos(false);
  EXPECT_NEAR(p.x, 3.85f, 1e-3f);
  EXPECT_NEAR(p.y, 3.0f, 1e-3f);
  EXPECT_NEAR(p.z, 8.1f, 1e-3f);
  // A block shot's change of end is quicker.
  game_->mPossession = 0;
  // The shot has to be in flight before the Update that notices the new possession, because the
  // duration is chosen there.
  game_->mBall->Shoot(hmVector3(4, 1, 0), FOOTIE_TARGET_LEFT, FOOTIE_SHOT_BLOCKSHOT);
  camera_.Update(16);
  EXPECT_FLOAT_EQ(camera_.GetTransitionDuration(), 600.0f);
}

TEST_F(FootieCameraTest, ViewModesChangeOnlyToAnotherMode) {
  camera_.TransitionToGameplay(1);
  EXPECT_FALSE(camera_.IsFootieTransitionRunning()) << "already in gameplay";
  camera_.TransitionToGoalScored(0);
  EXPECT_EQ(camera_.GetViewMode(), FootieCamera::VIEW_GOAL_SCORED);
  camera_.Update(16);
  camera_.Update(16);
  camera_.TransitionToGoalScored(0);
  // Two updates of 16 ms; a restart would have put it back to 0.
  EXPECT_FLOAT_EQ(camera_.GetTransitionTime(), 32.0f) << "not restarted";
  camera_.TransitionToGoalCelebration(0);
  EXPECT_EQ(camera_.GetViewMode(), FootieCamera::VIEW_GOAL_CELEBRATION);
  EXPECT_FALSE(camera_.IsFootieTransitionRunning()) << "a cut";
  // Read without an Update in between, since a cut puts the camera on its spot at once.
  EXPECT_NEAR(camera_.GetPos(false).x, 1.95f, 1e-4f);
  camera_.TransitionToGameplay(0);
  EXPECT_EQ(camera_.GetViewMode(), FootieCamera::VIEW_GAMEPLAY);
  EXPECT_TRUE(camera_.IsFootieTransitionRunning());
}

TEST_F(FootieCameraTest, AComputerPlayerHasNoGroundMarker) {
  FootiePowerMeter meter(0);
  meter.SetMinigame(game_.get());
  // The -1 stands for no controller, which leaves the marker without a texture. Position and angle
  // are still followed below.
  meter.Initialize(&identity_, -1);
  EXPECT_EQ(meter.GetTexture(), nullptr);
  meter.SetPlayerIndex(2);
  EXPECT_EQ(meter.GetPlayerIndex(), 2);
  meter.Update(16, hmVector3(1, 0, 2), 0.5f);
  EXPECT_FLOAT_EQ(meter.GetPosition().z, 2.0f);
  EXPECT_FLOAT_EQ(meter.GetAngle(), 0.5f);
}

}  // namespace
