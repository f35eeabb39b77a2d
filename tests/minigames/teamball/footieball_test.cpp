// The ball's flights worked by hand: a juggle's launch, a target too near to
// steer for, the predictions, the shot speeds, what a contact does, and the
// quick pass that leaves its velocity to the next update.
#include <gtest/gtest.h>

#include "minigames/teamball/footieball.h"
#include "minigames/teamball/mgfootie.h"
#include "tests/minigames/teamball/footiefixture.h"

namespace {

using footietest::FootieTest;

// Flights need only the ball, so the players are added just in the two tests where the game has to
// judge a contact.
class FootieBallTest : public FootieTest {
 protected:
  FootieBall* Ball() { return game_->mBall; }
};

TEST_F(FootieBallTest, AJuggleLandsOnItsTargetAtItsTime) {
  FootieBall* ball = Ball();
  ball->SetPos(hmVector3(-2.4f, 0.81f, 0.0f));
  ball->Juggle(hmVector3(0.6f, 0.25f, 0.0f), 1300);
  // 3.0 m in 1.3 s; G = -9.81 + 2.5 truncated to -7: (0.25 - 0.81) / 1.3 + 0.5 x 1.3 x 7.
  EXPECT_NEAR(ball->GetSpeed(), 2.3077f, 1e-4f);
  const hmVector3 v = ball->GetVelocity();
  EXPECT_NEAR(v.x, 2.3077f, 1e-4f);
  EXPECT_NEAR(v.y, 4.1192f, 1e-4f);
  EXPECT_NEAR(v.z, 0.0f, 1e-6f);
  // The flight is pulled by the untruncated sum, -9.81 + 2.5 = -7.31, and not by the -7 its launch
  // was solved with.
  EXPECT_NEAR(ball->GetEffectiveGravity(), -7.31f, 1e-5f);
  EXPECT_TRUE(ball->IsLive());
  EXPECT_FALSE(ball->IsShot());
  EXPECT_FALSE(ball->IsOnTheWayDown());
  int ms = 0;
  // Squared distance, so 0.25 stands for half a metre. The 3000 ms limit ends the loop if the ball
  // never gets that close.
  while (hmDistanceSquared(ball->GetPos(), ball->GetTarget()) >= 0.25f && ms < 3000) {
    ball->Update(10);
    ms += 10;
  }
  EXPECT_NEAR(ms, 1200, 120) << "within half a metre shortly before the flight time";
  EXPECT_TRUE(ball->IsOnTheWayDown());
}

TEST_F(FootieBallTest, ATargetWithinHalfAMetreKeepsTheVelocity) {
  FootieBall* ball = Ball();
  ball->SetPos(hmVector3(0.0f, 1.0f, 0.0f));
  ball->SetVelocity(hmVector3(1.0f, 2.0f, 3.0f));
  // The target is sqrt(0.09 + 0.04 + 0.01) = 0.37 m away, inside the half metre, so no new launch
  // velocity is worked out.
  ball->Juggle(hmVector3(0.3f, 1.2f, 0.1f), 1000);
  const hmVector3 v = ball->GetVelocity();
  EXPECT_FLOAT_EQ(v.x, 1.0f);
  EXPECT_FLOAT_EQ(v.y, 2.0f);
  EXPECT_FLOAT_EQ(v.z, 3.0f);
}

TEST_F(FootieBallTest, PredictionsFollowTheFlightsGravity) {
  FootieBall* ball = Ball();
  ball->SetPos(hmVector3(0.0f, 1.0f, 0.0f));
  ball->Juggle(hmVector3(3.0f, 0.25f, 0.0f), 1300);
  // The launch gives vy = -0.75 / 1.3 + 4.55 = 3.97. After 150 ms the ball is therefore at about
  // 1.51 m, and it is back at 1.0 m after about 1087 ms. The answer is that later pass on the way
  // down, not 0, although the ball starts at 1.0 m.
  const float vy = ball->GetVelocity().y, g = -7.31f;
  EXPECT_NEAR(ball->PredictHeight(150), 1.0f + vy * 0.15f + 0.5f * g * 0.0225f, 1e-4f);
  // It falls back through 1.0 m after 2 vy / -g.
  EXPECT_NEAR(ball->PredictTime(1.0f), static_cast<int>(1000.0f * 2.0f * vy / -g), 1);
  // Higher than the top is never passed again.
  const float top = 1.0f + vy * vy / (-2.0f * g);
  // The top is about 2.08 m, so 2.58 m is out of reach and -1 stands for never.
  EXPECT_EQ(ball->PredictTime(top + 0.5f), -1);
}

TEST_F(FootieBallTest, ShotSpeedsByStrength) {
  struct Case {
    FootieShotSpeed speed;
    float magnitude;
  };
  // A block shot is as fast as a Weak one, and NONE gets the Normal speed rather than 0.
  for (const Case c : {Case{FOOTIE_SHOT_WEAK, 7}, Case{FOOTIE_SHOT_NORMAL, 10}, Case{FOOTIE_SHOT_STRONG, 14},
                       Case{FOOTIE_SHOT_MEGA, 16}, Case{FOOTIE_SHOT_BLOCKSHOT, 7}, Case{FOOTIE_SHOT_NONE, 10}}) {
    EXPECT_FLOAT_EQ(FootieBall::GetShotSpeedMagnitude(c.speed), c.magnitude) << c.speed;
  }
  FootieBall* ball = Ball();
  ball->SetPos(hmVector3(-1.0f, 1.5f, 0.0f));
  ball->Shoot(hmVector3(4.25f, 0.7f, 0.6f), FOOTIE_TARGET_RIGHT, FOOTIE_SHOT_STRONG);
  EXPECT_TRUE(ball->IsShot());
  EXPECT_EQ(ball->GetShotTarget(), FOOTIE_TARGET_RIGHT);
  // The strength fixes the speed across the ground only; the vertical part comes on top of it.
  EXPECT_NEAR(hmMagnitudeXZ(ball->GetVelocity()), 14.0f, 1e-4f);
  EXPECT_FLOAT_EQ(ball->GetExtraGravity(), 5.0f);
}

TEST_F(FootieBallTest, OnlyTheQuickPassLeavesItsVelocityToTheNextUpdate) {
  FootieBall* ball = Ball();
  ball->SetPos(hmVector3(-2.0f, 1.0f, -1.0f));
  ball->SetVelocity(hmVector3(0.0f, 0.0f, 0.0f));
  ball->QuickPass(hmVector3(-1.0f, 0.25f, 1.5f), 800);
  EXPECT_FLOAT_EQ(hmMagnitude(ball->GetVelocity()), 0.0f) << "nothing until the update";
  // Negative extra gravity adds to the world's pull, so this pass drops faster, where the juggle's
  // +2.5 lightens the fall.
  EXPECT_FLOAT_EQ(ball->GetExtraGravity(), -10.0f);
  ball->Update(16);
  EXPECT_GT(hmMagnitudeXZ(ball->GetVelocity()), 1.0f);
  ball->ClearTargeting();
  // Back to a standstill, so any speed measured below can only come from JumpJuggle.
  ball->SetVelocity(hmVector3(0.0f, 0.0f, 0.0f));
  ball->JumpJuggle(hmVector3(-1.0f, 0.25f, 1.5f), 1200);
  EXPECT_GT(hmMagnitudeXZ(ball->GetVelocity()), 1.0f) << "every other flight is launched at once";
}

TEST_F(FootieBallTest, ALiveBallThatTouchesSomethingOnItsWayDownIsAFumble) {
  AddAll();
  game_->ResetServe(0);
  FootieBall* ball = Ball();
  // Lets go of the ball after ResetServe, so that its own flight moves it in the updates below.
  ball->SetManualControl(false);
  ball->SetPos(hmVector3(-2.0f, 1.0f, 0.0f));
  ball->Juggle(hmVector3(-1.0f, 0.25f, 1.5f), 1300);
  game_->mLastToucher = game_->mPlayers[0][0];
  // The callbacks are called by hand, with no physics bodies, so the test chooses at which point
  // of the flight a contact happens.
  FootieBallCollisionListener listener(nullptr, ball);
  PhysicsUserData floor(PhysicsUserData::TYPE_STATIC_WORLD, nullptr);
  // Rising: play goes on, and the middle net's layer lets a live ball through.
  EXPECT_FALSE(listener.ContactAddedCallback(&floor, FootieBall::kPassLayer, nullptr, 0.0f));
  // The added callback answers whether a contact counts at all: false lets the ball pass through.
  // The confirmed callback is the one that judges play.
  EXPECT_TRUE(listener.ContactAddedCallback(&floor, 1, nullptr, 0.0f));
  listener.ContactConfirmedCallback(&floor, 1, nullptr, 0.0f);
  EXPECT_EQ(game_->mGameState, Minigame::MGSTATE_GAME);
  EXPECT_TRUE(ball->IsLive());
  while (!ball->IsOnTheWayDown()) ball->Update(16);
  // The same contact as before; only the ball's direction has changed, and that alone turns it
  // into a fumble.
  listener.ContactConfirmedCallback(&floor, 1, nullptr, 0.0f);
  EXPECT_EQ(game_->mGameState, MGFootie::MGSTATE_FUMBLE);
  EXPECT_FALSE(ball->IsLive());
  EXPECT_EQ(game_->mMisses[0], 1) << "the server's team touched it last";
}

TEST_F(FootieBallTest, AShotEndsAtItsFirstContactEvenWhileRising) {
  AddAll();
  game_->ResetServe(0);
  FootieBall* ball = Ball();
  ball->SetManualControl(false);
  ball->SetPos(hmVector3(-1.0f, 0.5f, 0.0f));
  game_->mLastToucher = game_->mPlayers[0][0];
  // Aimed from 0.5 m up to 2.7 m so the ball is still climbing at the contact. The assertion below
  // makes sure that the rule for falling balls cannot be what ends play.
  ball->Shoot(hmVector3(4.25f, 2.7f, 0.6f), FOOTIE_TARGET_RIGHT, FOOTIE_SHOT_NORMAL);
  game_->mShotTarget = FOOTIE_TARGET_RIGHT;
  ASSERT_FALSE(ball->IsOnTheWayDown());
  FootieBallCollisionListener listener(nullptr, ball);
  // No user data is passed for the other body: a shot ends whatever it touches.
  listener.ContactConfirmedCallback(nullptr, 1, nullptr, 0.0f);
  EXPECT_EQ(game_->mGameState, MGFootie::MGSTATE_FUMBLE);
}

}  // namespace
