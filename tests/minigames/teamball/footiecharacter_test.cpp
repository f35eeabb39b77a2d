// The footie player's timing windows and touches worked by hand: the juggle
// rating from the predicted height, the animation rate and delay that meet
// the ball, misses that never reach the referee, the mega kick's choice, the
// keeper's dive and its save window, a defender hit by a shot, and the shot
// strength from a human's swing.
#include <gtest/gtest.h>

#include <cmath>

#include "foundation/math/trig.h"
#include "minigames/teamball/footieball.h"
#include "minigames/teamball/footiecharacter.h"
#include "minigames/teamball/mgfootie.h"
#include "tests/minigames/teamball/footiefixture.h"

namespace {

using footietest::FootieTest;
using FC = FootieCharacter;

constexpr float kG = -9.81f;  // a ball with no flight falls with the world's gravity

class FootieCharacterTest : public FootieTest {
 protected:
  // A still ball at a height, in flight but steered by nothing (its target is where it is).
  void HangBall(const hmVector3& at) {
    FootieBall* ball = game_->mBall;
    ball->Reset();
    ball->SetPos(at);
    ball->SetVelocity(hmVector3(0, 0, 0));
    ball->JumpJuggle(at, 1000);
    ball->SetVelocity(hmVector3(0, 0, 0));
  }
  // Ball height now for a predicted height at 150 ms from a standstill.
  static float HeightFor(float predicted, int ms) {
    const float t = static_cast<float>(ms) / 1000.0f;
    return predicted - 0.5f * kG * t * t;
  }
  // Ball height above the touch height that is passed t ms from now.
  static float DropFor(float ms) { return -0.5f * kG * (ms / 1000.0f) * (ms / 1000.0f); }
  FC* Attacker() {
    FC* p = AddPlayer(0, 0, hmVector3(-2.0f, 0, 0));
    p->SetRole(FOOTIE_ROLE_OFFENSE_LEFT);
    game_->mPossession = 0;
    game_->mLastToucher = nullptr;
    return p;
  }
};

TEST_F(FootieCharacterTest, TheJuggleRatingComesFromThePredictedHeight) {
  FC* p = Attacker();
  struct Case {
    float above;
    FootieTiming rating;
  };
  // d = (h - 0.81) + 0.8: 0.1 above is d 0.09, Perfect; 1.0 above is 0.99, Good; 2.0 above, Miss.
  for (const Case c : {Case{0.1f, FOOTIE_TIMING_PERFECT}, Case{1.0f, FOOTIE_TIMING_GOOD},
                       Case{2.0f, FOOTIE_TIMING_MISS}, Case{-0.8f, FOOTIE_TIMING_MISS}}) {
    HangBall(hmVector3(-2.0f, HeightFor(c.above, 150), 0.0f));
    EXPECT_NEAR(p->GetDistanceFromPerfectJuggle(game_->mBall), c.above - 0.01f, 1e-4f);
    EXPECT_EQ(FC::RateJuggle(p->GetDistanceFromPerfectJuggle(game_->mBall)), c.rating) << c.above;
  }
}

TEST_F(FootieCharacterTest, TheJuggleAnimationMeetsTheBallAtTheTouchHeight) {
  struct Case {
    float ms, rate;
    int delay;
  };
  // 300 ms away: rate 150 / 300 = 0.5 and delay 300; 40 ms away: 3.75, held at 3.0, delay 50.
  for (const Case c : {Case{300.5f, 0.5f, 300}, Case{40.5f, 3.0f, 50}}) {
    FC* p = Attacker();
    HangBall(hmVector3(-2.0f, 0.81f + DropFor(c.ms), 0.0f));
    p->AddJuggleInputEvent(game_->mBall);
    EXPECT_EQ(p->GetState(), FC::STATE_JUGGLE) << c.ms;
    EXPECT_EQ(p->GetJuggleTiming(), FOOTIE_TIMING_GOOD);
    EXPECT_NEAR(p->GetAnimationRate(), c.rate, 1e-3f) << c.ms;
    EXPECT_EQ(p->GetJuggleDelay(), c.delay) << c.ms;
    p->UnInitialize();
  }
}

TEST_F(FootieCharacterTest, MissedJugglesNeverReachTheReferee) {
  FC* p = Attacker();
  AddPlayer(0, 1, hmVector3(-2.0f, 0, 1.5f))->SetRole(FOOTIE_ROLE_OFFENSE_RIGHT);
  game_->mTouchLimit = 9;
  // Too high to rate: nothing happens.
  HangBall(hmVector3(-2.0f, HeightFor(2.5f, 150), 0.0f));
  p->AddJuggleInputEvent(game_->mBall);
  EXPECT_EQ(p->GetState(), FC::STATE_IDLE);
  // Rated, but 1 m away when the delay ends.
  HangBall(hmVector3(-1.0f, 0.81f + DropFor(150.5f), 0.0f));
  p->AddJuggleInputEvent(game_->mBall);
  ASSERT_EQ(p->GetState(), FC::STATE_JUGGLE);
  for (int i = 0; i < 20; ++i) StepPlayers(10);
  EXPECT_TRUE(p->IsTouchDone());
  EXPECT_EQ(game_->mTouches, 0);
  EXPECT_EQ(game_->mRallyHitCount, 0);
  // Within reach it connects.
  p->Reset(nullptr, 0.0f);
  HangBall(hmVector3(-2.0f, 0.81f + DropFor(150.5f), 0.0f));
  p->AddJuggleInputEvent(game_->mBall);
  for (int i = 0; i < 20; ++i) StepPlayers(10);
  EXPECT_EQ(game_->mTouches, 1);
  EXPECT_EQ(game_->mLastToucher, p);
}

TEST_F(FootieCharacterTest, AHumanWithBothMegaAbilitiesGetsEitherKick) {
  Vorn::Math::SeedRandom(3);
  kids_.push_back(std::make_unique<Character>(GUID(90, 1)));
  Character* kid = kids_.back().get();
  kid->mState.SetPosition(hmVector3(-2.0f, 0, 0));
  FootieCharacterStartInfo start;
  start.mController = 0;
  start.mMegaShot1 = start.mMegaShot2 = true;
  FC* p = game_->mPlayers[0][0];
  p->Initialize(kid, &identity_, &start);
  p->SetRole(FOOTIE_ROLE_OFFENSE_LEFT);
  game_->mPossession = 0;
  int kinds[3] = {};
  for (int i = 0; i < 60; ++i) {
    p->Reset(nullptr, 0.0f);
    p->AddJumpInputEvent();
    while (p->GetJumpState() != FC::JUMP_RISE || p->GetPos().y < 0.3f) StepPlayers(10);
    // Perfect: the ball predicted at 200 ms at the kid's reach + 0.3.
    const float reach = p->GetPos().y + FC::kJumpReach + 0.3f;
    HangBall(hmVector3(-2.0f, HeightFor(reach, 200), 0.2f));
    game_->mBall->EnableMegaTrailEffect(0, true, false);
    p->AddShotInputEvent(game_->mBall, FOOTIE_TARGET_LEFT);
    ASSERT_EQ(p->GetJumpState(), FC::JUMP_MEGA_SHOT) << i;
    ++kinds[p->GetMegaKind()];
  }
  EXPECT_GT(kinds[1], 10);
  EXPECT_GT(kinds[2], 10);
}

TEST_F(FootieCharacterTest, TheDiveMovesAndSavesOnlyInItsWindow) {
  FC* keeper = AddPlayer(1, 0, hmVector3(3.68f, 0, 0));
  AddPlayer(1, 1, hmVector3(0.6f, 0, 0))->SetRole(FOOTIE_ROLE_BLOCKER);
  AddPlayer(0, 0, hmVector3(-2.4f, 0, -1.65f));
  AddPlayer(0, 1, hmVector3(-2.4f, 0, 1.65f));
  keeper->SetRole(FOOTIE_ROLE_KEEPER);
  struct Case {
    int t;
    float s;
  };
  keeper->AddDiveInputEvent(FOOTIE_TARGET_LEFT);
  ASSERT_EQ(keeper->GetState(), FC::STATE_DIVE);
  const hmVector3 start = keeper->GetDiveStart();
  int now = 0;
  for (const Case c : {Case{95, 0.2f}, Case{500, 0.4f}, Case{850, 0.4f}, Case{900, 0.2f}}) {
    StepPlayers(c.t - now);
    now = c.t;
    EXPECT_NEAR(hmDistanceXZ(keeper->GetPos(), start), c.s, 0.011f) << c.t;
  }
  // The save window: a ball in front of the keeper counts from 20 to 300 ms.
  for (const int t : {10, 20, 150, 300, 310}) {
    keeper->Reset(&start, keeper->GetRot());
    keeper->SetRole(FOOTIE_ROLE_KEEPER);
    game_->mGameState = Minigame::MGSTATE_GAME;
    game_->mPossession = 0;
    keeper->AddDiveInputEvent(FOOTIE_TARGET_LEFT);
    StepPlayers(t - 10 > 0 ? t - 10 : 1);
    const hmVector3 k = keeper->GetPos();
    game_->mBall->Reset();
    game_->mBall->SetPos(hmVector3(k.x - 0.2f, 0.7f, k.z));
    game_->mBall->Shoot(hmVector3(-4.25f, 0.7f, 0.6f), FOOTIE_TARGET_LEFT, FOOTIE_SHOT_WEAK);
    game_->mShotTarget = FOOTIE_TARGET_LEFT;
    game_->mLastToucher = game_->mPlayers[0][0];
    StepPlayers(t - 10 > 0 ? 10 : t - 1 > 0 ? t - 1 : 1);
    const bool saved = game_->mPossession == 1;
    EXPECT_EQ(saved, keeper->GetStateTime() >= 20 && keeper->GetStateTime() <= 300) << t;
  }
}

TEST_F(FootieCharacterTest, ADefenderIsHitOnlyWhileFallingAndOncePerJump) {
  FC* blocker = AddPlayer(1, 0, hmVector3(0.6f, 0, 0));
  blocker->SetRole(FOOTIE_ROLE_BLOCKER);
  game_->mPossession = 0;
  game_->mLastToucher = nullptr;
  blocker->AddJumpInputEvent();
  ASSERT_EQ(blocker->GetState(), FC::STATE_DEFENSIVE_JUMP);
  auto shotAtHim = [&]() {
    const hmVector3 at = blocker->GetPos();
    game_->mBall->Reset();
    game_->mBall->SetPos(hmVector3(at.x - 0.3f, at.y + 3.0f, at.z));  // out of block reach, within 0.6 across
    game_->mBall->Shoot(hmVector3(4.25f, at.y + 3.0f, 0.0f), FOOTIE_TARGET_LEFT, FOOTIE_SHOT_WEAK);
    game_->mBall->SetVelocity(hmVector3(0, 0, 0));
  };
  int hits = 0;
  bool rising = true;
  for (int i = 0; i < 300 && blocker->GetState() == FC::STATE_DEFENSIVE_JUMP; ++i) {
    shotAtHim();
    const FC::FootieJumpState before = blocker->GetJumpState();
    StepPlayers(5);
    if (blocker->GetJumpState() == FC::DEFEND_HIT_BY_SHOT && before != FC::DEFEND_HIT_BY_SHOT) {
      ++hits;
      EXPECT_EQ(before, FC::DEFEND_FALL) << "only while falling";
    }
    if (before == FC::DEFEND_FALL) rising = false;
    EXPECT_FALSE(rising && blocker->IsHitByShot());
  }
  EXPECT_EQ(hits, 1);
}

// The world steps 33 ms: a Strong shot (14 m/s) then travels 0.462 m a step,
// more than the 0.3 m of the block reach, and can stand 0.35 m in front of a
// rising blocker one step and 0.112 m behind him the next; it passed through
// him. A Normal shot (10 m/s, 0.33 m) 0.32 in front can step past him too; a
// Weak one (7 m/s, 0.231 m) always lands a step inside the reach.
TEST_F(FootieCharacterTest, AShotThatCrossesTheBlockReachBetweenStepsIsBlocked) {
  const struct {
    float speed, front;
  } cases[] = {{14.0f, 0.35f}, {10.0f, 0.32f}, {7.0f, 0.35f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.speed);
    FC* blocker = AddPlayer(1, 0, hmVector3(0.6f, 0, 0));
    blocker->SetRole(FOOTIE_ROLE_BLOCKER);
    game_->mPossession = 0;
    game_->mLastToucher = nullptr;
    blocker->AddJumpInputEvent();
    for (int i = 0; i < 10 && blocker->GetJumpState() != FC::DEFEND_RISE; ++i) StepPlayers(33);
    ASSERT_EQ(blocker->GetJumpState(), FC::DEFEND_RISE);
    const hmVector3 at = blocker->GetPos();
    // Team 1 faces -x: the reach is 0 < (his x - ball x) < 0.3. Start just outside it, at block
    // height (0.68 above his feet, 0.1 higher for his rise during the step).
    const hmVector3 from(at.x - c.front, at.y + 0.78f, at.z);
    game_->mBall->Reset();
    game_->mBall->SetPos(from);
    game_->mBall->Shoot(hmVector3(4.25f, from.y, 0.0f), FOOTIE_TARGET_LEFT, FOOTIE_SHOT_NORMAL);
    game_->mBall->SetVelocity(hmVector3(c.speed, 0, 0));
    StepPlayers(33);
    EXPECT_EQ(blocker->GetJumpState(), FC::DEFEND_BLOCK);
    StepPlayers(33);
    EXPECT_EQ(game_->mPossession, 1) << "the block gives the blocker's team the ball";
    blocker->UnInitialize();
  }
}

// The save reach is 0.5 m deep: a mega shot (16 m/s) travels 0.528 m in a
// 33 ms world step and can stand 0.51 m in front of a diving keeper one step
// and 0.018 m behind him the next; it passed through him. A Strong one (14 m/s,
// 0.462 m) from 0.49 m always lands a step inside the reach.
TEST_F(FootieCharacterTest, AShotThatCrossesTheSaveReachBetweenStepsIsSaved) {
  const struct {
    float speed, front;
  } cases[] = {{16.0f, 0.51f}, {14.0f, 0.49f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.speed);
    FC* keeper = AddPlayer(1, 0, hmVector3(3.68f, 0, 0));
    keeper->SetRole(FOOTIE_ROLE_KEEPER);
    game_->mGameState = Minigame::MGSTATE_GAME;
    game_->mPossession = 0;
    game_->mLastToucher = game_->mPlayers[0][0];
    keeper->AddDiveInputEvent(FOOTIE_TARGET_LEFT);
    StepPlayers(33);  // into the save window (20 to 300 ms)
    ASSERT_EQ(keeper->GetState(), FC::STATE_DIVE);
    const hmVector3 at = keeper->GetPos();
    // Team 1's keeper faces -x: the reach is 0 < (his x - ball x) < 0.5.
    const hmVector3 from(at.x - c.front, 0.7f, at.z);
    game_->mBall->Reset();
    game_->mBall->SetPos(from);
    game_->mBall->Shoot(hmVector3(4.25f, 0.7f, at.z), FOOTIE_TARGET_LEFT, FOOTIE_SHOT_MEGA);
    game_->mShotTarget = FOOTIE_TARGET_LEFT;
    game_->mBall->SetVelocity(hmVector3(c.speed, 0, 0));
    StepPlayers(33);
    EXPECT_EQ(game_->mPossession, 1) << "the save gives the keeper's team the ball";
    keeper->UnInitialize();
  }
}

TEST_F(FootieCharacterTest, AHumansSwingDecidesTheShotStrengthAndIsSpent) {
  FC* p = AddPlayer(0, 0, hmVector3(-2.0f, 0, 0), 0);
  struct Case {
    float power;
    FootieShotSpeed speed;
  };
  for (const Case c : {Case{1.2f, FOOTIE_SHOT_STRONG}, Case{0.8f, FOOTIE_SHOT_NORMAL}, Case{0.75f, FOOTIE_SHOT_NORMAL},
                       Case{0.5f, FOOTIE_SHOT_WEAK}}) {
    p->SetShotPower(c.power);
    EXPECT_EQ(game_->CalculateShotSpeed(p), c.speed) << c.power;
    EXPECT_FLOAT_EQ(p->GetShotPower(), 0.0f);
  }
  // A computer player's shot is the strength its brain chose.
  FC* cpu = AddPlayer(1, 0, hmVector3(2.0f, 0, 0));
  cpu->SetAIShotSpeed(FOOTIE_SHOT_STRONG);
  EXPECT_EQ(game_->CalculateShotSpeed(cpu), FOOTIE_SHOT_STRONG);
}

}  // namespace
