// The computer players' decisions worked by hand: when a keeper dives for a
// shot it will save, lets in early or late, or dives the wrong way for; the
// blocker's jump and block shot; an attacker's jump waiting for the ball to
// cross; the offered drives; the default table's chances; and the Position
// drive's stopping rule.
#include <gtest/gtest.h>

#include <cstring>

#include "foundation/math/trig.h"
#include "minigames/teamball/footieai.h"
#include "minigames/teamball/footieball.h"
#include "minigames/teamball/footiecharacter.h"
#include "minigames/teamball/mgfootie.h"
#include "tests/minigames/teamball/footiefixture.h"

namespace {

using footietest::FootieTest;
using FC = FootieCharacter;

// Seats all four players in fixed roles with team 0 in possession, so team 1's player 0 is the
// keeper under test and its player 1 the blocker. The keeper tests set the odds with Chances, put
// a ball in flight with Shot, then let DiveAfter make the brain decide. That order matters, since
// the decision is taken inside DiveAfter.
class FootieAITest : public FootieTest {
 protected:
  void SetUp() override {
    FootieTest::SetUp();
    AddAll();
    game_->mPlayers[0][0]->SetRole(FOOTIE_ROLE_OFFENSE_LEFT);
    game_->mPlayers[0][1]->SetRole(FOOTIE_ROLE_OFFENSE_RIGHT);
    game_->mPlayers[1][0]->SetRole(FOOTIE_ROLE_KEEPER);
    game_->mPlayers[1][1]->SetRole(FOOTIE_ROLE_BLOCKER);
    game_->mPossession = 0;
  }
  FootieAIEntity* Keeper() { return game_->mPlayers[1][0]->GetAIEntity(); }
  // A shot of team 0 at the given speed, `d` metres from team 1's save line.
  void Shot(FootieShotSpeed speed, float d, FootieShotTarget target) {
    FootieBall* ball = game_->mBall;
    ball->Reset();
    // The keeper's home is x = 3.68 and his save reach is 0.5 m deep, which puts the save line at
    // 3.18. With d = 4.0 the ball starts at x = -0.82.
    ball->SetPos(hmVector3(3.18f - d, 1.0f, 0.0f));
    ball->Shoot(hmVector3(4.25f, 0.7f, 0.6f), target, speed);
    // Replaces the velocity from Shoot, which has a share across the pitch towards z = 0.6. With
    // all of it along x the ball reaches the line after exactly d / speed: 4.0 m at 10 m/s is 400
    // ms. It has to come after Shoot.
    ball->SetVelocity(hmVector3(FootieBall::GetShotSpeedMagnitude(speed), 0, 0));
    game_->mShotTarget = target;
    game_->mLastToucher = game_->mPlayers[0][0];
    game_->mNextHitter = game_->mPlayers[1][0];
  }
  // One percentage for all five kinds of shot keeps a case independent of the shot's strength, and
  // 0 or 100 makes the outcome certain whatever the random numbers are.
  void Chances(int save, int wrong, int early) {
    FootieAIDifficultyInfo& info = Keeper()->EditDifficulty();
    info.mSaveWeak = info.mSaveNormal = info.mSaveStrong = info.mSaveMega = info.mSaveBlockShot =
        static_cast<uint8_t>(save);
    info.mWrongDirection = static_cast<uint8_t>(wrong);
    info.mTooEarly = static_cast<uint8_t>(early);
  }
  // The ms until the dive: 0 for at once.
  int DiveAfter() {
    FootieAIEntity* ai = Keeper();
    // Forgets the previous case's decision, so the Update below decides afresh. That Update sets
    // the timer without counting its own 16 ms down: the cases expect the full 190, not 174.
    ai->ClearStateInformation();
    ai->Update(16);
    return ai->HasDiveTrigger() ? 0 : ai->GetDiveTimer();
  }
};

TEST_F(FootieAITest, AKeeperWhoWillSaveDivesSoTheBallArrivesMidWindow) {
  Chances(100, 0, 0);
  struct Case {
    float d;
    int after;
  };
  // Normal, 10 m/s: T = 100 d ms, L = T - 50; mid of the 20-300 window is 160: L - 160.
  for (const Case c : {Case{4.0f, 190}, Case{2.1f, 0}, Case{2.0f, 0}, Case{6.0f, 390}}) {
    // At 4.0 m T is 400 and L 350, so he waits 190 ms. At 2.1 m L is 160 and the wait just reaches
    // 0; at 2.0 m it would be -10 and he dives at once.
    Shot(FOOTIE_SHOT_NORMAL, c.d, FOOTIE_TARGET_LEFT);
    // Adding 0.5 rounds the product, so a float slightly below 210 is not cut to 209.
    EXPECT_EQ(game_->PredictShotTime(game_->mPlayers[0][0], game_->mBall), static_cast<int>(c.d * 100.0f + 0.5f))
        << c.d;
    EXPECT_EQ(DiveAfter(), c.after) << c.d;
    EXPECT_EQ(Keeper()->GetDiveTarget(), FOOTIE_TARGET_LEFT);
  }
}

TEST_F(FootieAITest, AKeeperWhoWillNotSaveDivesLateEarlyOrTheWrongWay) {
  struct Case {
    int wrong, early;
    float d;
    FootieShotTarget aimed;
    int after;
    FootieShotTarget dive;
  };
  // A dive the wrong way keeps the timing of a save, 400 - 50 - 160 = 190, while there is time for
  // it. From 1.0 m that sum is -110, and he waits 100 ms instead of diving at once. The wrong
  // answer to a crossbar shot is the plain target on the same side, not the opposite side.
  const Case cases[] = {
      {0, 0, 4.0f, FOOTIE_TARGET_LEFT, 450, FOOTIE_TARGET_LEFT},    // late: T + 50
      {0, 100, 6.0f, FOOTIE_TARGET_LEFT, 200, FOOTIE_TARGET_LEFT},  // early: L - 350 = T - 400
      {0, 100, 4.0f, FOOTIE_TARGET_LEFT, 450, FOOTIE_TARGET_LEFT},  // T <= 400: the late rule
      {100, 0, 4.0f, FOOTIE_TARGET_RIGHT_CROSSBAR, 190, FOOTIE_TARGET_RIGHT},
      {100, 0, 4.0f, FOOTIE_TARGET_RIGHT, 190, FOOTIE_TARGET_LEFT},
      {100, 0, 1.0f, FOOTIE_TARGET_LEFT, 100, FOOTIE_TARGET_RIGHT},
  };
  for (const Case& c : cases) {
    Chances(0, c.wrong, c.early);
    Shot(FOOTIE_SHOT_NORMAL, c.d, c.aimed);
    EXPECT_EQ(DiveAfter(), c.after) << c.wrong << " " << c.early << " " << c.d;
    EXPECT_EQ(Keeper()->GetDiveTarget(), c.dive) << c.wrong << " " << c.d;
  }
}

TEST_F(FootieAITest, ABlockShotIsOnlyTriedInsideABlockJumpAndNeverAtZero) {
  FC* blocker = game_->mPlayers[1][1];
  FootieAIEntity* ai = blocker->GetAIEntity();
  FC* hitter = game_->mPlayers[0][0];
  game_->mNextHitter = hitter;
  struct Case {
    int percent;
    bool jumps, blockShot;
  };
  // Twenty seeds per case, because a chance of 0 or 100 has to hold for whatever random numbers
  // come up.
  for (const Case c : {Case{0, true, false}, Case{100, false, false}, Case{100, true, true}})
   for (uint32_t seed = 1; seed <= 20; ++seed) {
    Vorn::Math::SeedRandom(seed);
    ai->ClearStateInformation();
    blocker->Reset(nullptr, 0.0f);
    blocker->SetRole(FOOTIE_ROLE_BLOCKER);
    hitter->Reset(nullptr, 0.0f);
    hitter->SetRole(FOOTIE_ROLE_OFFENSE_LEFT);
    // Makes the block itself certain, so that only the block shot depends on the case's
    // percentage.
    ai->EditDifficulty().mBlockAttempt = 100;
    ai->EditDifficulty().mBlockShotAttempt = static_cast<uint8_t>(c.percent);
    // The hitter has to be jumping before the blocker's brain updates, because his jump is what
    // the block is timed from.
    hitter->AddJumpInputEvent();
    ai->Update(16);
    ASSERT_GE(ai->GetBlockTimer(), 50);
    bool sawBlock = false, sawBlockShot = false;
    for (int t = 0; t < 800; t += 10) {
      ai->Update(10);
      // The test passes the jump on by hand, and only once. Leaving it out in the second case
      // shows that 100 percent is not enough without a block jump.
      if (ai->HasBlockTrigger() && !sawBlock) {
        sawBlock = true;
        if (c.jumps) blocker->AddJumpInputEvent();
      }
      sawBlockShot = sawBlockShot || ai->HasBlockShotTrigger();
      StepPlayers(10);
    }
    EXPECT_TRUE(sawBlock) << c.percent;
    EXPECT_EQ(sawBlockShot, c.blockShot) << c.percent << " " << c.jumps;
  }
}

TEST_F(FootieAITest, AnAttackerWaitsForTheBallToCrossBeforeHisJump) {
  FC* me = game_->mPlayers[0][0];
  FootieAIEntity* ai = me->GetAIEntity();
  game_->mNextHitter = me;
  ai->Update(16);  // decides for the new hitter
  // Forced after the decision above, so the delay chosen there does not matter.
  ai->SetJumpDelay(300);
  game_->mBall->SetPos(hmVector3(2.0f, 2.0f, 0.0f));  // in the other half
  for (int i = 0; i < 10; ++i) ai->Update(100);
  // Ten updates make 1000 ms, far more than the 300 set, yet the delay stops at 100 while the ball
  // is at x > 0. Once it has crossed, two updates of 50 ms use up the rest and the second raises
  // the trigger.
  EXPECT_EQ(ai->GetJumpDelay(), 100);
  EXPECT_FALSE(ai->HasJumpTrigger());
  game_->mBall->SetPos(hmVector3(-1.0f, 2.0f, 0.0f));
  ai->Update(50);
  EXPECT_FALSE(ai->HasJumpTrigger());
  ai->Update(50);
  EXPECT_TRUE(ai->HasJumpTrigger());
}

TEST_F(FootieAITest, AHumanServerIsOnlyOfferedThePositionDrive) {
  game_->mPlayers[0][0]->SetPlayerControl(0);
  game_->mPlayers[0][0]->SetServing(game_->mBall);
  // Both players are serving, so human control is what separates the two answers below.
  game_->mPlayers[1][0]->SetServing(game_->mBall);
  FootieAIEntity* human = game_->mPlayers[0][0]->GetAIEntity();
  FootieAIEntity* cpu = game_->mPlayers[1][0]->GetAIEntity();
  Compulsion* c = human->EvaluateCompulsions(16, 0, AI_DEPTH_EVALUATE, AI_LOD_NORMAL);
  ASSERT_NE(c, nullptr);
  EXPECT_STREQ(c->GetName(), "FootiePositionCompulsion");
  human->SetCompulsion(c);
  // The second argument is the priority to beat. Against the Position drive's own priority nothing
  // is offered, so the running drive is not replaced by a copy of itself.
  EXPECT_EQ(human->EvaluateCompulsions(16, c->GetPriority(), AI_DEPTH_EVALUATE, AI_LOD_NORMAL), nullptr);
  Compulsion* s = cpu->EvaluateCompulsions(16, 0, AI_DEPTH_EVALUATE, AI_LOD_NORMAL);
  ASSERT_NE(s, nullptr);
  EXPECT_STREQ(s->GetName(), "FootieServeCompulsion");
  cpu->SetCompulsion(s);
}

TEST_F(FootieAITest, TheDefaultTableJugglesGoodAndShootsByThePossessionsShare) {
  FootieAIEntity fresh(nullptr);
  // A fixed seed makes the counts repeatable. The loop's choices share one random sequence, so
  // adding or reordering draws changes the counts.
  Vorn::Math::SeedRandom(17);
  int early = 0, late = 0;
  for (int i = 0; i < 1000; ++i) {
    ASSERT_EQ(fresh.ChooseRandomJuggleTiming(), FOOTIE_TIMING_GOOD);
    // The argument raises the chance of a shot from 15 percent at 0.0 to 80 percent at 0.7.
    early += fresh.ChooseRandomOffensiveDecision(0.0f) == FootieAIEntity::DECISION_SHOT;
    late += fresh.ChooseRandomOffensiveDecision(0.7f) == FootieAIEntity::DECISION_SHOT;
  }
  // 150 and 800 of 1000: five standard deviations either side (11.3 and 12.6).
  EXPECT_GT(early, 93);
  EXPECT_LT(early, 207);
  EXPECT_GT(late, 737);
  EXPECT_LT(late, 863);
  // The shot-speed shares have no default: they start at 0, every shot Weak.
  for (int i = 0; i < 50; ++i) ASSERT_EQ(fresh.ChooseRandomShotSpeed(), FOOTIE_SHOT_WEAK);
}

TEST_F(FootieAITest, ThePositionDriveStopsWithinTwoCentimetresAndFiveHundredthsOfARadian) {
  FC* keeper = game_->mPlayers[1][0];
  game_->mServePending = false;
  game_->mNextHitter = game_->mPlayers[0][0];
  game_->mBall->SetPos(hmVector3(0, 1, 0));
  const hmVector3 spot = game_->GetDesiredPosition(keeper);
  const float facing = game_->GetDesiredRotation(keeper);
  EXPECT_NEAR(spot.x, 3.68f, 1e-5f);
  struct Case {
    float off, turn;
    bool stays;
  };
  // The first case is inside both limits. The others break one limit each, 0.03 m against 0.02 and
  // 0.06 rad against 0.05, so either error alone must set him moving.
  for (const Case c : {Case{0.015f, 0.04f, true}, Case{0.03f, 0.0f, false}, Case{0.0f, 0.06f, false}}) {
    const hmVector3 at(spot.x + c.off, 0, spot.z);
    keeper->Reset(&at, facing + c.turn);
    keeper->SetRole(FOOTIE_ROLE_KEEPER);
    FootiePositionCompulsion* drive = NewCompulsion<FootiePositionCompulsion>(
        keeper->GetAIEntity(), FootieAIEntity::kPositionPriority, keeper, game_->mBall,
        &keeper->GetAIEntity()->GetDifficulty(), game_.get());
    ASSERT_NE(drive, nullptr);
    ASSERT_TRUE(drive->Think(16));
    keeper->GetAIEntity()->SetCompulsion(drive);
    StepPlayers(16);
    const bool moved = hmDistanceXZ(keeper->GetPos(), at) > 1e-4f;
    // Measured from the rotation he started the case with, not from the wanted facing, so it tells
    // whether he turned at all.
    float turned = keeper->GetRot() - (facing + c.turn);
    if (turned < 0) turned = -turned;
    EXPECT_EQ(!moved && turned < 1e-4f, c.stays) << c.off << " " << c.turn;
    // Takes the drive away before the next case places him again and builds its own.
    keeper->GetAIEntity()->SetCompulsion(nullptr);
  }
}

}  // namespace
