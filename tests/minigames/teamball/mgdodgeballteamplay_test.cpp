// Team play: the start-boost windows, boost gestures, the hand-over of a
// player whose kid is out, the loose-ball assignment by cost and the choice of
// the kid a throw aims at.
#include <gtest/gtest.h>

#include "input/gestures/zembaoutput.h"
#include "minigames/teamball/dodgeball.h"
#include "minigames/teamball/dodgeballcharacter.h"
#include "minigames/teamball/mgdodgeball.h"
#include "tests/minigames/teamball/teamballfixture.h"

namespace {

using teamballtest::TeamballTest;
using State = DodgeballCharacter::DodgeballState;

class MGDodgeballTeamPlayTest : public TeamballTest {};

TEST_F(MGDodgeballTeamPlayTest, TheBoostWindowsRunAcrossTheStartOfPlay) {
  int goodMs = 0, openMs = 0, firstGood = -1, throwFrom = -1;
  game_->mThrowEnabled = false;
  game_->ChangeGameState(Minigame::MGSTATE_COUNTDOWN);
  // A clock of the whole start: countdown 0 to 3000, then play.
  for (int t = 1; t <= 3300; ++t) {
    if (game_->mGameState == Minigame::MGSTATE_COUNTDOWN && t == 3001) game_->ChangeGameState(Minigame::MGSTATE_GAME);
    game_->mStateMs = game_->mGameState == Minigame::MGSTATE_COUNTDOWN ? t : t - 3001;
    game_->UpdateBoostWindow();
    if (game_->mGoodBoost) {
      ++goodMs;
      if (firstGood < 0) firstGood = t;
    }
    if (game_->mBoostWindowOpen) ++openMs;
    if (game_->mThrowEnabled && throwFrom < 0) throwFrom = t;
  }
  EXPECT_EQ(firstGood, 2901) << "from 2900 ms of the countdown";
  EXPECT_EQ(goodMs, 200) << "to 100 ms of play";
  EXPECT_EQ(openMs, 700) << "from 2500 ms of the countdown to 200 ms of play";
  EXPECT_EQ(throwFrom, 3001 + 200) << "throwing and dodging open as the window closes";
  EXPECT_TRUE(game_->mDodgeEnabled);
}

TEST_F(MGDodgeballTeamPlayTest, ABoostGestureWorksOnlyInTheWindowForATeamWithBoostAndUnpaused) {
  DodgeballCharacter* kid = AddKid(0, hmVector3(-3.0f, 0.0f, 0.0f), 0);
  AddKid(1, hmVector3(3.0f, 0.0f, 0.0f));
  Vorn::Zemba::ZembaOutput gesture;
  gesture.channel = 0;
  struct Case {
    bool window, ability, paused, boosts;
  };
  const Case cases[] = {
      {true, true, false, true}, {false, true, false, false}, {true, false, false, false}, {true, true, true, false}};
  for (const Case& c : cases) {
    kid->ResetRound();
    kid->Update(0);
    game_->mBoostWindowOpen = c.window;
    game_->mGoodBoost = true;
    game_->mAbilities[0][MGDodgeball::ABILITY_BOOST] = c.ability;
    game_->mPaused = c.paused;
    MGDodgeball::BoostCallback(&gesture, game_.get());
    EXPECT_EQ(kid->GetState() == State::STATE_BOOST, c.boosts) << c.window << c.ability << c.paused;
  }
  game_->mPaused = false;
  gesture.channel = 2;  // no kid is steered from it
  MGDodgeball::BoostCallback(&gesture, game_.get());
}

TEST_F(MGDodgeballTeamPlayTest, AnEliminatedPlayerPassesToTheFirstFreeComputerTeammate) {
  DodgeballCharacter* steered = AddKid(0, hmVector3(-3.0f, 0.0f, 0.0f), 0);
  DodgeballCharacter* out = AddKid(0, hmVector3(-3.0f, 0.0f, 1.0f));
  DodgeballCharacter* free = AddKid(0, hmVector3(-3.0f, 0.0f, -1.0f));
  AddKid(1, hmVector3(3.0f, 0.0f, 0.0f));
  out->Eliminate();
  out->Update(750);
  ASSERT_EQ(out->GetState(), State::STATE_OUT);
  game_->UpdateEliminatedPlayers(16);
  EXPECT_EQ(steered->GetPlayerIndex(), 0) << "a computer kid's elimination hands nothing over";
  steered->Eliminate();
  game_->UpdateEliminatedPlayers(16);
  EXPECT_EQ(steered->GetPlayerIndex(), -1);
  EXPECT_EQ(out->GetPlayerIndex(), -1) << "an eliminated teammate is passed over";
  EXPECT_EQ(free->GetPlayerIndex(), 0);
  EXPECT_EQ(free->GetSwitchInvincibility(), 2000);
  EXPECT_TRUE(free->IsInvincible());
  free->Update(1999);
  EXPECT_TRUE(free->IsInvincible());
  free->Update(1);
  EXPECT_FALSE(free->IsInvincible());
  // With no computer teammate left the player stays with the eliminated kid.
  free->Eliminate();
  game_->UpdateEliminatedPlayers(16);
  EXPECT_EQ(free->GetPlayerIndex(), 0);
  EXPECT_EQ(game_->mQueueLength[0], 3);
}

TEST_F(MGDodgeballTeamPlayTest, LooseBallsGoToTheCheapestKidAndNearOnesAreExclusive) {
  DodgeballCharacter* a = AddKid(0, hmVector3(-2.0f, 0.0f, -0.5f));
  DodgeballCharacter* b = AddKid(0, hmVector3(-2.0f, 0.0f, 0.5f));
  Dodgeball* ball = AddBall(hmVector3(-2.0f, Dodgeball::kRadius, 0.0f));
  game_->AssignLooseBalls();
  // Both at 0.25 + 0.1: the earlier slot goes, and below 1.0 the ball is its own.
  EXPECT_EQ(game_->RequestLooseBall(a, 0), ball);
  EXPECT_EQ(game_->RequestLooseBall(b, 0), nullptr);
  // Kept next time: no 0.1 for the kid it already has.
  game_->AssignLooseBalls();
  EXPECT_EQ(game_->RequestLooseBall(a, 0), ball);

  // 0.9 m away: 0.81 + 0.1 = 0.91, below 1, so the farther kid is not sent too.
  const hmVector3 near(-2.0f, 0.0f, -0.9f), far(-2.0f, 0.0f, 1.05f);
  a->SetPos(near);
  b->SetPos(far);
  game_->mBallAssignment[0][0] = game_->mBallAssignment[0][1] = -1;
  game_->AssignLooseBalls();
  EXPECT_EQ(game_->RequestLooseBall(a, 0), ball);
  EXPECT_EQ(game_->RequestLooseBall(b, 0), nullptr);
  // Both beyond 1: both chase it.
  const hmVector3 far2(-2.0f, 0.0f, -1.2f);
  a->SetPos(far2);
  game_->AssignLooseBalls();
  EXPECT_EQ(game_->RequestLooseBall(a, 0), ball);
  EXPECT_EQ(game_->RequestLooseBall(b, 0), ball);
  // A player-steered kid within 1 m costs 0.001 and beats a computer kid standing on the ball.
  const hmVector3 on(-2.0f, 0.0f, 0.1f), steeredAt(-2.0f, 0.0f, -0.95f);
  b->SetPos(on);
  a->SetPos(steeredAt);
  a->SetPlayerControl(0);
  game_->AssignLooseBalls();
  EXPECT_EQ(game_->RequestLooseBall(a, 0), ball);
  EXPECT_EQ(game_->RequestLooseBall(b, 0), nullptr);
  // A ball on the other half, held or in flight goes to nobody.
  const hmVector3 over(1.0f, Dodgeball::kRadius, 0.0f);
  ball->TeleportBall(&over);
  game_->AssignLooseBalls();
  EXPECT_EQ(game_->RequestLooseBall(a, 0), nullptr);
}

TEST_F(MGDodgeballTeamPlayTest, ThrowsAimAtTheNearestOrTheNextToTheLeftOrRight) {
  DodgeballCharacter* thrower = AddKid(0, hmVector3(-3.0f, 0.0f, 0.0f));
  for (DodgeballTarget t : {DODGEBALL_TARGET_NEAREST, DODGEBALL_TARGET_LEFT, DODGEBALL_TARGET_RIGHT})
    EXPECT_EQ(game_->GetTargetedDodgeballCharacter(thrower, t), nullptr) << "no opponent";
  DodgeballCharacter* one = AddKid(1, hmVector3(2.0f, 0.0f, 3.0f));
  for (DodgeballTarget t : {DODGEBALL_TARGET_NEAREST, DODGEBALL_TARGET_LEFT, DODGEBALL_TARGET_RIGHT})
    EXPECT_EQ(game_->GetTargetedDodgeballCharacter(thrower, t), one) << "one opponent, " << t;
  // Opponents at dz -2, -0.3, 1 and 3: the aim is the one within 0.5 of the thrower's line.
  DodgeballCharacter* left = AddKid(1, hmVector3(3.0f, 0.0f, -2.0f));
  DodgeballCharacter* ahead = AddKid(1, hmVector3(4.0f, 0.0f, -0.3f));
  DodgeballCharacter* right = AddKid(1, hmVector3(3.0f, 0.0f, 1.0f));
  EXPECT_EQ(game_->GetTargetedDodgeballCharacter(thrower, DODGEBALL_TARGET_NEAREST), ahead);
  EXPECT_EQ(game_->GetTargetedDodgeballCharacter(thrower, DODGEBALL_TARGET_LEFT), left);
  EXPECT_EQ(game_->GetTargetedDodgeballCharacter(thrower, DODGEBALL_TARGET_RIGHT), right);
  EXPECT_EQ(game_->GetTargetedDodgeballCharacter(nullptr, DODGEBALL_TARGET_NEAREST), nullptr);
  // With none within 0.5, the laterally nearest; an eliminated kid is no candidate.
  ahead->Eliminate();
  EXPECT_EQ(game_->GetTargetedDodgeballCharacter(thrower, DODGEBALL_TARGET_NEAREST), right);
  EXPECT_EQ(game_->GetTargetedDodgeballCharacter(thrower, DODGEBALL_TARGET_LEFT), left);
  EXPECT_EQ(game_->GetTargetedDodgeballCharacter(thrower, DODGEBALL_TARGET_RIGHT), one);
}

TEST_F(MGDodgeballTeamPlayTest, AQueueReturnsItsEarliestOutKidAndCreditsTheReviver) {
  DodgeballCharacter* reviver = AddKid(0, hmVector3(-3.0f, 0.0f, 0.0f));
  DodgeballCharacter* first = AddKid(0, hmVector3(-3.0f, 0.0f, 1.0f));
  DodgeballCharacter* second = AddKid(0, hmVector3(-3.0f, 0.0f, -1.0f));
  AddKid(1, hmVector3(3.0f, 0.0f, 0.0f));
  first->Eliminate();
  second->Eliminate();
  EXPECT_EQ(game_->GetNextEliminatedCharacterQueueIndex(0, false), -1) << "none waits yet";
  Step(750);
  EXPECT_EQ(game_->GetNextEliminatedCharacterQueueIndex(0, false), first->GetEliminationQueueIndex());
  game_->RemoveNextCharacterFromEliminationQueue(0, reviver);
  EXPECT_EQ(first->GetState(), State::STATE_RETURNING);
  EXPECT_EQ(reviver->GetStats().revived, 1);
  EXPECT_EQ(game_->mQueueLength[0], 1);
  Step(750);
  EXPECT_EQ(first->GetState(), State::STATE_IDLE);
  EXPECT_TRUE(first->IsOnCourt());
  // Back at the first start place clear of every teammate by two radii.
  const hmVector3 p = first->GetPos();
  EXPECT_NEAR(p.x, -4.32f, 1e-5f);
}

}  // namespace
