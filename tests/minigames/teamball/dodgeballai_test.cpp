// The computer players: when they throw and fake, the response times they
// draw and when React fires, the forced throws of the survival games, and the
// pushes that move them about the court.
#include <gtest/gtest.h>

#include <cmath>

#include "foundation/math/trig.h"
#include "minigames/teamball/dodgeball.h"
#include "minigames/teamball/dodgeballai.h"
#include "minigames/teamball/dodgeballcharacter.h"
#include "minigames/teamball/mgdodgeball.h"
#include "tests/minigames/teamball/teamballfixture.h"
#include "world/ai/zizizurevor.h"

namespace {

using teamballtest::TeamballTest;

// A computer player, kid_ on side 0, faces thrower_ on side 1 across 6 m. The tests advance ai_ by
// hand and never step the whole game, so kids and balls stay where a test puts them while the AI's
// own clocks run.
class DodgeballAITest : public TeamballTest {
 protected:
  void SetUp() override {
    TeamballTest::SetUp();
    ZizizurEvor::Create();
    kid_ = AddKid(0, hmVector3(-3.0f, 0.0f, 0.0f));
    thrower_ = AddKid(1, hmVector3(3.0f, 0.0f, 0.0f));
    ai_ = kid_->GetAIEntity();
    ASSERT_NE(ai_, nullptr);
  }
  // Reverse order of SetUp: the base takes its kids down while ZizizurEvor still exists, and only
  // then is ZizizurEvor destroyed.
  void TearDown() override {
    TeamballTest::TearDown();
    ZizizurEvor::Destroy();
  }
  // The drive offered above `priority`, its name, and gone again.
  std::string Offered(unsigned char priority) {
    Compulsion* c = ai_->EvaluateCompulsions(16, priority, AI_DEPTH_EVALUATE, AI_LOD_NORMAL);
    if (c == nullptr) return "";
    // The name is copied into a string of its own because the drive is destroyed before the
    // return.
    std::string name = c->GetName();
    ZizizurEvor::Get()->DestroyCompulsion(c);
    return name;
  }
  DodgeballCharacter* kid_ = nullptr;
  DodgeballCharacter* thrower_ = nullptr;
  DodgeballAIEntity* ai_ = nullptr;
};

TEST_F(DodgeballAITest, AKidWithABallThrowsHalfASecondToTwoAndAHalfAfterPickingItUp) {
  Vorn::Math::SeedRandom(11);
  int shortest = 100000, longest = 0;
  for (int trial = 0; trial < 100; ++trial) {
    Dodgeball* ball = AddBall(hmVector3(-3.0f, Dodgeball::kRadius, 0.0f));
    GiveBall(kid_, ball);
    int ms = 0;
    // A zero-length update lets the AI notice the ball and start its wait without using up any of
    // the time measured below.
    ai_->Update(0);
    // Polls in 10 ms steps. The 4000 ms cap ends the loop if no throw is ever offered, and the
    // upper bound of 2500 then fails.
    while (Offered(45) != "DodgeballThrowCompulsion" && ms < 4000) {
      ai_->Update(10);
      ms += 10;
    }
    shortest = std::min(shortest, ms);
    longest = std::max(longest, ms);
    // Each trial must start with empty hands, no wait running and no balls counted, or the next
    // one would measure what is left of this one.
    kid_->ResetRound();
    kid_->Update(0);
    ai_->Update(0);  // empty hands clear the wait
    ball->UnInitialize();
    game_->mNumBalls = 0;
  }
  EXPECT_GE(shortest, 500);
  EXPECT_LE(longest, 2500);
  // The first two bounds hold for each draw; these two show the spread. If draws are even over the
  // 2000 ms range, 100 of them all miss the lowest 200 ms with a chance of 0.9^100, about 3 in
  // 100000, and the fixed seed keeps the result repeatable.
  EXPECT_LT(shortest, 700);
  EXPECT_GT(longest, 2300);
}

TEST_F(DodgeballAITest, FakesComeAtMostOncePerFiveSeconds) {
  ai_->EditDifficulty().mFakeThrow = 100;
  game_->mAbilities[0][MGDodgeball::ABILITY_FAKE] = true;
  Dodgeball* ball = AddBall(hmVector3(-3.0f, Dodgeball::kRadius, 0.0f));
  GiveBall(kid_, ball);
  ai_->Update(0);
  // The far negative start lets the first fake pass the gap check.
  int last = -100000, fakes = 0;
  for (int ms = 0; ms < 30000; ms += 10) {
    ai_->Update(10);
    Compulsion* c = ai_->EvaluateCompulsions(10, 45, AI_DEPTH_EVALUATE, AI_LOD_NORMAL);
    if (c == nullptr) continue;
    // The cast relies on the throw drive being the only one offered above 45 here. The drive is
    // activated before it is asked whether it is a fake.
    auto* t = static_cast<DodgeballThrowCompulsion*>(c);
    t->Activate();
    if (t->IsFake()) {
      EXPECT_GT(ms - last, 5000) << ms;
      last = ms;
      ++fakes;
    }
    ZizizurEvor::Get()->DestroyCompulsion(c);
  }
  // Gaps above 5000 ms are at least 5010 in 10 ms steps. With the first fake at 5000 the fifth
  // comes at 25040, and a sixth at 30050 would fall after the loop's end.
  EXPECT_EQ(fakes, 5) << "at 5.0, 10.0, ... 25.0 s";
}

TEST_F(DodgeballAITest, ResponseTimesLieInsideTheShrunkWindows) {
  Vorn::Math::SeedRandom(5);
  struct Case {
    bool holding;
    uint8_t catchPct, blockPct, dodgePct;
    float lo, hi;
  };
  // Windows in ms for a catch, a block with a ball in hand and a dodge. With every chance at 0
  // there is no response time, and each draw must be exactly -1.
  const Case cases[] = {{false, 100, 0, 0, 50, 250}, {true, 0, 100, 0, 50, 200}, {false, 0, 0, 100, 50, 450},
                        {false, 0, 0, 0, -1, -1}};
  game_->mAbilities[0][MGDodgeball::ABILITY_BLOCK] = true;
  for (const Case& c : cases) {
    kid_->ResetRound();
    kid_->Update(0);
    if (c.holding) GiveBall(kid_, AddBall(hmVector3(-3.0f, Dodgeball::kRadius, 0.0f)));
    DodgeballAIDifficultyInfo& info = ai_->EditDifficulty();
    // All four entries get the same value, so the result does not depend on which one the AI
    // reads.
    for (int s = 0; s < 4; ++s) {
      info.mCatch[s] = c.catchPct;
      info.mBlock[s] = c.blockPct;
      info.mDodge[s] = c.dodgePct;
    }
    Dodgeball* ball = AddBall(hmVector3(2.0f, 1.0f, 0.0f));
    float lo = 1e9f, hi = -1e9f;
    for (int i = 0; i < 200; ++i) {
      ball->Throw(thrower_, kid_, DODGEBALL_THROW_NORMAL);
      ai_->Update(1);
      // Balls pile up from case to case, and a held ball is added before the thrown one, so the
      // thrown ball is the last in the count.
      const float r = ai_->GetBallWatch(game_->mNumBalls - 1).mResponseTime;
      lo = std::min(lo, r);
      hi = std::max(hi, r);
      // Ending the throw and updating once makes the AI drop this watch, so the next throw draws a
      // new response time.
      ball->SetInactive();
      ai_->Update(1);
    }
    // Inside the window, and over 200 draws reaching near both ends.
    const float slack = (c.hi - c.lo) * 0.1f;
    EXPECT_GE(lo, c.lo) << c.holding << int(c.catchPct) << int(c.dodgePct);
    EXPECT_LE(lo, c.lo + slack) << c.holding << int(c.catchPct) << int(c.dodgePct);
    EXPECT_LE(hi, c.hi) << c.holding << int(c.catchPct) << int(c.dodgePct);
    EXPECT_GE(hi, c.hi - slack) << c.holding << int(c.catchPct) << int(c.dodgePct);
  }
}

TEST_F(DodgeballAITest, ReactFiresOnceTheImpactIsWithinTheResponseTimeAndNeverWithout) {
  for (int s = 0; s < 4; ++s) ai_->EditDifficulty().mDodge[s] = 100;
  ai_->EditDifficulty().mCatch[0] = 0;
  Vorn::Math::SeedRandom(9);
  // 6 m at 15 m/s: 400 ms to go; React needs a response time above 350.
  Dodgeball* ball = AddBall(hmVector3(3.0f, 1.0f, 0.0f));
  int fired = 0, quiet = 0;
  for (int i = 0; i < 200; ++i) {
    ball->Throw(thrower_, kid_, DODGEBALL_THROW_NORMAL);
    ASSERT_EQ(ball->GetTargetImpactTime(), 400);
    ai_->Update(1);
    const float r = ai_->GetBallWatch(0).mResponseTime;
    const bool reacts = Offered(0) == "DodgeballReactCompulsion";
    // The ball is not updated, so the impact stays 400 ms off. A response time of 380 gives 430
    // and fires; 340 gives 390 and stays quiet.
    EXPECT_EQ(reacts, 400.0f < r + 50.0f) << r;
    (reacts ? fired : quiet) += 1;
    ball->SetInactive();
    ai_->Update(1);
  }
  EXPECT_GT(fired, 0);
  EXPECT_GT(quiet, 0);
  // No catch and no dodge: no response time, and React never comes, however close.
  for (int s = 0; s < 4; ++s) ai_->EditDifficulty().mDodge[s] = 0;
  // From 0.2 m the impact is about 13 ms away, less than the 49 that -1 + 50 gives. The comparison
  // alone would fire, so -1 has to rule React out by itself.
  const hmVector3 close(-2.8f, 1.0f, 0.0f);
  ball->TeleportBall(&close);
  ball->Throw(thrower_, kid_, DODGEBALL_THROW_NORMAL);
  ai_->Update(1);
  EXPECT_EQ(ai_->GetBallWatch(0).mResponseTime, -1.0f);
  EXPECT_EQ(Offered(0), "DodgeballIdleCompulsion");
}

TEST_F(DodgeballAITest, InTheSurvivalGamesTheComputerThrowsMegaAndPowerWithoutACharge) {
  struct Case {
    MGDodgeball::GamePlayType type;
    uint8_t mega, power;
    DodgeballThrowSpeed speed;
  };
  const Case cases[] = {{MGDodgeball::TIME_SURVIVE, 100, 0, DODGEBALL_THROW_MEGA},
                        {MGDodgeball::TIME_SURVIVE, 0, 100, DODGEBALL_THROW_POWER},
                        {MGDodgeball::DODGE_N_BALLS, 100, 0, DODGEBALL_THROW_MEGA},
                        {MGDodgeball::BEST_OF_N_ROUNDS, 100, 100, DODGEBALL_THROW_NORMAL}};
  game_->mAbilities[0][MGDodgeball::ABILITY_MEGA] = true;
  game_->mAbilities[0][MGDodgeball::ABILITY_POWER] = true;
  for (const Case& c : cases) {
    game_->mGamePlayType = c.type;
    kid_->ResetRound();
    kid_->Update(0);
    // An empty meter means that a fast throw cannot come from a charge. The last case, outside the
    // survival games, therefore stays normal even with both chances at 100.
    kid_->GetPowerMeter().Empty();
    GiveBall(kid_, AddBall(hmVector3(-3.0f, Dodgeball::kRadius, 0.0f)));
    ai_->EditDifficulty().mMegaThrow = c.mega;
    ai_->EditDifficulty().mPowerThrow = c.power;
    ai_->EditDifficulty().mTarget = 0;
    // Built directly instead of through EvaluateCompulsions, which skips the wait after a pickup.
    // Activate comes first, and after one Think the kid must already be throwing.
    DodgeballThrowCompulsion drive(ai_, kid_, &ai_->GetDifficulty(), game_.get(), false);
    drive.Activate();
    drive.Think(16);
    EXPECT_EQ(kid_->GetState(), DodgeballCharacter::STATE_THROW) << c.type;
    EXPECT_EQ(kid_->GetThrowSpeedClass(), c.speed) << c.type << " " << int(c.mega);
    EXPECT_EQ(drive.GetTarget(), DODGEBALL_TARGET_NEAREST);
  }
}

TEST_F(DodgeballAITest, PushesFallOffBetweenTheirNearAndFarDistances) {
  // The push is strength x (1 - (d - near) / (far - near)) along the offset: here 1 - 0.75 / 1.5 =
  // 0.5.
  const hmVector3 mate = DodgeballAIEntity::ScaleRepulsionVector(hmVector3(0, 0, 2.75f), 2.0f, 3.5f, 1.0f);
  EXPECT_NEAR(mate.z, 0.5f, 1e-6f) << "a teammate 2.75 m away";
  const hmVector3 wall = DodgeballAIEntity::ScaleRepulsionVector(hmVector3(1.0f, 0, 0), 0.0f, 2.0f, 1.0f);
  EXPECT_NEAR(wall.x, 0.5f, 1e-6f) << "the back line 1 m away";
  EXPECT_EQ(DodgeballAIEntity::ScaleRepulsionVector(hmVector3(0, 3, 0), 0.0f, 2.0f, 1.0f).y, 0.0f) << "vertical";
  EXPECT_EQ(DodgeballAIEntity::ScaleRepulsionVector(hmVector3(3.5f, 0, 0), 2.0f, 3.5f, 1.0f).x, 0.0f) << "at far";
  // 5 x (1 - 1.5 / 7.5) = 4, and the sign of the offset is kept.
  const hmVector3 ball = DodgeballAIEntity::ScaleRepulsionVector(hmVector3(0, 0, -1.5f), 0.0f, 7.5f, 5.0f);
  EXPECT_NEAR(ball.z, -4.0f, 1e-5f);
}

TEST_F(DodgeballAITest, APushShorterThanTheThresholdLeavesTheKidWhereItIs) {
  // At (-2.41, 0, 0) every wall is 2 m or more away and pushes nothing; a
  // teammate behind in z pushes (1 - (d - 2) / 1.5) along +z.
  const hmVector3 at(-2.41f, 0.0f, 0.0f);
  kid_->SetPos(at);
  DodgeballCharacter* mate = AddKid(0, hmVector3(-2.41f, 0.0f, -2.6f));
  struct Case {
    bool moving;
    float d;
    bool moves;
  };
  // Standing needs a length of 0.632 (0.4 squared), moving 0.25 (0.0625 squared).
  const Case cases[] = {{false, 2.6f, false}, {false, 2.45f, true}, {true, 3.2f, false}, {true, 3.05f, true}};
  for (const Case& c : cases) {
    kid_->SetPos(at);
    mate->SetPos(hmVector3(-2.41f, 0.0f, -c.d));
    const hmVector3 along(0.0f, 0.0f, 1.0f);
    kid_->AddMoveInputEvent(c.moving ? &along : nullptr, c.moving ? 1.0f : 0.0f);
    // The threshold depends on this state, so a case with the wrong one would prove nothing.
    ASSERT_EQ(kid_->IsMoving(), c.moving);
    hmVector3 dir;
    EXPECT_EQ(ai_->CalculateMoveDirection(&dir), c.moves) << c.moving << " " << c.d;
    if (c.moves) {
      // The direction comes back at unit length, although the push itself was only 0.7 or 0.3.
      EXPECT_NEAR(dir.z, 1.0f, 1e-5f);
    }
  }
}

}  // namespace
