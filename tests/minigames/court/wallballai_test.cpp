// The wallball computer: its percentages from the database, the hit roll by
// speed level, the early or late miss, the swing's modifier, the serve's
// delay, a rally it returns and the drive it cannot have from a full pool.
#include <gtest/gtest.h>

#include "minigames/court/wallballai.h"
#include "tests/minigames/court/wallball_fixture.h"
#include "world/ai/zizizurevor.h"

namespace {

using wallballtest::WallballTest;
using State = WallballCharacter::WallballState;

// One roll is held against two thresholds of the level, hit and dive, and must be below each. The
// dive threshold is the lower, so in every row a roll that makes a dive hit makes a standing hit
// too.
TEST(WallballAIRollTest, TheHitRollAgainstTheSpeedLevelsTable) {
  const WallballAIDifficultyInfo info;  // the defaults
  struct Case {
    int roll, level;
    bool hit, dive;
  };
  const Case cases[] = {
      {96, 0, true, false},  // below 97; not below 90
      {97, 0, false, false},
      {89, 0, true, true},
      {90, 0, true, false},
      {74, 5, true, false},  // 75 and 65 at level 5
      {75, 9, false, false}, // the level used stops at 5
      {64, 9, true, true},
  };
  for (const Case& c : cases) {
    const WallballHitRoll r = WallballDecideHit(info, c.roll, c.level);
    EXPECT_EQ(r.mWillHit, c.hit) << c.roll << " at " << c.level;
    EXPECT_EQ(r.mWillHitDive, c.dive) << c.roll << " at " << c.level;
  }
}

// A miss swings only strictly between 25 and 75 ms outside the window, so it is always badly timed
// but still looks like a try.
TEST(WallballAIRollTest, TheMissSwingsJustOutsideTheWindow) {
  struct Case {
    bool missEarly;
    int early, late;
    bool swing;
  };
  // An early miss whose moment has passed (early 10) falls back to the late side and swings at
  // late -26. A late miss does not use the early side: with early 50 it waits.
  const Case cases[] = {
      {true, 76, 400, false}, {true, 74, 400, true},  {true, 26, 350, true}, {true, 25, 350, false},
      {true, 10, -26, true},  {true, 10, -74, true},  {true, 10, -75, false}, {false, 50, 300, false},
      {false, -300, -30, true}, {false, -300, -25, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(WallballShouldSwing(true, false, c.missEarly, c.early, c.late, c.early + 40, c.late - 40, 0.5f), c.swing)
        << c.missEarly << " " << c.early << " " << c.late;
  EXPECT_FALSE(WallballShouldSwing(true, true, false, -100, -50, -60, -90, 0.5f)) << "a missed dive is let go";
  // None of the inner window has passed (0 of 260), far under the 0.9 asked, so a dive does not
  // wait for that fraction.
  EXPECT_TRUE(WallballShouldSwing(false, true, false, -10, 300, 0, 260, 0.9f)) << "a dive swings once open";
  // The fraction comes from the inner window, -60 to 260. The outer one would give 100 / 400 =
  // 0.25 and swing already.
  EXPECT_FALSE(WallballShouldSwing(false, false, false, -100, 300, -60, 260, 0.2f)) << "60 / 320 is under 0.2";
  EXPECT_TRUE(WallballShouldSwing(false, false, false, -130, 300, -90, 260, 0.2f)) << "90 / 350 is over 0.2";
}

TEST(WallballAIRollTest, TheModifierFromTheLobAndPowerRolls) {
  const WallballAIDifficultyInfo info;  // lob 5, power 5, mega 35
  EXPECT_EQ(WallballChooseModifier(info, 4, false, false, 100), WallballCharacter::MODIFIER_LOB);
  EXPECT_EQ(WallballChooseModifier(info, 5, false, false, 100), WallballCharacter::MODIFIER_NONE);
  // The power roll comes after the lob roll and overrides it. With the fourth argument true the
  // limit is mega's 35, otherwise power's 5; a failed power roll leaves the lob standing.
  EXPECT_EQ(WallballChooseModifier(info, 4, true, true, 34), WallballCharacter::MODIFIER_POWER) << "replaces the lob";
  EXPECT_EQ(WallballChooseModifier(info, 4, true, true, 35), WallballCharacter::MODIFIER_LOB);
  EXPECT_EQ(WallballChooseModifier(info, 50, true, false, 4), WallballCharacter::MODIFIER_POWER);
  EXPECT_EQ(WallballChooseModifier(info, 50, true, false, 5), WallballCharacter::MODIFIER_NONE);
}

class WallballAITest : public WallballTest {
 protected:
  // kid_ is added first, so it gets index 0 and the turn; other_ waits behind it. Both are
  // computer kids, since AddKid's player defaults to -1.
  void SetUp() override {
    WallballTest::SetUp();
    ASSERT_NE(ZizizurEvor::Create(), nullptr);
    kid_ = AddKid(hmVector3(-2.0f, 0.0f, 0.0f));
    other_ = AddKid(hmVector3(-3.0f, 0.0f, 0.6f));
    ASSERT_NE(kid_->GetAIEntity(), nullptr);
  }
  // The base goes first, so the kids are uninitialized and the game is gone before the ZizizurEvor
  // instance is destroyed.
  void TearDown() override {
    WallballTest::TearDown();
    ZizizurEvor::Destroy();
  }
  // Not owned: these point at the game's own kids and dangle once the base TearDown has reset
  // game_.
  WallballCharacter* kid_ = nullptr;
  WallballCharacter* other_ = nullptr;
};

TEST_F(WallballAITest, ThePercentagesComeFromTheDifficultysCollection) {
  ASSERT_TRUE(LoadDisc());
  WallballAIEntity* ai = kid_->GetAIEntity();
  // The disc has to be loaded before this call, which picks the collection the percentages are
  // read from.
  ai->SetDifficultyLevel(Enums::DIFFICULTY_HARD);
  EXPECT_EQ(ai->GetDifficulty().mHit[1], 96);
  EXPECT_EQ(ai->GetDifficulty().mDiveHit[5], 74);
  EXPECT_EQ(ai->GetDifficulty().mMegaHit, 35) << "inherited from level_medium";
  ai->SetDifficultyLevel(static_cast<Enums::MiniGameDifficultyLevel>(9));
  EXPECT_EQ(ai->GetDifficulty().mHit[0], 0) << "any other level reads level_easy";
}

TEST_F(WallballAITest, TheComputerServesBetween500And1500MsAfterGettingTheBall) {
  const WallballAIDifficultyInfo info;
  // Each pass builds a new drive with its own delay, so the range is tried on 20 draws.
  for (int k = 0; k < 20; ++k) {
    kid_->ResetRound(false);
    kid_->SetPlayerAsServer();
    WallballServeCompulsion serve(kid_->GetAIEntity(), kid_, &info, game_.get());
    ASSERT_GE(serve.GetDelay(), 500);
    ASSERT_LE(serve.GetDelay(), 1500);
    int t = 0;
    // The cap is twice the longest delay, so a drive that fails to serve ends the loop and fails
    // the checks below.
    while (kid_->IsPlayerWaitingToServe() && t < 3000) {
      ASSERT_TRUE(serve.Think(10));
      t += 10;
    }
    EXPECT_TRUE(kid_->IsPlayerServing());
    EXPECT_GE(t, serve.GetDelay());
    // Thinking goes in 10 ms steps, so the serve may come up to one step late, plus one more if
    // the delay must be exceeded: for 1230, t is 1230 or 1240.
    EXPECT_LT(t, serve.GetDelay() + 20);
    EXPECT_FALSE(serve.IsValid()) << "the serve made, the drive has expired";
  }
}

TEST_F(WallballAITest, AComputerMeantToMissSwingsJustBeforeOrAfterTheWindow) {
  // A roll must be below the threshold to hit, so 0 makes every roll a miss.
  kid_->GetAIEntity()->EditDifficulty().mHit[0] = 0;
  for (int k = 0; k < 12; ++k) {
    // The turn is held both in the game's index and in each kid's flag, so the two are set
    // together. The place is reset too, because the kid runs during a rally and the window depends
    // on where it stands.
    game_->mActiveIndex = 0;
    kid_->SetActivePlayer(true);
    other_->SetActivePlayer(false);
    kid_->SetPos(hmVector3(-2.0f, 0.0f, 0.0f));
    BallBackFromWall(3.3f, -6.0f);
    WallballHitBallCompulsion hit(kid_->GetAIEntity(), kid_, &kid_->GetAIEntity()->GetDifficulty(), game_.get());
    hit.Initialize();
    ASSERT_FALSE(hit.WillHit());
    int early = 0, late = 0;
    // From x 3.3 at 6 m/s the ball reaches the box front (-1.2) in 750 ms and leaves its back
    // (-2.55) at 975 ms. The window therefore runs from about 410 to 945 ms, and even a late miss
    // falls within the 1500 ms.
    for (int t = 0; t < 1500 && !hit.HasSwung() && hit.IsValid(); ++t) {
      // Read before Think and Step, so after the loop early and late still hold the window as it
      // was when the swing was decided. Frames of 1 ms keep the 25 to 75 ms band from being
      // stepped over.
      ASSERT_TRUE(kid_->CalcHitTimingWindow(early, late, false));
      hit.Think(1);
      Step(1);
    }
    ASSERT_TRUE(hit.HasSwung());
    // A kid meant to miss early may still swing late if the early moment had gone, so early is
    // checked as well as MissEarly.
    if (hit.MissEarly() && early > 25)
      EXPECT_LT(early, 75) << "26 to 74 ms before the window opens";
    else
      EXPECT_TRUE(-late > 25 && -late < 75) << "26 to 74 ms after it closed: " << late;
    EXPECT_FALSE(kid_->IsGoodTiming());
    // One second lets the swing run out before the next round places the ball again.
    Step(10, 100);
  }
}

TEST_F(WallballAITest, AComputerMeantToHitReturnsTheBall) {
  kid_->GetAIEntity()->EditDifficulty().mHit[0] = 100;
  BallBackFromWall(3.3f, -6.0f);
  WallballHitBallCompulsion hit(kid_->GetAIEntity(), kid_, &kid_->GetAIEntity()->GetDifficulty(), game_.get());
  hit.Initialize();
  ASSERT_TRUE(hit.WillHit());
  for (int t = 0; t < 1500 && !kid_->IsHitMade(); ++t) {
    hit.Think(1);
    Step(1);
  }
  EXPECT_TRUE(kid_->IsHitMade());
  EXPECT_GT(ball()->GetVelocity().x, 0.0f);
  EXPECT_FALSE(hit.IsValid()) << "the turn passed";
}

TEST_F(WallballAITest, WithTheCompulsionPoolExhaustedNoDriveIsOffered) {
  BallBackFromWall(3.3f, -6.0f);
  WallballAIEntity* ai = kid_->GetAIEntity();
  Compulsion* c = ai->EvaluateCompulsions(10, 0, AI_DEPTH_EVALUATE, AI_LOD_NORMAL);
  ASSERT_NE(c, nullptr);
  EXPECT_STREQ(c->GetName(), "WallballHitBallCompulsion");
  // The caller gives back the drive it was offered; otherwise its slot would stay taken.
  ZizizurEvor::Get()->DestroyCompulsion(c);
  // The allocated drives are dropped on purpose: only the empty pool matters, and TearDown
  // destroys the pool's owner.
  while (ZizizurEvor::Get()->AllocateCompulsion() != nullptr) {
  }
  EXPECT_EQ(ai->EvaluateCompulsions(10, 0, AI_DEPTH_EVALUATE, AI_LOD_NORMAL), nullptr);
  // Without the turn the kid has no ball to hit, so this asks for the idle drive, which needs a
  // free slot just the same.
  kid_->SetActivePlayer(false);
  EXPECT_EQ(ai->EvaluateCompulsions(10, 0, AI_DEPTH_EVALUATE, AI_LOD_NORMAL), nullptr) << "nor an idle one";
}

TEST_F(WallballAITest, TheDrivesByStateTurnAndPriority) {
  WallballAIEntity* ai = kid_->GetAIEntity();
  kid_->SetPlayerAsServer();
  Compulsion* c = ai->EvaluateCompulsions(10, 0, AI_DEPTH_EVALUATE, AI_LOD_NORMAL);
  ASSERT_NE(c, nullptr);
  EXPECT_STREQ(c->GetName(), "WallballServeCompulsion");
  EXPECT_EQ(c->GetPriority(), 60);
  ZizizurEvor::Get()->DestroyCompulsion(c);
  // The second argument is the priority to beat: the serve's 60 is offered against 0 but not
  // against 70.
  EXPECT_EQ(ai->EvaluateCompulsions(10, 70, AI_DEPTH_EVALUATE, AI_LOD_NORMAL), nullptr);
  // The kid is still waiting to serve here, so the game's state alone turns the offer from serve
  // to idle.
  game_->mGameState = Minigame::MGSTATE_INTRO;
  c = ai->EvaluateCompulsions(10, 0, AI_DEPTH_EVALUATE, AI_LOD_NORMAL);
  ASSERT_NE(c, nullptr);
  EXPECT_STREQ(c->GetName(), "WallballIdleCompulsion") << "only the game state serves and hits";
  EXPECT_EQ(c->GetPriority(), 40);
  ZizizurEvor::Get()->DestroyCompulsion(c);
}

}  // namespace
