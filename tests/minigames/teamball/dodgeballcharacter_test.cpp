// The kid: what its states allow, the throw class the meter gives, when the
// ball leaves the hand, the dodge's protection and the power it earns, the
// catch and bobble by timing, knocks by teammates and the boost's speed.
#include <gtest/gtest.h>

#include "engine/physics/physicsuserdata.h"
#include "foundation/math/trig.h"
#include "minigames/teamball/dodgeball.h"
#include "minigames/teamball/dodgeballcharacter.h"
#include "minigames/teamball/mgdodgeball.h"
#include "tests/minigames/teamball/teamballfixture.h"

namespace {

using teamballtest::TeamballTest;
using State = DodgeballCharacter::DodgeballState;

// Puts one kid of each team on the court, 6 m apart, and drives them with input events, time and
// ball contacts. Input events ask for a state, Update or Step runs its timers, and
// ProcessBallCollision delivers a contact directly, so no flight has to be simulated. Results are
// read from the state, the held ball, the power meter and the stats. ResetRound followed by
// Update(0) readies a kid for another try but keeps its meter and stats; tests that need a new
// game call TearDown and SetUp themselves.
class DodgeballCharacterTest : public TeamballTest {
 protected:
  void SetUp() override {
    TeamballTest::SetUp();
    thrower_ = AddKid(0, hmVector3(-3.0f, 0.0f, 0.0f));
    kid_ = AddKid(1, hmVector3(3.0f, 0.0f, 0.0f));
  }
  // A ball thrown by the thrower at the kid, still short of it.
  Dodgeball* ThrowAtKid(DodgeballThrowSpeed speed) {
    Dodgeball* ball = AddBall(hmVector3(-2.0f, 1.0f, 0.0f));
    ball->Throw(thrower_, kid_, speed);
    return ball;
  }
  DodgeballCharacter* thrower_ = nullptr;
  DodgeballCharacter* kid_ = nullptr;
};

TEST_F(DodgeballCharacterTest, AThrowThatTheStateForbidsOrWithEmptyHandsChangesNothing) {
  EXPECT_EQ(kid_->GetState(), State::STATE_IDLE);
  kid_->AddThrowInputEvent(true, DODGEBALL_TARGET_NEAREST, DODGEBALL_THROW_FROM_METER);
  EXPECT_EQ(kid_->GetState(), State::STATE_IDLE) << "empty hands";
  Dodgeball* ball = AddBall(hmVector3(3.0f, Dodgeball::kRadius, 0.0f));
  GiveBall(kid_, ball);
  kid_->AddCatchInputEvent(DODGEBALL_CATCH_BY_TIMING);  // a block: throwing is allowed from it
  EXPECT_EQ(kid_->GetState(), State::STATE_CATCH);
  Dodgeball* hit = ThrowAtKid(DODGEBALL_THROW_NORMAL);
  kid_->ProcessBallCollision(hit);  // the window is not open before the first update: a hit
  ASSERT_EQ(kid_->GetState(), State::STATE_HIT);
  // Power is sampled after the hit and before the forbidden throw, so the later comparison
  // isolates what the throw request does to the meter.
  const int power = kid_->GetPowerMeter().GetPower();
  kid_->AddThrowInputEvent(false, DODGEBALL_TARGET_NEAREST, DODGEBALL_THROW_NORMAL);
  EXPECT_EQ(kid_->GetState(), State::STATE_HIT);
  EXPECT_EQ(kid_->GetPowerMeter().GetPower(), power);
  EXPECT_EQ(kid_->GetHeldBall(), nullptr) << "the hit dropped it";
}

TEST_F(DodgeballCharacterTest, TheMeterChoosesTheThrowClassWhenPowerIsAsked) {
  struct Case {
    int meter;
    bool mega, upgrade, power, asked;
    DodgeballThrowSpeed speed;
    int left;
  };
  // A mega throw needs 100 and takes all of it; the power classes need 50 and take 50, so 100
  // without mega leaves 50. Without the power ability, or when power is not asked for, the throw
  // is normal and the meter stays as it was.
  const Case cases[] = {
      {100, true, false, true, true, DODGEBALL_THROW_MEGA, 0},
      {50, false, true, true, true, DODGEBALL_THROW_POWER_UPGRADE, 0},
      {50, false, false, true, true, DODGEBALL_THROW_POWER, 0},
      {0, true, true, true, true, DODGEBALL_THROW_NORMAL, 0},
      {100, false, false, true, true, DODGEBALL_THROW_POWER, 50},
      {100, true, true, true, false, DODGEBALL_THROW_NORMAL, 100},
      {50, false, false, false, true, DODGEBALL_THROW_NORMAL, 50},
  };
  for (const Case& c : cases) {
    bool* a = game_->mAbilities[1];
    a[MGDodgeball::ABILITY_MEGA] = c.mega;
    a[MGDodgeball::ABILITY_POWER_UPGRADE] = c.upgrade;
    a[MGDodgeball::ABILITY_POWER] = c.power;
    DodgeballPowerMeter& meter = kid_->GetPowerMeter();
    // Emptying first removes what the previous case left over. IncrementPower does not apply the
    // one-charge limit of kids without mega: the fifth case fills to 100, which is why 50 remains
    // after its throw.
    meter.Empty();
    meter.IncrementPower(c.meter);
    // GetThrowSpeed spends the power while it chooses the class, so it is called exactly once per
    // case and the meter is read afterwards.
    EXPECT_EQ(kid_->GetThrowSpeed(c.asked), c.speed) << c.meter << c.mega << c.upgrade << c.power << c.asked;
    EXPECT_EQ(meter.GetPower(), c.left) << c.meter << c.mega << c.upgrade << c.power << c.asked;
  }
}

TEST_F(DodgeballCharacterTest, TheBallLeavesTheHandAtTheClassReleaseTime) {
  struct Case {
    DodgeballThrowSpeed speed;
    int release;
    bool invincible;
  };
  for (const Case c : {Case{DODGEBALL_THROW_NORMAL, 250, false}, Case{DODGEBALL_THROW_POWER, 740, true},
                       Case{DODGEBALL_THROW_POWER_UPGRADE, 740, true}, Case{DODGEBALL_THROW_MEGA, 675, true}}) {
    Dodgeball* ball = AddBall(hmVector3(-3.0f, Dodgeball::kRadius, 0.0f));
    GiveBall(thrower_, ball);
    thrower_->AddThrowInputEvent(false, DODGEBALL_TARGET_NEAREST, c.speed);
    ASSERT_EQ(thrower_->GetState(), State::STATE_THROW);
    // The stronger classes protect the thrower from the moment the throw is accepted, before any
    // time has passed; a normal throw gives no such cover.
    EXPECT_EQ(thrower_->IsInvincible(), c.invincible) << c.speed;
    int ms = 0;
    // Steps of 1 ms make the count equal the release time exactly. The 3000 ms limit ends the loop
    // if the ball never leaves the hand.
    while (!ball->IsInFlight() && ms < 3000) {
      Step(1);
      ++ms;
    }
    EXPECT_EQ(ms, c.release) << c.speed;
    EXPECT_EQ(ball->GetTarget(), kid_) << "the only opponent";
    EXPECT_EQ(ball->GetSpeed(), c.speed);
    EXPECT_EQ(thrower_->GetHeldBall(), nullptr);
    // Each class gets a new game, so no state or ball carries over. SetUp also reassigns thrower_
    // and kid_, whose old objects go with the old game, and leaves a live game for the framework's
    // final TearDown.
    TearDown();
    SetUp();
  }
}

TEST_F(DodgeballCharacterTest, ADodgeProtectsForItsFirst500Ms) {
  Dodgeball* ball = ThrowAtKid(DODGEBALL_THROW_NORMAL);
  kid_->AddDodgeInputEvent(true);
  ASSERT_EQ(kid_->GetState(), State::STATE_DODGE);
  EXPECT_TRUE(kid_->LetsBallThrough(ball)) << "at 0 ms";
  // The limit is inclusive: 500 ms in one update still protects, and the single millisecond after
  // it ends the protection.
  kid_->Update(500);
  EXPECT_TRUE(kid_->LetsBallThrough(ball)) << "at 500 ms";
  kid_->Update(1);
  EXPECT_FALSE(kid_->LetsBallThrough(ball)) << "at 501 ms";
}

TEST_F(DodgeballCharacterTest, ADodgedBallEarnsPowerAndWithoutMegaAtMostOneCharge) {
  struct Case {
    bool mega;
    int after1, after2;
  };
  for (const Case c : {Case{true, 50, 100}, Case{false, 50, 50}}) {
    // The abilities belong to the kid's team, hence index 1. They are set again in each case
    // because the game is rebuilt at the end of the loop.
    game_->mAbilities[1][MGDodgeball::ABILITY_MEGA] = c.mega;
    game_->mAbilities[1][MGDodgeball::ABILITY_POWER] = true;
    kid_->GetPowerMeter().Empty();
    for (int dodge = 0; dodge < 2; ++dodge) {
      Dodgeball* ball = ThrowAtKid(DODGEBALL_THROW_NORMAL);
      // Returns the kid to a state that accepts a dodge. The meter must survive this reset, or the
      // second dodge could not raise 50 to 100 with mega.
      kid_->ResetRound();
      kid_->Update(0);
      kid_->AddDodgeInputEvent(false);
      // Ends the throw as a miss at once, while the kid is still dodging. Without mega the second
      // miss leaves the meter at 50, yet it still counts as a dodge in the stats.
      ball->ProcessMiss();
      EXPECT_EQ(kid_->GetPowerMeter().GetPower(), dodge == 0 ? c.after1 : c.after2) << c.mega << dodge;
    }
    EXPECT_EQ(kid_->GetStats().dodges, 2);
    TearDown();
    SetUp();
  }
}

TEST_F(DodgeballCharacterTest, ACatchAt100MsOfANormalThrowIsCleanButForOneBobbleInFive) {
  // A fixed seed gives the same series of random outcomes on every run, so the bounds below cannot
  // fail by chance.
  Vorn::Math::SeedRandom(66);
  int bobbles = 0;
  constexpr int kTries = 1000;
  Dodgeball* ball = AddBall(hmVector3(-2.0f, 1.0f, 0.0f));
  for (int i = 0; i < kTries; ++i) {
    kid_->ResetRound();
    kid_->Update(0);
    // One ball serves all tries. The last try left it held or bobbling, so it is reset and taken
    // out of its parked state before it is thrown again.
    ball->ResetRound();
    ball->LeaveParked();
    ball->Throw(thrower_, kid_, DODGEBALL_THROW_NORMAL);
    kid_->AddCatchInputEvent(DODGEBALL_CATCH_BY_TIMING);
    // The catch window opens only once time has passed after the input; a contact before the first
    // update would be a hit.
    kid_->Update(100);
    ASSERT_TRUE(kid_->IsCatchWindowOpen());
    kid_->ProcessBallCollision(ball);
    if (kid_->GetState() == State::STATE_BOBBLE)
      ++bobbles;
    else
      ASSERT_EQ(kid_->GetHeldBall(), ball) << i;
  }
  // 200 expected; four standard deviations (12.6) either side.
  EXPECT_GT(bobbles, 150);
  EXPECT_LT(bobbles, 250);
  // Stats add up over the resets. With fewer than 250 bobbles, more than 750 of the 1000 tries end
  // with the ball held straight away.
  EXPECT_GE(kid_->GetStats().catches, kTries - 250);
}

TEST_F(DodgeballCharacterTest, ACatchAt180MsOfAPowerThrowAlwaysBobbles) {
  Vorn::Math::SeedRandom(7);
  Dodgeball* ball = AddBall(hmVector3(-2.0f, 1.0f, 0.0f));
  for (int i = 0; i < 50; ++i) {
    kid_->ResetRound();
    kid_->Update(0);
    ball->ResetRound();
    ball->LeaveParked();
    ball->Throw(thrower_, kid_, DODGEBALL_THROW_POWER);
    kid_->AddCatchInputEvent(DODGEBALL_CATCH_BY_TIMING);
    // Both the later timing and the stronger throw differ from the test above. At that test's rate
    // of one in five, 50 bobbles in a row would be practically impossible, so this case is not
    // left to chance.
    kid_->Update(180);
    kid_->ProcessBallCollision(ball);
    ASSERT_EQ(kid_->GetState(), State::STATE_BOBBLE) << i;
  }
}

TEST_F(DodgeballCharacterTest, ABobbledBallRisesFallsAndIsCaughtAt750MsUnlessTheKidIsHit) {
  for (bool hitFirst : {false, true}) {
    Dodgeball* ball = ThrowAtKid(DODGEBALL_THROW_NORMAL);
    // Asks for a bobble outright, so the test does not depend on the random outcome that a catch
    // by timing has at 100 ms.
    kid_->AddCatchInputEvent(DODGEBALL_CATCH_BOBBLE);
    kid_->Update(100);
    kid_->ProcessBallCollision(ball);
    ASSERT_EQ(kid_->GetState(), State::STATE_BOBBLE);
    const hmVector3 start = kid_->GetBobbleStart();
    // 0.4 m ahead of the kid (facing -x) and 0.75 m up.
    EXPECT_NEAR(start.x, 2.6f, 1e-5f);
    EXPECT_NEAR(start.y, 0.75f, 1e-6f);
    Step(250, 2);
    // 3.25 x 0.5 - 0.5 x 9.81 x 0.25.
    EXPECT_NEAR(ball->GetPos().y - start.y, 0.39875f, 1e-4f);
    EXPECT_EQ(kid_->GetHeldBall(), nullptr);
    if (hitFirst) {
      // A second ball strikes in the middle of the bobble. The hit must cancel the pending catch,
      // or the kid would be holding the first ball at 750 ms while going down.
      Dodgeball* second = ThrowAtKid(DODGEBALL_THROW_NORMAL);
      kid_->ProcessBallCollision(second);
      EXPECT_EQ(kid_->GetState(), State::STATE_HIT);
    }
    // Together with the 500 ms above this makes 749 ms, so the next step of 1 ms lands exactly on
    // the catch time.
    Step(249);
    EXPECT_EQ(kid_->GetHeldBall(), nullptr) << "749 ms";
    Step(1);
    EXPECT_EQ(kid_->GetHeldBall(), hitFirst ? nullptr : ball) << hitFirst;
    TearDown();
    SetUp();
  }
}

TEST_F(DodgeballCharacterTest, ATeammatesBallKnocksWithoutEliminating) {
  DodgeballCharacter* mate = AddKid(1, hmVector3(3.0f, 0.0f, 2.0f));
  Dodgeball* ball = AddBall(hmVector3(3.0f, 1.0f, 1.0f));
  // The strongest class is used to show that the thrower's team decides: even a mega throw from a
  // teammate neither eliminates nor counts as a mega hit.
  ball->Throw(mate, kid_, DODGEBALL_THROW_MEGA);
  kid_->ProcessBallCollision(ball);
  EXPECT_EQ(kid_->GetState(), State::STATE_HIT);
  EXPECT_FALSE(kid_->IsHitEliminating());
  EXPECT_FALSE(ball->IsInFlight()) << "the ball stops";
  // The knock lasts 5000 ms, so one more millisecond ends it. The kid returns to idle and does not
  // enter its team's queue of eliminated kids.
  kid_->Update(5001);
  EXPECT_EQ(kid_->GetState(), State::STATE_IDLE);
  EXPECT_EQ(game_->mQueueLength[1], 0);
  EXPECT_EQ(mate->GetStats().megaHits, 0);
  // An opponent's ball eliminates: the kid goes out after its hit and joins the queue.
  Dodgeball* other = ThrowAtKid(DODGEBALL_THROW_NORMAL);
  kid_->ProcessBallCollision(other);
  EXPECT_TRUE(kid_->IsHitEliminating());
  EXPECT_EQ(thrower_->GetStats().hits, 1);
  kid_->Update(5001);
  EXPECT_EQ(kid_->GetState(), State::STATE_GOING_OUT);
  EXPECT_EQ(game_->mQueueLength[1], 1);
  // The way out takes 750 ms and ends 1 m beyond the side line: -3.64 - 1 = -4.64.
  kid_->Update(750);
  EXPECT_EQ(kid_->GetState(), State::STATE_OUT);
  EXPECT_FALSE(kid_->IsOnCourt());
  EXPECT_NEAR(kid_->GetPos().z, -4.64f, 1e-5f);
}

TEST_F(DodgeballCharacterTest, AKidGoingDownIsNotHitAgain) {
  kid_->ProcessBallCollision(ThrowAtKid(DODGEBALL_THROW_NORMAL));
  ASSERT_TRUE(kid_->IsHitEliminating());
  kid_->Update(4000);
  Dodgeball* second = ThrowAtKid(DODGEBALL_THROW_POWER);
  // The second contact must not restart the clock. 4000 + 1001 ms is just past 5000 counted from
  // the first hit, but only 1001 counted from this one.
  kid_->ProcessBallCollision(second);
  EXPECT_FALSE(second->IsInFlight()) << "the ball still stops";
  // The two throws are of different classes and would be credited to different counters, so only
  // the sum shows a double credit.
  EXPECT_EQ(thrower_->GetStats().hits + thrower_->GetStats().powerHits, 1) << "credited once";
  kid_->Update(1001);
  EXPECT_EQ(kid_->GetState(), State::STATE_GOING_OUT) << "out 5000 ms after the first hit";
}

TEST_F(DodgeballCharacterTest, ABoostRunsAtSevenMetresASecondGiveOrTakeFourTenths) {
  Vorn::Math::SeedRandom(3);
  float lowest = 100.0f, highest = 0.0f;
  for (int i = 0; i < 400; ++i) {
    kid_->ResetRound();
    kid_->Update(0);
    // Alternating the flag puts both of its values through the same speed range.
    kid_->AddBoostInputEvent(i % 2 == 0);
    ASSERT_EQ(kid_->GetState(), State::STATE_BOOST);
    lowest = std::min(lowest, kid_->GetBoostSpeed());
    highest = std::max(highest, kid_->GetBoostSpeed());
  }
  EXPECT_GE(lowest, 6.6f - 1e-5f);
  EXPECT_LE(highest, 7.4f + 1e-5f);
  // The two checks above bound the range; these two require draws within 0.1 of either end, so a
  // constant 7.0 would fail.
  EXPECT_LT(lowest, 6.7f);
  EXPECT_GT(highest, 7.3f);
}

}  // namespace

