// The computer's tetherball decisions: the swing angle inside or outside its
// window, the mess-up after a power hit, what its charge pays for, and the
// drives a disabled or enabled brain asks for; then whole matches of each dare
// family played by the AI on both sides, checked against the rules.
#include "tests/minigames/tetherball_fixture.h"

namespace tbtest {
namespace {

// Half-widths of the far swing window in radians: 45 degrees on one side of its centre and 35 on
// the other. Which one lies below the centre depends on the ball's direction.
constexpr float kFarPre = 45.0f * kTetherballDegToRad, kFarPost = 35.0f * kTetherballDegToRad;

// Decide() needs a running game, so a test calls StartGame() first. One decision exists at a time,
// held in hit_.
class TetherballAI : public TetherballGameTest {
 protected:
  // A decision of the opponent's brain for a ball in zone `zone` that came in by `incoming`.
  TetherballHitCompulsion* Decide(const TetherballAIChances& chances, unsigned charge, TetherballZone zone,
                                  MGTetherballHitType incoming = TB_HIT_LOW_REGULAR, float sign = 1.0f) {
    // The previous decision is destroyed here, so a pointer returned by Decide() is good only
    // until the next call; read what you need from it at once.
    if (hit_ != nullptr) ZizizurEvor::Get()->DestroyCompulsion(hit_);
    hit_ = NewCompulsion<TetherballHitCompulsion>(game_->mAIEntities[1], TetherballAIEntity::kHitPriority);
    EXPECT_NE(hit_, nullptr);
    game_->mBall->SetZone(zone);
    game_->mBall->mLastHitType = incoming;
    hit_->mBall = game_->mBall;
    // The window's centre is a quarter turn (90 degrees) for a positive sign and three quarters
    // (270 degrees) for a negative one.
    const float centre = sign > 0.0f ? kTetherballPi / 2.0f : 3.0f * kTetherballPi / 2.0f;
    hit_->SetAttributes(centre, sign, false, TB_DISTANCE_FAR, charge, 0.0f);
    hit_->SetDifficultyVariables(chances);
    // Ball, attributes and chances must all be set before this call, since the tests read the
    // swing angle and hit type straight after it without running a frame.
    hit_->Activate();
    return hit_;
  }
  void TearDown() override {
    // This comes before the base TearDown, which deletes the game whose ball the decision points
    // to and then destroys the AI system that has to free it.
    if (hit_ != nullptr) ZizizurEvor::Get()->DestroyCompulsion(hit_);
    TetherballGameTest::TearDown();
  }
  TetherballHitCompulsion* hit_ = nullptr;
};

TEST_F(TetherballAI, WithoutMistakesEverySwingLiesInside83PercentOfTheWindow) {
  StartGame();
  for (float sign : {1.0f, -1.0f}) {
    const float c = sign > 0.0f ? kTetherballPi / 2.0f : 3.0f * kTetherballPi / 2.0f;
    // Server: from c - pre up to c + post; receiver: from c - post up to c + pre.
    const float lo = c - 0.83f * (sign > 0.0f ? kFarPre : kFarPost) - 0.001f;
    // In degrees, 0.83 x 45 = 37.35 and 0.83 x 35 = 29.05. A positive sign allows 52.65 to 119.05
    // round 90, a negative one 240.95 to 307.35 round 270. The 0.001 rad is rounding slack.
    const float hi = c + 0.83f * (sign > 0.0f ? kFarPost : kFarPre) + 0.001f;
    // Both start values lie beyond any angle in the window, so the first swing replaces them.
    float seenLo = 10.0f, seenHi = -10.0f;
    for (int i = 0; i < 300; ++i) {
      const float a = Decide(TetherballAIChances(), 0, TB_ZONE_LOW, TB_HIT_LOW_REGULAR, sign)->mSwingAngle;
      ASSERT_GE(a, lo) << sign;
      ASSERT_LE(a, hi) << sign;
      seenLo = a < seenLo ? a : seenLo;
      seenHi = a > seenHi ? a : seenHi;
    }
    // Both checks use half of the late reach: for a positive sign, some swing must fall below
    // about 75.5 degrees and another above about 104.5.
    EXPECT_LT(seenLo, c - 0.5f * (hi - c)) << "the window is used, not only its centre";
    EXPECT_GT(seenHi, c + 0.5f * (hi - c));
  }
}

TEST_F(TetherballAI, APowerHitComingInAddsTheMessUpToBothMistakes) {
  StartGame();
  TetherballAIChances chances;
  chances.mPowerMessUp = 50;
  const float c = kTetherballPi / 2.0f;
  const float lo = c - 0.83f * kFarPre - 0.001f, hi = c + 0.83f * kFarPost + 0.001f;
  for (MGTetherballHitType incoming : {TB_HIT_LOW_TO_HIGH_POWER, TB_HIT_HIGH_TO_LOW_POWER, TB_HIT_LOW_REGULAR}) {
    int early = 0, late = 0;
    for (int i = 0; i < 400; ++i) {
      const float a = Decide(chances, 0, TB_ZONE_LOW, incoming)->mSwingAngle;
      early += a < lo;
      late += a > hi;
    }
    if (incoming == TB_HIT_LOW_REGULAR) {
      EXPECT_EQ(early + late, 0) << "no mess-up after a regular hit";
    } else {
      // Early half the time, late half of the rest.
      EXPECT_NEAR(early, 200, 40) << incoming;
      // Of 400 swings, 400 x 0.5 = 200 go early and 200 x 0.5 = 100 go late, leaving 100 inside.
      // The margin of 40 is at least four standard deviations, so an ordinary random run stays
      // within it.
      EXPECT_NEAR(late, 100, 40) << incoming;
    }
  }
}

TEST_F(TetherballAI, WhatTheChargePaysFor) {
  StartGame();
  TetherballAIChances mega;
  // At 100 the wish for the hit is certain, so only charge and zone can change the outcome. Short
  // of charge, the brain falls back to the regular hit of the ball's zone.
  mega.mMegaHit = 100;
  TetherballAIChances power;
  power.mPowerHit = 100;
  const struct {
    const TetherballAIChances* chances;
    unsigned charge;
    TetherballZone zone;
    MGTetherballHitType decided;
  } rows[] = {
      {&mega, 5, TB_ZONE_LOW, TB_HIT_MEGA},          {&mega, 5, TB_ZONE_HIGH, TB_HIT_MEGA},
      {&mega, 4, TB_ZONE_LOW, TB_HIT_LOW_REGULAR},   {&mega, 4, TB_ZONE_HIGH, TB_HIT_HIGH_REGULAR},
      {&power, 1, TB_ZONE_LOW, TB_HIT_LOW_TO_HIGH_POWER},  // a low ball needs one charge
      {&power, 0, TB_ZONE_LOW, TB_HIT_LOW_REGULAR},
      {&power, 1, TB_ZONE_HIGH, TB_HIT_HIGH_REGULAR},  // a high ball two
      {&power, 2, TB_ZONE_HIGH, TB_HIT_HIGH_TO_LOW_POWER},
  };
  // Twenty repeats per row would expose a result that still depended on a random roll.
  for (const auto& r : rows)
    for (int i = 0; i < 20; ++i)
      EXPECT_EQ(Decide(*r.chances, r.charge, r.zone)->mDecidedHitType, r.decided) << r.charge << " " << r.zone;
  TetherballAIChances wrong;
  wrong.mWrongHeight = 100;
  EXPECT_EQ(Decide(wrong, 0, TB_ZONE_LOW)->mDecidedHitType, TB_HIT_HIGH_REGULAR) << "a swing at the wrong height";
  EXPECT_EQ(Decide(wrong, 0, TB_ZONE_HIGH)->mDecidedHitType, TB_HIT_LOW_REGULAR);
}

TEST_F(TetherballAI, ADisabledBrainOnlyWalksItsKidIntoPlace) {
  MGTetherball* g = StartGame();
  PlayToServe();
  g->ChangeGameState(MGTetherball::TB_STATE_RETURN);
  ASSERT_TRUE(g->IsInGamePlay());
  TetherballAIEntity* computer = g->mAIEntities[1];
  g->mBall->mAngle = 3.0f * kTetherballPi / 2.0f;  // in the computer's half
  for (bool enabled : {false, true}) {
    computer->mEnabled = enabled;
    // Reset on each pass, because the previous one left the kid standing on its target.
    computer->GetCharacter()->mState.mPosition.x = 0.0f;  // out of place
    Compulsion* c = computer->EvaluateCompulsions(16, 0, AI_DEPTH_EVALUATE, AI_LOD_NORMAL);
    ASSERT_NE(c, nullptr) << enabled;
    EXPECT_STREQ(c->GetName(), "TetherballMoveCompulsion") << enabled;
    // The test called the evaluation itself, so it also has to destroy the compulsion it got.
    ZizizurEvor::Get()->DestroyCompulsion(c);
    const hmVector3 place = computer->TargetPoint();
    // The pole stands at x = 4 in kWorld, so the kid's place is at 4 - 1.65 = 2.35.
    EXPECT_FLOAT_EQ(place.x, 4.0f - (1.1f + 0.55f)) << "clear of the far rope";
    computer->GetCharacter()->mState.mPosition = place;
    c = computer->EvaluateCompulsions(16, 0, AI_DEPTH_EVALUATE, AI_LOD_NORMAL);
    EXPECT_EQ(c != nullptr, enabled) << "a swing to decide only when enabled";
    if (c != nullptr) {
      EXPECT_STREQ(c->GetName(), "TetherballHitCompulsion");
      ZizizurEvor::Get()->DestroyCompulsion(c);
    }
  }
  // The last pass left the brain enabled and the kid in place, so the null result comes from the
  // game state alone.
  g->ChangeGameState(MGTetherball::TB_STATE_SERVE);
  EXPECT_EQ(computer->EvaluateCompulsions(16, 0, AI_DEPTH_EVALUATE, AI_LOD_NORMAL), nullptr) << "outside the rally";
}

TEST_F(TetherballAI, BothSidesByAIPlayAMatchOfEachDareFamilyByTheRules) {
  // The default setup gives side 0 to the player; the override hands that side to the AI too.
  gTetherballAIOverride[0] = gTetherballAIOverride[1] = true;
  for (int dare : {-1, 0, 3, 6}) {
    for (Enums::MiniGameDifficultyLevel d : {Enums::DIFFICULTY_EASY, Enums::DIFFICULTY_HARD}) {
      // StartGame() deletes the match before it, so no pointer into a game may outlive its pass.
      MGTetherball* g = StartGame(GameSetup{0, d, dare});
      g->OnPlay();
      g->OnHudLoadComplete();
      int ms = 0;
      bool wrapsKept = true;
      // The limit is twenty minutes of game time, at most 75,000 frames of 16 ms, so a match that
      // never ends fails the assert below instead of hanging.
      for (; ms < 20 * 60 * 1000 && g->mGameState != Minigame::MGSTATE_POSTGAME; ms += 16) {
        Frame(16);
        if (g->mGamePlayType == 1 && g->mWraps[0] >= g->mRotationsToWin) wrapsKept = false;
        ASSERT_EQ(g->mWraps[0], -g->mWraps[1]) << "wraps are always opposite";
      }
      ASSERT_EQ(g->mGameState, Minigame::MGSTATE_POSTGAME) << dare << " " << d << ": " << ms << " ms";
      const int w = g->mMatchWinner;
      // An assert, because the winner is used as an array index below.
      ASSERT_TRUE(w == 0 || w == 1) << dare;
      EXPECT_TRUE(wrapsKept) << "time survival: player one never wraps to a win";
      if (g->mGamePlayType == 0) {
        EXPECT_EQ(g->mRoundsWon[w], g->mRoundsToWin) << dare;
        EXPECT_LT(g->mRoundsWon[1 - w], g->mRoundsToWin) << dare;
      } else {
        EXPECT_EQ(g->mRoundsWon[w], 1);
        // The game time is in milliseconds and the duration in seconds.
        if (w == 0) EXPECT_GE(g->mGameTime, g->mGameDuration * 1000) << "survived the time";
        else EXPECT_GE(g->mWraps[1], g->mRotationsToWin);
      }
      EXPECT_EQ(g->mResult, w == 0 ? 1 : 2) << dare;
      const PostGameInfo& r = g->mRecord;
      // Result and record number the winner differently: side 0 gives 1 and 0, side 1 gives 2 and
      // 4.
      EXPECT_EQ(r.mWinner, w == 0 ? 0 : 4);
      for (int p = 0; p < 2; ++p) {
        const MGTetherball::Stats& s = g->mStats[p];
        EXPECT_LE(s.mHits, s.mSwingChances);
        EXPECT_LE(s.mPowerHits + s.mMegaHits, s.mHits);
        // Whole percent, rounded down: 7 hits from 9 chances give 700 / 9 = 77. A side without
        // chances gets 0, which avoids dividing by zero.
        EXPECT_EQ(r.mStats[p][0], s.mSwingChances > 0 ? s.mHits * 100 / s.mSwingChances : 0);
        // Each weight loses its fraction before it is multiplied, and accuracy counts per percent:
        // with a weight of 10, 77 percent adds 770.
        EXPECT_EQ(r.mScores[p], static_cast<int>(g->mAccuracyPoints) * r.mStats[p][0] +
                                    static_cast<int>(g->mPowerHitPoints) * s.mPowerHits +
                                    static_cast<int>(g->mMegaHitPoints) * s.mMegaHits);
      }
      // Without this, the statistics checks above would also pass with every counter at zero.
      EXPECT_GT(g->mStats[0].mSwingChances + g->mStats[1].mSwingChances, 0) << "a rally was played";
    }
  }
}

}  // namespace
}  // namespace tbtest
