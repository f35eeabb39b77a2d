// The wallball kid: swings refused before the wall, the timing window and the
// contact phase, the return direction by timing, lobs for fast balls, the
// mega hit and the meter, running to the crossing, dives, the waiting kid's
// step aside, the knock-down, the serve and the celebration.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "minigames/court/wallball.h"
#include "minigames/court/wallballcharacter.h"
#include "tests/minigames/court/wallball_fixture.h"

namespace {

using wallballtest::WallballTest;
using State = WallballCharacter::WallballState;
constexpr float kPi = 3.14159265f;

class WallballCharacterTest : public WallballTest {
 protected:
  void SetUp() override {
    WallballTest::SetUp();
    kid_ = AddKid(hmVector3(-2.0f, 0.0f, 0.0f));
    other_ = AddKid(hmVector3(-3.0f, 0.0f, 0.6f));
    ASSERT_TRUE(kid_->IsActivePlayer());
  }
  // The heading (court axes, pi/2 at the wall) of the ball's flight.
  float BallHeading() { return std::atan2(ball()->GetVelocity().x, ball()->GetVelocity().z); }
  // Runs frames until the kid has made its hit or the swing is over.
  void SwingThrough() {
    for (int i = 0; i < 60 && !kid_->IsHitMade() && WallballCharacter::IsSwingState(kid_->GetState()); ++i) Step(10);
  }
  WallballCharacter* kid_ = nullptr;
  WallballCharacter* other_ = nullptr;
};

TEST_F(WallballCharacterTest, ASwingBeforeTheBallCameOffTheWallIsRefused) {
  ball()->SetVerticalBoost(0.0f);
  ball()->LaunchBall(hmVector3(-2.0f, 1.0f, 0.0f), Wallball::SPEED_NORMAL, hmVector3(1.0f, 0.0f, 0.0f), false, 1.0f,
                     false);
  EXPECT_FALSE(kid_->DoSwing(WallballCharacter::SWING_FOREHAND, WallballCharacter::MODIFIER_NONE, false, 0.0f));
  EXPECT_EQ(kid_->GetState(), State::STATE_IDLE);
  BallBackFromWall(1.0f, -6.0f);
  EXPECT_FALSE(other_->DoSwing(WallballCharacter::SWING_FOREHAND, WallballCharacter::MODIFIER_NONE, false, 0.0f))
      << "not its turn";
}

TEST_F(WallballCharacterTest, ASwingWithin20MsOfTheWindowIsBadlyTimedYetReturnsTheBall) {
  // V.x -6 from x 0.75: the ball reaches the box front (-1.2) in 325 ms, so
  // the window opened 15 ms ago (325 - 340); with the 20 ms grace it has not.
  BallBackFromWall(0.75f, -6.0f);
  ASSERT_TRUE(kid_->DoSwing(WallballCharacter::SWING_FOREHAND, WallballCharacter::MODIFIER_NONE, false, 0.0f));
  EXPECT_EQ(kid_->GetState(), State::STATE_FOREHAND);
  EXPECT_FLOAT_EQ(kid_->GetHitTiming(), 1.0f);
  EXPECT_FALSE(kid_->IsGoodTiming());
  SwingThrough();
  ASSERT_TRUE(kid_->IsHitMade()) << "the ball met the box 330 ms in, inside 30 to 340";
  EXPECT_FLOAT_EQ(ball()->GetVelocity().x, 10.05f);
  EXPECT_NEAR(BallHeading(), 0.3f + kPi / 2.0f - 0.4f, 1e-4f) << "timing 1 turns a forehand 0.4 rad further";
  EXPECT_EQ(game_->GetActiveCharacterIndex(), 1) << "the hit passes the turn";
  EXPECT_EQ(kid_->GetPowerMeter().GetLevel(), 1);
}

TEST_F(WallballCharacterTest, ABadlyTimedSwingThatMissesTheContactPhaseIsSpent) {
  // The ball reaches the box 757 ms after the swing: after the contact phase.
  BallBackFromWall(3.343f, -6.0f);
  ASSERT_TRUE(kid_->DoSwing(WallballCharacter::SWING_FOREHAND, WallballCharacter::MODIFIER_NONE, false, 0.0f));
  EXPECT_FLOAT_EQ(kid_->GetHitTiming(), 1.0f);
  Step(10, 35);
  EXPECT_FALSE(kid_->IsHitMade());
  EXPECT_EQ(kid_->GetState(), State::STATE_IDLE) << "the swing is over";
  EXPECT_LT(ball()->GetVelocity().x, 0.0f);
}

TEST_F(WallballCharacterTest, TheTimingTurnsTheReturnAwayFromTheStraightLine) {
  // x speed -10: the window is T(-1.2) - 340 + 20 and closes at T(-2.55) - 30;
  // the ratio of the window passed sets the timing.
  struct Case {
    float x;
    WallballCharacter::SwingType type;
    float heading;  // court axes
  };
  const Case cases[] = {
      // from -0.125 the ratio is 213 / 425, timing 0.502: 0.3 off the straight line.
      {-0.125f, WallballCharacter::SWING_FOREHAND, 0.3f + kPi / 2.0f},
      {-0.125f, WallballCharacter::SWING_BACKHAND, -0.3f + kPi / 2.0f},
      // from 1.7 the window opened 30 ms ago with grace: ratio 30 / 425, timing 0.
      {1.7f, WallballCharacter::SWING_FOREHAND, 0.3f + 0.4f + kPi / 2.0f},
      {1.7f, WallballCharacter::SWING_BACKHAND, -0.3f - 0.4f + kPi / 2.0f},
      // from -1.5 the window nearly closed: ratio 350 / 425, timing 1.
      {-1.5f, WallballCharacter::SWING_FOREHAND, 0.3f - 0.4f + kPi / 2.0f},
      {-1.5f, WallballCharacter::SWING_BACKHAND, -0.3f + 0.4f + kPi / 2.0f},
  };
  for (const Case& c : cases) {
    game_->mActiveIndex = 0;
    kid_->SetActivePlayer(true);
    other_->SetActivePlayer(false);
    kid_->SetPos(hmVector3(-2.0f, 0.0f, 0.0f));
    BallBackFromWall(c.x, -10.0f);
    ASSERT_TRUE(kid_->DoSwing(c.type, WallballCharacter::MODIFIER_NONE, false, 0.0f)) << c.x;
    SwingThrough();
    ASSERT_TRUE(kid_->IsHitMade()) << c.x << " " << c.type;
    EXPECT_NEAR(BallHeading(), c.heading, 0.005f) << c.x << " " << c.type;
    Step(10, 40);  // the swing ends
  }
}

TEST_F(WallballCharacterTest, FastBallsAlwaysComeBackAsLobs) {
  for (const Wallball::WallballSpeed speed : {Wallball::SPEED_MEGA, Wallball::SPEED_SUPER}) {
    game_->mActiveIndex = 0;
    kid_->SetActivePlayer(true);
    other_->SetActivePlayer(false);
    kid_->SetPos(hmVector3(-2.0f, 0.0f, 0.0f));
    BallBackFromWall(0.75f, -6.0f, speed);
    ASSERT_TRUE(kid_->DoSwing(WallballCharacter::SWING_FOREHAND, WallballCharacter::MODIFIER_POWER, false, 0.0f));
    EXPECT_EQ(kid_->GetSwingModifier(), WallballCharacter::MODIFIER_LOB);
    SwingThrough();
    ASSERT_TRUE(kid_->IsHitMade());
    EXPECT_TRUE(ball()->IsLob());
    EXPECT_FLOAT_EQ(ball()->GetVelocity().x, 7.1f) << "half of 10.05, raised to the least";
    EXPECT_EQ(ball()->GetSpeedClass(), Wallball::SPEED_NORMAL);
    Step(10, 40);
  }
}

TEST_F(WallballCharacterTest, AMegaHitNeedsAbilityFullMeterAndPowerAndEmptiesTheMeter) {
  struct Case {
    bool ability;
    int meter;
    WallballCharacter::SwingModifierType modifier;
    State state;
    int meterAfter;
    float vx;
  };
  const Case cases[] = {
      {true, 5, WallballCharacter::MODIFIER_POWER, State::STATE_MEGA_FOREHAND, 0, 12.75f},
      {false, 5, WallballCharacter::MODIFIER_POWER, State::STATE_FOREHAND, 5, 10.05f},
      {true, 4, WallballCharacter::MODIFIER_POWER, State::STATE_FOREHAND, 5, 10.05f},
      {true, 5, WallballCharacter::MODIFIER_NONE, State::STATE_FOREHAND, 5, 10.05f},
  };
  for (const Case& c : cases) {
    game_->mActiveIndex = 0;
    kid_->SetActivePlayer(true);
    other_->SetActivePlayer(false);
    kid_->SetPos(hmVector3(-2.0f, 0.0f, 0.0f));
    kid_->SetMegaHitAbility(c.ability);
    kid_->GetPowerMeter().Empty();
    kid_->GetPowerMeter().IncrementPower(c.meter);
    const int megaHits = kid_->GetNumMegaHits();
    BallBackFromWall(0.75f, -6.0f);
    ASSERT_TRUE(kid_->DoSwing(WallballCharacter::SWING_FOREHAND, c.modifier, false, 0.0f));
    EXPECT_EQ(kid_->GetState(), c.state) << c.ability << c.meter << c.modifier;
    SwingThrough();
    ASSERT_TRUE(kid_->IsHitMade());
    EXPECT_EQ(kid_->GetPowerMeter().GetLevel(), c.meterAfter) << c.ability << c.meter << c.modifier;
    EXPECT_FLOAT_EQ(ball()->GetVelocity().x, c.vx);
    EXPECT_EQ(kid_->GetNumMegaHits(), megaHits + (c.state == State::STATE_MEGA_FOREHAND ? 1 : 0));
    Step(10, 40);
  }
}

TEST_F(WallballCharacterTest, ADiveReachesAFarBallButIsNeverAMegaHit) {
  // The kid stands 1.5 m from the ball's line: more than 0.85, a dive to +z.
  kid_->SetPos(hmVector3(-2.0f, 0.0f, -1.5f));
  kid_->SetMegaHitAbility(true);
  kid_->GetPowerMeter().IncrementPower(5);
  BallBackFromWall(0.6f, -6.0f);
  ASSERT_TRUE(kid_->DoSwing(WallballCharacter::SWING_FOREHAND, WallballCharacter::MODIFIER_POWER, false, 0.0f));
  EXPECT_EQ(kid_->GetState(), State::STATE_FOREHAND_DIVE_POS_Z);
  EXPECT_TRUE(kid_->IsGoodTiming());
  SwingThrough();
  ASSERT_TRUE(kid_->IsHitMade());
  EXPECT_NEAR(kid_->GetPos().z, -0.8f, 1e-3f) << "the dive stops 0.8 m short of the ball's line";
  EXPECT_EQ(ball()->GetSpeedClass(), Wallball::SPEED_NORMAL);
  EXPECT_EQ(kid_->GetNumMegaHits(), 0);
  EXPECT_EQ(kid_->GetPowerMeter().GetLevel(), 5);
}

// The contact phase: a swing returns the ball only while it is 30 to 340 ms
// in, a dive 150 to 550 ms in, and only when the ball is then inside the
// kid's box (0.8 m before it to 0.55 m behind it, 0.9 m across). The kid
// stands at x -2 (the box from x -1.2 to -2.55) and the ball comes off the wall
// at 6 m/s along z 0: from x it reaches the box's front after (x + 1.2) / 6 s
// and leaves it 225 ms later.
struct ContactCase {
  float kidZ;  // 0: a swing; 1.5 m aside: a dive to the ball's line
  float x;
  bool returned;
  const char* what;
};

class WallballContactPhaseTest : public WallballCharacterTest, public ::testing::WithParamInterface<ContactCase> {};

TEST_P(WallballContactPhaseTest, TheBallIsReturnedOnlyInsideTheContactPhase) {
  const ContactCase& c = GetParam();
  kid_->SetPos(hmVector3(-2.0f, 0.0f, c.kidZ));
  BallBackFromWall(c.x, -6.0f);
  ASSERT_TRUE(kid_->DoSwing(WallballCharacter::SWING_FOREHAND, WallballCharacter::MODIFIER_NONE, false, 0.0f));
  EXPECT_EQ(WallballCharacter::IsDiveState(kid_->GetState()), c.kidZ != 0.0f);
  for (int i = 0; i < 70 && !kid_->IsHitMade() && WallballCharacter::IsSwingState(kid_->GetState()); ++i) Step(10);
  EXPECT_EQ(kid_->IsHitMade(), c.returned);
  EXPECT_EQ(ball()->GetVelocity().x > 0.0f, c.returned);
}

INSTANTIATE_TEST_SUITE_P(
    SwingsAndDives, WallballContactPhaseTest,
    ::testing::Values(ContactCase{0.0f, -2.45f, false, "gone 17 ms in, before the swing's phase"},
                      ContactCase{0.0f, -1.5f, true, "inside when the swing's phase opens"},
                      ContactCase{0.0f, 0.75f, true, "meets the box 325 ms in"},
                      ContactCase{0.0f, 0.87f, false, "meets the box 345 ms in, after the swing's phase"},
                      ContactCase{-1.5f, -1.8f, false, "gone 125 ms in, before the dive's phase"},
                      ContactCase{-1.5f, 0.6f, true, "meets the box 300 ms in"},
                      ContactCase{-1.5f, 2.22f, false, "meets the box 570 ms in, after the dive's phase"}),
    [](const ::testing::TestParamInfo<ContactCase>& info) {
      return std::string(info.param.kidZ != 0.0f ? "Dive" : "Swing") + std::to_string(info.index);
    });

TEST_F(WallballCharacterTest, ABallFarAsideStopsTheKidAtTheSideLimitWithoutADive) {
  // A slope of 0.167193 puts the crossing 2.4 m aside (10.05 x 1.428325 x slope).
  ball()->SetVerticalBoost(0.0f);
  ball()->LaunchBall(hmVector3(-2.0f, 1.0f, 0.0f), Wallball::SPEED_NORMAL, hmVector3(1.0f, 0.0f, 0.167193f), false,
                     1.0f, false);
  hmVector3 t;
  ball()->GetTargetPos(t);
  ASSERT_NEAR(t.z, 2.4f, 1e-3f);
  for (int i = 0; i < 200 && !ball()->HasHitWallSinceLaunch(); ++i) Step(5);
  Step(5, 60);
  EXPECT_NEAR(kid_->GetPos().z, 2.05f, 1e-4f);
  EXPECT_NEAR(kid_->GetPos().x, -2.0f, 1e-4f);
  ASSERT_TRUE(kid_->DoSwing(WallballCharacter::SWING_FOREHAND, WallballCharacter::MODIFIER_NONE, false, 0.0f));
  EXPECT_EQ(kid_->GetState(), State::STATE_FOREHAND) << "0.35 m from the crossing: no dive";
}

TEST_F(WallballCharacterTest, TheWaitingKidBehindTheHitterStepsOneMetreAside) {
  other_->SetPos(hmVector3(-2.5f, 0.0f, 0.0f));
  ball()->SetVerticalBoost(0.0f);
  ball()->LaunchBall(hmVector3(-2.0f, 1.0f, 0.0f), Wallball::SPEED_NORMAL, hmVector3(1.0f, 0.0f, 0.0f), false, 1.0f,
                     false);
  Step(10);
  EXPECT_TRUE(other_->IsDodgeSideChosen());
  EXPECT_FLOAT_EQ(other_->GetDodgeZ(), -1.0f) << "at the target's z it goes to the hitter's z - 1";
  float lowest = 0.0f;
  for (int i = 0; i < 100; ++i) {
    Step(10);
    if (other_->GetPos().z < lowest) lowest = other_->GetPos().z;
    if (other_->IsDodgeSideChosen()) {
      EXPECT_FLOAT_EQ(other_->GetDodgeZ(), -1.0f);
    }
  }
  // Heading for (-3, -1) it leaves the dodge 0.1 m from the waiting line,
  // 0.8 m aside, and then goes back to the line's centre.
  EXPECT_NEAR(lowest, -0.8f, 0.03f);
  EXPECT_FALSE(other_->IsDodgeSideChosen());
  EXPECT_NEAR(other_->GetPos().x, -3.0f, 1e-4f);
  EXPECT_NEAR(other_->GetPos().z, 0.0f, 1e-4f);
}

TEST_F(WallballCharacterTest, AKnockedDownKidStaysDown1400Ms) {
  BallBackFromWall(0.0f, -6.0f);
  int lastInRange = -1, t = 0;
  for (; t < 3000; t += 10) {
    Step(10);
    const hmVector3 d(ball()->GetWorldPos().x - kid_->GetPos().x, 0.0f, ball()->GetWorldPos().z - kid_->GetPos().z);
    if (d.x * d.x + d.z * d.z < 0.09f) lastInRange = t;
    if (lastInRange >= 0 && kid_->GetState() != State::STATE_KNOCKED_DOWN) break;
  }
  ASSERT_GE(lastInRange, 0);
  EXPECT_EQ(t - lastInRange, 1410) << "down while its state time is 1400 or less";
  EXPECT_TRUE(kid_->IsKnockDownHandled());
  EXPECT_EQ(kid_->GetState(), State::STATE_IDLE);
}

TEST_F(WallballCharacterTest, AWellTimedSwingGetsAKnockedDownKidUp) {
  BallBackFromWall(0.0f, -6.0f);
  while (kid_->GetState() != State::STATE_KNOCKED_DOWN && ball()->GetPos().x > -3.0f) Step(10);
  ASSERT_EQ(kid_->GetState(), State::STATE_KNOCKED_DOWN);
  ASSERT_TRUE(kid_->DoSwing(WallballCharacter::SWING_BACKHAND, WallballCharacter::MODIFIER_NONE, false, 0.0f));
  EXPECT_EQ(kid_->GetState(), State::STATE_BACKHAND);
  SwingThrough();
  EXPECT_TRUE(kid_->IsHitMade());

  game_->mActiveIndex = 0;
  kid_->SetActivePlayer(true);
  other_->SetActivePlayer(false);
  Step(10, 40);
  BallBackFromWall(0.0f, -6.0f);
  while (kid_->GetState() != State::STATE_KNOCKED_DOWN && ball()->GetPos().x > -3.0f) Step(10);
  ASSERT_EQ(kid_->GetState(), State::STATE_KNOCKED_DOWN);
  while (ball()->GetPos().x > -2.4f) Step(10);
  EXPECT_FALSE(kid_->DoSwing(WallballCharacter::SWING_BACKHAND, WallballCharacter::MODIFIER_NONE, false, 0.0f))
      << "the window has closed: a badly timed swing does not get it up";
  EXPECT_EQ(kid_->GetState(), State::STATE_KNOCKED_DOWN);
}

TEST_F(WallballCharacterTest, TheServeLaunchesAfter650MsAndPassesTheTurn) {
  kid_->SetPlayerAsServer();
  EXPECT_TRUE(kid_->IsPlayerWaitingToServe());
  EXPECT_TRUE(ball()->IsGrabbed());
  kid_->DoServe(false);
  EXPECT_TRUE(kid_->IsPlayerServing());
  Step(10, 65);
  EXPECT_EQ(kid_->GetState(), State::STATE_SERVING) << "650 ms is not yet more than 650";
  Step(10);
  EXPECT_EQ(kid_->GetState(), State::STATE_SERVE_FOLLOW_THROUGH);
  EXPECT_FALSE(ball()->IsGrabbed());
  EXPECT_FLOAT_EQ(ball()->GetVelocity().x, 10.05f);
  EXPECT_NEAR(ball()->GetVelocity().z, 3.015f, 1e-4f) << "direction (1, 0, 0.3)";
  EXPECT_NEAR(ball()->GetPos().x, -1.7f, 1e-4f) << "from the hand, 0.3 m ahead of the kid";
  EXPECT_TRUE(game_->mFirstHitDone);
  EXPECT_EQ(game_->mRallyCount, 0) << "the serve is not counted";
  EXPECT_EQ(game_->GetActiveCharacterIndex(), 1);
}

TEST_F(WallballCharacterTest, PointEndsAndTheCelebrationTurnAround) {
  kid_->DoWinOrLossSequence(true, false, false);
  EXPECT_EQ(kid_->GetState(), State::STATE_POINT_WON);
  other_->DoWinOrLossSequence(false, false, false);
  EXPECT_EQ(other_->GetState(), State::STATE_POINT_LOST);
  Step(10, 50);
  EXPECT_EQ(other_->GetState(), State::STATE_POINT_LOST) << "500 ms is not yet more than 500";
  Step(10);
  EXPECT_EQ(other_->GetState(), State::STATE_IDLE);
  Step(10, 124);
  EXPECT_EQ(kid_->GetState(), State::STATE_POINT_WON);
  Step(10);
  EXPECT_EQ(kid_->GetState(), State::STATE_IDLE);

  kid_->DoWinOrLossSequence(true, true, true);
  EXPECT_TRUE(kid_->IsCelebrating());
  EXPECT_EQ(kid_->GetCelebrationAnimation(), AnimationStateGraph::ANIM_WB_BOSS_WIN);
  // A kid without animations has finished its celebration at once: it faces
  // the camera until 3250 ms, turns back over 250 ms and stands 100 ms more.
  Step(10, 300);
  EXPECT_FLOAT_EQ(kid_->GetFacingOffset(), kPi);
  Step(10, 50);  // 3500
  EXPECT_NEAR(kid_->GetFacingOffset(), 0.0f, 1e-5f);
  EXPECT_TRUE(kid_->IsCelebrating());
  Step(10, 10);  // 3600
  EXPECT_EQ(kid_->GetState(), State::STATE_IDLE);
}

TEST_F(WallballCharacterTest, MovementStatesFollowTheDirectionAgainstTheCourtHeading) {
  struct Case {
    hmVector3 dir;
    State state;
  };
  const Case cases[] = {
      {hmVector3(1.0f, 0.0f, 0.0f), State::STATE_RUN_FORWARD},
      {hmVector3(-1.0f, 0.0f, 0.0f), State::STATE_RUN_BACK},
      {hmVector3(0.0f, 0.0f, -1.0f), State::STATE_STRAFE_LEFT},
      {hmVector3(0.0f, 0.0f, 1.0f), State::STATE_STRAFE_RIGHT},
      {hmVector3(-1.0f, 0.0f, 0.3f), State::STATE_RUN_BACK},
  };
  for (const Case& c : cases) EXPECT_EQ(kid_->GetMovementState(c.dir), c.state) << c.dir.x << " " << c.dir.z;
}

}  // namespace
