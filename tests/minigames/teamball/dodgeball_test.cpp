// The ball: its throw arc from the class speed and gravity, the impact time it
// reports, its homing limit, two throws that meet, and a loose ball's return
// to its spawn point or, with the bias on, to the biased half.
#include <gtest/gtest.h>

#include <cmath>

#include "minigames/teamball/dodgeball.h"
#include "minigames/teamball/dodgeballcharacter.h"
#include "minigames/teamball/mgdodgeball.h"
#include "tests/minigames/teamball/teamballfixture.h"

namespace {

using teamballtest::TeamballTest;

class DodgeballTest : public TeamballTest {};

float Heading(const hmVector3& v) { return std::atan2(v.x, v.z); }

TEST_F(DodgeballTest, ANormalThrowArcsOntoAnAimPointAtItsOwnHeight) {
  DodgeballCharacter* thrower = AddKid(0, hmVector3(-1.0f, 0.0f, 0.0f));
  // The aim is 0.5 m above the target's feet: at the ball's height of 1 m.
  DodgeballCharacter* target = AddKid(1, hmVector3(7.5f, 0.5f, 0.0f));
  Dodgeball* ball = AddBall(hmVector3(0.0f, 1.0f, 0.0f));
  ball->Throw(thrower, target, DODGEBALL_THROW_NORMAL);
  const hmVector3 v = ball->GetVelocity();
  // t = 7.5 / 15 = 0.5 s; vy = (0 + 0.5 x 9.81 x 0.25) / 0.5.
  EXPECT_NEAR(v.x, 15.0f, 1e-4f);
  EXPECT_NEAR(v.z, 0.0f, 1e-5f);
  EXPECT_NEAR(v.y, 2.4525f, 1e-4f);
  EXPECT_EQ(ball->GetTargetImpactTime(), 500);
  EXPECT_TRUE(ball->IsInFlight());
  EXPECT_EQ(ball->GetThrower(), thrower);
}

TEST_F(DodgeballTest, WithoutATargetTheBallFliesFiveMetresAheadHalfAMetreUp) {
  DodgeballCharacter* thrower = AddKid(0, hmVector3(-1.0f, 0.0f, 0.0f));
  thrower->SetRot(1.5707964f);  // facing +x
  Dodgeball* ball = AddBall(hmVector3(0.0f, 1.0f, 0.0f));
  ball->Throw(thrower, nullptr, DODGEBALL_THROW_MEGA);
  const hmVector3 v = ball->GetVelocity();
  // 22 m/s over 5 m: t = 5 / 22; vy = (0.5 + 0.5 x 9.81 x t^2) / t.
  const float t = 5.0f / 22.0f;
  EXPECT_NEAR(v.x, 22.0f, 1e-3f);
  EXPECT_NEAR(v.z, 0.0f, 1e-4f);
  EXPECT_NEAR(v.y, (0.5f + 0.5f * 9.81f * t * t) / t, 1e-3f);
  EXPECT_EQ(ball->GetTargetImpactTime(), 5000);
  EXPECT_EQ(Dodgeball::GetThrowSpeedMagnitude(1), 19.0f);
  EXPECT_EQ(Dodgeball::GetThrowSpeedMagnitude(2), 20.0f);
  EXPECT_EQ(Dodgeball::GetThrowSpeedMagnitude(7), 15.0f);
}

TEST_F(DodgeballTest, HomingTurnsAtMostItsRateAndItsCapPerUpdate) {
  struct Case {
    int ms;
    float turn;
  };
  // 0.0025 rad per ms, at most 0.075 in one update.
  for (const Case c : {Case{16, 0.04f}, Case{40, 0.075f}, Case{10, 0.025f}}) {
    DodgeballCharacter* thrower = AddKid(0, hmVector3(-6.0f, 0.0f, 0.0f));
    DodgeballCharacter* target = AddKid(1, hmVector3(0.0f, 0.0f, 5.0f));
    Dodgeball* ball = AddBall(hmVector3(-5.0f, 0.5f, 0.0f));
    ball->Throw(thrower, target, DODGEBALL_THROW_NORMAL);
    // Flying straight along +x, the target a right angle to the left.
    ball->SetVelocity(hmVector3(15.0f, 0.0f, 0.0f));
    const float before = Heading(ball->GetVelocity());
    ball->Update(c.ms);
    const hmVector3 v = ball->GetVelocity();
    EXPECT_NEAR(before - Heading(v), c.turn, 1e-4f) << c.ms;
    EXPECT_NEAR(hmMagnitudeXZ(v), 15.0f, 1e-3f) << "the horizontal speed stays";
    TearDown();
    SetUp();
  }
}

TEST_F(DodgeballTest, TwoThrowsThatMeetBothMissAndStopBeingThrows) {
  DodgeballCharacter* a = AddKid(0, hmVector3(-4.0f, 0.0f, 0.0f));
  DodgeballCharacter* b = AddKid(1, hmVector3(4.0f, 0.0f, 0.0f));
  Dodgeball* one = AddBall(hmVector3(-0.1f, 1.0f, 0.0f));
  Dodgeball* two = AddBall(hmVector3(0.1f, 1.0f, 0.0f));
  one->Throw(a, b, DODGEBALL_THROW_NORMAL);
  two->Throw(b, a, DODGEBALL_THROW_NORMAL);
  DodgeballCollisionListener listener(nullptr, one);
  PhysicsUserData other(PhysicsUserData::TYPE_DODGEBALL, two);
  listener.ContactConfirmedCallback(&other, DodgeballCollisionListener::kLayerBall, nullptr, 10.0f);
  EXPECT_FALSE(one->IsInFlight());
  EXPECT_FALSE(two->IsInFlight());
  EXPECT_TRUE(one->HasMissed());
  EXPECT_TRUE(two->HasMissed());
  EXPECT_EQ(one->GetThrower(), nullptr);
  EXPECT_EQ(two->GetTarget(), nullptr);
}

TEST_F(DodgeballTest, AThrowTouchingTheGroundIsAMissAndADodgerLetsItThrough) {
  DodgeballCharacter* a = AddKid(0, hmVector3(-4.0f, 0.0f, 0.0f));
  DodgeballCharacter* b = AddKid(1, hmVector3(4.0f, 0.0f, 0.0f));
  Dodgeball* ball = AddBall(hmVector3(0.0f, 1.0f, 0.0f));
  ball->Throw(a, b, DODGEBALL_THROW_NORMAL);
  DodgeballCollisionListener listener(nullptr, ball);
  PhysicsUserData kid(PhysicsUserData::TYPE_CHARACTER, b->GetCharacter());
  EXPECT_TRUE(listener.ContactAddedCallback(&kid, DodgeballCollisionListener::kLayerCharacter, nullptr, 0.0f));
  PhysicsUserData own(PhysicsUserData::TYPE_CHARACTER, a->GetCharacter());
  EXPECT_FALSE(listener.ContactAddedCallback(&own, DodgeballCollisionListener::kLayerCharacter, nullptr, 0.0f))
      << "the thrower";
  b->AddDodgeInputEvent(true);
  EXPECT_FALSE(listener.ContactAddedCallback(&kid, DodgeballCollisionListener::kLayerCharacter, nullptr, 0.0f))
      << "a dodging kid";
  listener.ContactConfirmedCallback(nullptr, DodgeballCollisionListener::kLayerLevel, nullptr, -4.0f);
  EXPECT_FALSE(ball->IsInFlight());
  EXPECT_TRUE(ball->HasMissed());
  EXPECT_EQ(b->GetStats().dodges, 1) << "a miss of a dodging kid is its dodge";
}

TEST_F(DodgeballTest, ALooseBallIdleTooLongGoesBackToItsSpawnPointParked) {
  game_->mMaxBallInactiveMs = 5000;
  Dodgeball* ball = AddBall(hmVector3(1.0f, Dodgeball::kRadius, 0.0f));
  EXPECT_EQ(ball->GetSpawnPos().x, 1.0f);
  // Rolling at 1 m/s inside the court: the clock stays at 0.
  ball->SetVelocity(hmVector3(1.0f, 0.0f, 0.0f));
  Step(16, 10);
  EXPECT_EQ(ball->GetInactiveTime(), 0);
  // Lying still 0.5 m from the spawn point, beyond 0.2 squared: back after 5000 ms.
  const hmVector3 rest(2.0f, Dodgeball::kRadius, 0.0f);
  ball->TeleportBall(&rest);
  Step(100, 50);
  EXPECT_EQ(ball->GetInactiveTime(), 5000);
  EXPECT_FALSE(ball->IsParked());
  Step(1);
  EXPECT_TRUE(ball->IsParked());
  EXPECT_EQ(ball->GetInactiveTime(), 0);
  EXPECT_NEAR(ball->GetPos().x, 1.0f, 1e-6f);
  // Near the spawn point (0.3 m: 0.09 squared) it stays where it lies.
  ball->LeaveParked();
  const hmVector3 near(1.3f, Dodgeball::kRadius, 0.0f);
  ball->TeleportBall(&near);
  Step(100, 60);
  EXPECT_FALSE(ball->IsParked());
  EXPECT_NEAR(ball->GetPos().x, 1.3f, 1e-6f);
}

TEST_F(DodgeballTest, OnlyABallRollingAtAQuarterMetreASecondOrMoreKeepsItsClockAtZero) {
  struct Case {
    float speed;
    int clock;
  };
  // 0.25 m/s or more holds the clock; slower, it runs. The ball slows as it rolls, so the held case
  // starts a little faster to be above 0.25 when its step ends.
  for (const Case c : {Case{0.3f, 0}, Case{0.2f, 16}, Case{0.0f, 16}}) {
    Dodgeball* ball = AddBall(hmVector3(1.0f, Dodgeball::kRadius, 0.0f));
    ball->SetVelocity(hmVector3(c.speed, 0.0f, 0.0f));
    Step(16);
    EXPECT_EQ(ball->GetInactiveTime(), c.clock) << c.speed;
  }
}

TEST_F(DodgeballTest, WithTheBiasOnABallOnTheOtherHalfMovesAtOnceAndFadesIn) {
  game_->GetCourt()->SetBallPositioningBias(true, true);
  Dodgeball* ball = AddBall(hmVector3(-1.0f, Dodgeball::kRadius, 0.0f));
  Step(16);
  EXPECT_TRUE(game_->GetCourt()->BallIsOnUpperCourtHalf(&ball->GetPos())) << ball->GetPos().x;
  EXPECT_GE(ball->GetPos().x, 0.5f);
  EXPECT_EQ(ball->GetInactiveTime(), 0);
  EXPECT_NEAR(ball->GetAlpha(), 16.0f / 700.0f, 1e-6f) << "the fade clock runs after the move";
  Step(334);
  EXPECT_NEAR(ball->GetAlpha(), 0.5f, 1e-6f);
  Step(350, 2);
  EXPECT_NEAR(ball->GetAlpha(), 1.0f, 1e-6f);
}

TEST_F(DodgeballTest, AParkedBallStaysPutUntilTouched) {
  Dodgeball* ball = AddBall(hmVector3(0.0f, Dodgeball::kRadius, 1.0f), true);
  ball->SetVelocity(hmVector3(3.0f, 0.0f, 0.0f));
  Step(16, 10);
  EXPECT_TRUE(ball->IsParked());
  EXPECT_NEAR(ball->GetPos().x, 0.0f, 1e-6f);
}

}  // namespace