// The kid's side of a contact: a loose ball the kid walks into is picked up;
// a ball in flight passes through its own thrower but not through the kid it
// is thrown at, unless that kid dodges.
TEST_F(DodgeballCharacterTest, TheKidsListenerPicksUpALooseBallAndLetsItsOwnThrowThrough) {
  // One listener per kid: the same thrown ball is shown to both, and the answer depends on which
  // kid owns the listener.
  DodgeballCharacterCollisionListener own(nullptr, thrower_), target(nullptr, kid_);
  Dodgeball* loose = AddBall(hmVector3(-3.0f, Dodgeball::kRadius, 1.0f));
  const PhysicsUserData other(PhysicsUserData::TYPE_CHARACTER, nullptr);
  const PhysicsUserData looseTag(PhysicsUserData::TYPE_DODGEBALL, loose);
  own.ObjectInteractionCallback(&other, nullptr);
  EXPECT_FALSE(thrower_->HasBall()) << "not a ball";
  // The callback itself means contact: the ball is taken although it was placed 1 m away, with no
  // check of the distance.
  own.ObjectInteractionCallback(&looseTag, nullptr);
  EXPECT_EQ(thrower_->GetHeldBall(), loose);
  EXPECT_TRUE(own.OverlapAddedCallback(&looseTag)) << "a held ball is no throw";

  Dodgeball* thrown = ThrowAtKid(DODGEBALL_THROW_NORMAL);
  const PhysicsUserData thrownTag(PhysicsUserData::TYPE_DODGEBALL, thrown);
  // False lets the ball pass through the kid, true makes it a contact.
  EXPECT_FALSE(own.OverlapAddedCallback(&thrownTag)) << "its thrower";
  EXPECT_TRUE(target.OverlapAddedCallback(&thrownTag)) << "the kid it is thrown at";
  kid_->AddDodgeInputEvent(true);
  // 16 ms is well inside the 500 ms in which a dodge protects.
  kid_->Update(16);
  EXPECT_FALSE(target.OverlapAddedCallback(&thrownTag)) << "dodging";
}
