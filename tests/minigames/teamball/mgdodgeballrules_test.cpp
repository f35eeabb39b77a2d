// The game's rules on a hand-built game: the end tests of the three game
// types, the series length, the result words and outcome of a single-player
// match, and the score from the point values.
#include <gtest/gtest.h>

#include "foundation/math/trig.h"
#include "minigames/teamball/dodgeballcharacter.h"
#include "minigames/teamball/mgdodgeball.h"
#include "tests/minigames/teamball/teamballfixture.h"
#include "world/worldhud.h"

namespace {

using teamballtest::TeamballTest;

// The helpers drive the kids and the game state directly, so a test can reach a round's end
// without any throw being simulated.
class MGDodgeballRulesTest : public TeamballTest {
 protected:
  // Eliminate starts the knock-out, and the 750 ms of Update carry the kid to STATE_OUT. A failed
  // ASSERT here leaves only this helper, not the test that called it.
  void KnockOut(DodgeballCharacter* kid) {
    kid->Eliminate();
    kid->Update(750);
    ASSERT_EQ(kid->GetState(), DodgeballCharacter::STATE_OUT);
  }
  // Back to play for the next round, without the intro.
  void NextRound() {
    // The reset comes first and the state is forced afterwards, so play starts at once whatever
    // state the reset leaves. Step(0) then runs a frame without letting time pass.
    game_->ResetRound();
    game_->mGameState = Minigame::MGSTATE_GAME;
    Step(0);
  }
};

TEST_F(MGDodgeballRulesTest, ASeriesEndsWhenATeamHasWonMoreThanHalfItsRounds) {
  struct Case {
    int rounds, winsNeeded;
  };
  // More than half means rounds / 2 + 1 in whole numbers: 1 gives 1, 3 gives 2 and 5 gives 3.
  for (const Case c : {Case{1, 1}, Case{3, 2}, Case{5, 3}}) {
    DodgeballCharacter* ours = AddKid(0, hmVector3(-3, 0, 0));
    DodgeballCharacter* theirs = AddKid(1, hmVector3(3, 0, 0));
    (void)ours;
    game_->mGamePlayType = MGDodgeball::BEST_OF_N_ROUNDS;
    game_->mRoundsToPlay = c.rounds;
    for (int win = 1; win <= c.winsNeeded; ++win) {
      game_->CheckIfGameIsOver();
      ASSERT_EQ(game_->mGameState, Minigame::MGSTATE_GAME) << "both teams still have kids";
      KnockOut(theirs);
      game_->CheckIfGameIsOver();
      EXPECT_EQ(game_->mGameState, Minigame::MGSTATE_OUTRO);
      EXPECT_EQ(game_->mWinningTeam, 0);
      EXPECT_EQ(game_->mRoundWins[0], win);
      EXPECT_EQ(game_->mRoundsPlayed, win);
      // Each win ends its round, but only the last one needed ends the game: with 5 rounds, wins 1
      // and 2 leave mGameOver false and win 3 sets it.
      EXPECT_EQ(game_->mGameOver, win == c.winsNeeded) << c.rounds << " rounds, win " << win;
      NextRound();
    }
    // The next case starts from a new game, and the kids of this one must not be used any more.
    // The test framework itself tears down the last game.
    TearDown();
    SetUp();
  }
}

TEST_F(MGDodgeballRulesTest, BothLastKidsOutInOneFrameGiveTheRoundToARandomTeam) {
  DodgeballCharacter* ours = AddKid(0, hmVector3(-3, 0, 0));
  DodgeballCharacter* theirs = AddKid(1, hmVector3(3, 0, 0));
  game_->mGamePlayType = MGDodgeball::BEST_OF_N_ROUNDS;
  // With 99 rounds a team needs 50 wins, so the series cannot be decided before round 50. The
  // rounds after that still have to name a winner each.
  game_->mRoundsToPlay = 99;
  int wins[2] = {0, 0};
  int sequence[8] = {};
  Vorn::Math::SeedRandom(66);
  for (int round = 0; round < 100; ++round) {
    KnockOut(ours);
    KnockOut(theirs);
    game_->CheckIfGameIsOver();
    ASSERT_EQ(game_->mGameState, Minigame::MGSTATE_OUTRO);
    ++wins[game_->mWinningTeam];
    if (round < 8) sequence[round] = game_->mWinningTeam;
    NextRound();
  }
  // 50 expected of 100: five standard deviations either side.
  EXPECT_GT(wins[0], 25);
  EXPECT_GT(wins[1], 25);
  // Starting the generator again at the same seed must bring back the same first eight winners, so
  // the tie is broken by the seeded generator and nothing else.
  Vorn::Math::SeedRandom(66);
  for (int round = 0; round < 8; ++round) {
    KnockOut(ours);
    KnockOut(theirs);
    game_->CheckIfGameIsOver();
    EXPECT_EQ(game_->mWinningTeam, sequence[round]) << "the same seed, the same teams: " << round;
    NextRound();
  }
}

TEST_F(MGDodgeballRulesTest, InTimeSurviveTheWholeTeamOutLosesAtOnceAndOneStandingWinsAtTheLimit) {
  DodgeballCharacter* a = AddKid(0, hmVector3(-3, 0, 1));
  DodgeballCharacter* b = AddKid(0, hmVector3(-3, 0, -1));
  AddKid(1, hmVector3(3, 0, 0));
  game_->mGamePlayType = MGDodgeball::TIME_SURVIVE;
  game_->mTimeLimit = 30;
  // The limit is in seconds and the clock in milliseconds, so 12000 is well short of the 30 second
  // limit and the first loss cannot come from time.
  game_->mGameMs = 12000;
  // No Update follows, so the kid need not have reached STATE_OUT: for this end test, being
  // eliminated is enough.
  a->Eliminate();
  game_->CheckIfGameIsOver();
  EXPECT_EQ(game_->mGameState, Minigame::MGSTATE_GAME) << "one still stands";
  b->Eliminate();
  game_->CheckIfGameIsOver();
  EXPECT_EQ(game_->mGameState, Minigame::MGSTATE_OUTRO) << "the whole team is in the queue";
  EXPECT_EQ(game_->mWinningTeam, 1);
  EXPECT_TRUE(game_->mGameOver);
  NextRound();
  // Cleared by hand so that the last check shows the flag being set anew by the time limit.
  game_->mGameOver = false;
  a->Eliminate();
  // One millisecond short of the limit nothing may happen; at exactly 30000 the team that still
  // has a kid standing wins.
  game_->mGameMs = 29999;
  game_->CheckIfGameIsOver();
  EXPECT_EQ(game_->mGameState, Minigame::MGSTATE_GAME);
  game_->mGameMs = 30000;
  game_->CheckIfGameIsOver();
  EXPECT_EQ(game_->mWinningTeam, 0) << "b stands at the limit";
  EXPECT_TRUE(game_->mGameOver);
  EXPECT_EQ(game_->TimeLeft(), 0);
}

TEST_F(MGDodgeballRulesTest, InDodgeNBallsTheDodgesNeededWin) {
  // The kid is tied to player 0, whose dodges are the ones reported and counted below.
  DodgeballCharacter* a = AddKid(0, hmVector3(-3, 0, 0), 0);
  AddKid(1, hmVector3(3, 0, 0));
  game_->mGamePlayType = MGDodgeball::DODGE_N_BALLS;
  game_->mDodgesNeeded = 2;
  game_->ReportSuccessfulDodge(0);
  game_->CheckIfGameIsOver();
  EXPECT_EQ(game_->mGameState, Minigame::MGSTATE_GAME);
  game_->ReportSuccessfulDodge(0);
  game_->CheckIfGameIsOver();
  EXPECT_EQ(game_->mWinningTeam, 0);
  NextRound();
  a->Eliminate();
  // The count is put back to 0 so that the dodges of the first part cannot win this round too. The
  // player's only kid is out, and that alone must give it to team 1.
  game_->mStats[0].dodges = 0;
  game_->CheckIfGameIsOver();
  EXPECT_EQ(game_->mWinningTeam, 1);
}

TEST_F(MGDodgeballRulesTest, ASinglePlayerMatchSetsTheResultWordsAndOutcome) {
  struct Case {
    int winner;
    int r1, r2, r3, outcome;
    bool replay;
  };
  // The player is on team 0. His win gives the words 1, 1, 2 with outcome 0 and no replay; his
  // loss gives 2, 2, 2 with outcome 4 and a replay on offer.
  for (const Case c : {Case{0, 1, 1, 2, 0, false}, Case{1, 2, 2, 2, 4, true}}) {
    game_->mTeams = Teams();
    game_->mTeams.mNumPlayers = 1;
    game_->mTeams.Member(0, 0).mControl = Teams::CONTROL_PLAYER;
    game_->mTeams.Member(1, 0).mControl = Teams::CONTROL_AI;
    AddKid(0, hmVector3(-3, 0, 0), 0);
    AddKid(1, hmVector3(3, 0, 0));
    game_->mRoundWins[c.winner] = 2;
    game_->mRoundWins[1 - c.winner] = 1;
    game_->mWinningTeam = c.winner;
    game_->mGameOver = true;
    game_->ChangeGameState(Minigame::MGSTATE_OUTRO);
    // The outro ends by time: these two steps, 3001 ms in all, bring the postgame, where the
    // result words and the record are read.
    game_->Update(1000);
    game_->Update(2001);
    ASSERT_EQ(game_->mGameState, Minigame::MGSTATE_POSTGAME);
    EXPECT_EQ(game_->mResult, c.r1);
    EXPECT_EQ(game_->mResult2, c.r2);
    EXPECT_EQ(game_->mResult3, c.r3);
    const DodgeballPostGameInfo& info = game_->mPostGame;
    EXPECT_EQ(info.mOutcome, c.outcome);
    EXPECT_EQ(info.mAllowReplay, c.replay);
    EXPECT_EQ(info.mWinningTeam, c.winner);
    EXPECT_EQ(info.mNumPlayers, 1);
    EXPECT_EQ(info.mHumanMembers[0], 1);
    EXPECT_EQ(info.mComputerMembers[1], 1);
    EXPECT_EQ(info.mMembers[0][0], 0) << "player 0";
    EXPECT_EQ(info.mMembers[1][0], 1) << "the computer kids are numbered from the player count";
    EXPECT_EQ(info.mScores[4], game_->mRoundWins[0]);
    EXPECT_EQ(info.mScores[5], game_->mRoundWins[1]);
    // The screen's record: counts by team (players, then computer kids), the
    // member lists, the outcome, and the round wins in the game's own values.
    PostGameInfo screen;
    MGDodgeball::ToScreenRecord(info, screen);
    EXPECT_EQ(screen.mPlayerCount, 1);
    EXPECT_EQ(screen.mCharacterCount, 2);
    // The four slots are the players of teams 0 and 1, then the computer kids of teams 0 and 1.
    // Slot 3 is therefore team 1's one computer kid.
    EXPECT_EQ(screen.mTeamSlotPlayers[0], 1);
    EXPECT_EQ(screen.mTeamSlotPlayers[1], 0);
    EXPECT_EQ(screen.mTeamSlotPlayers[3], 1);
    EXPECT_EQ(screen.mTeam2[0], 1);
    EXPECT_EQ(screen.mWinner, c.outcome);
    EXPECT_EQ(screen.mWinningTeam, c.winner);
    EXPECT_EQ(screen.mReplayAllowed, c.replay ? 1 : 0);
    EXPECT_EQ(screen.mStatCount, 5u);
    EXPECT_EQ(screen.mGameValues[0], game_->mRoundWins[0]);
    EXPECT_EQ(screen.mGameValues[1], game_->mRoundWins[1]);
    // Done returns to the world.
    game_->OnDone();
    game_->Update(16);
    EXPECT_EQ(game_->mGameState, Minigame::MGSTATE_WAIT_FOR_TEARDOWN);
    TearDown();
    SetUp();
  }
}

TEST_F(MGDodgeballRulesTest, TheScoreWeighsEachCountAndRevivalsScoreNothing) {
  // The five values all differ, so a count weighed by the wrong one would change the sum.
  game_->mHitPoints = 10;
  game_->mDodgePoints = 3;
  game_->mCatchPoints = 25;
  game_->mBlockPoints = 7;
  game_->mPowerHitPoints = 15;
  for (int i = 0; i < 4; ++i) game_->ReportSuccessfulHit(1);
  for (int i = 0; i < 5; ++i) game_->ReportSuccessfulDodge(1);
  game_->ReportSuccessfulCatch(1);
  game_->ReportSuccessfulBlock(1);
  game_->ReportSuccessfulBlock(1);
  game_->ReportSuccessfulPowerHit(1);
  // Mega hits have no value of their own: they are weighed like power hits, which makes 15 x 3 =
  // 45 with the one power hit above.
  game_->ReportSuccessfulMegaHit(1);
  game_->ReportSuccessfulMegaHit(1);
  for (int i = 0; i < 9; ++i) game_->ReportRevivedKid(1);
  // 10 x 4 + 3 x 5 + 25 x 1 + 7 x 2 + 15 x (1 + 2).
  EXPECT_EQ(game_->CalcScore(1), 40 + 15 + 25 + 14 + 45);
  EXPECT_EQ(game_->mStats[1].revived, 9);
  EXPECT_EQ(game_->CalcScore(0), 0);
  // An index outside the players must be ignored both when reporting and when scoring, so that it
  // neither counts nor reaches another player's numbers.
  game_->ReportSuccessfulHit(7);  // no such player: nothing counts
  EXPECT_EQ(game_->CalcScore(7), 0);
}

}  // namespace
