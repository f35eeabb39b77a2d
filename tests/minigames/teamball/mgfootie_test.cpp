// The footie game's states and rules on hand-placed players: the loading
// wait, who serves after a goal, a crossbar or a fumble in each dare, the
// shutout's sudden loss, the goal phase's banner and scoreboard times, the
// post-game record and the points.
#include <gtest/gtest.h>

#include "minigames/teamball/footieball.h"
#include "minigames/teamball/footiecharacter.h"
#include "minigames/teamball/mgfootie.h"
#include "tests/minigames/teamball/footiefixture.h"
#include "world/WorldManager.h"

namespace {

using footietest::FootieTest;
using FC = FootieCharacter;

// Player one is team 0's first member and the computer has the other three places, so rules that
// ask which side player one is on have a known answer. The tests set the game's fields directly,
// call its rule methods and then step Update.
class MGFootieStatesTest : public FootieTest {
 protected:
  void SetUp() override {
    FootieTest::SetUp();
    AddAll(0);
    Teams& teams = game_->mTeams;
    teams.mNumPlayers = 1;
    teams.Member(0, 0).mControl = Teams::CONTROL_PLAYER;
    teams.Member(0, 1).mControl = Teams::CONTROL_AI;
    teams.Member(1, 0).mControl = Teams::CONTROL_AI;
    teams.Member(1, 1).mControl = Teams::CONTROL_AI;
  }
  // Frames of 16 ms until the state changes from `state`; the ms it took.
  int MsInState(int state, int maxMs = 30000) {
    // Returns 0 if the game is not in the state to begin with, and gives up at maxMs if the state
    // does not end. The time is counted in whole frames, so a limit shows up as a multiple of 16.
    int ms = 0;
    while (game_->mGameState == state && ms < maxMs) {
      game_->Update(16);
      ms += 16;
    }
    return ms;
  }
  // A live shot by `team` that the net of `team` reports.
  void Goal(int team) {
    FC* shooter = game_->mPlayers[team][0];
    // The ball is released from manual control and shot so that it counts as live when the goal is
    // reported. No flight is simulated: ProcessGoal is called at once, which is why the same
    // velocity serves for both teams.
    game_->mBall->SetManualControl(false);
    game_->mLastToucher = shooter;
    game_->mBall->Shoot(hmVector3(4, 1, 0), FOOTIE_TARGET_LEFT, FOOTIE_SHOT_NORMAL);
    // A plain target, not a crossbar one, so the goal stands.
    game_->mShotTarget = FOOTIE_TARGET_LEFT;
    game_->ProcessGoal(game_->mBall, team);
  }
};

TEST_F(MGFootieStatesTest, LoadingWaitsTwentySecondsForTheHudButNotInAKeeperChallenge) {
  game_->ChangeGameState(Minigame::MGSTATE_LOADING);
  const int ms = MsInState(Minigame::MGSTATE_LOADING);
  // Only 20016 fits between these bounds: frame 1250 ends at exactly 20000 ms, which is not yet
  // past the limit, and frame 1251 ends the wait.
  EXPECT_GT(ms, 20000);
  EXPECT_LE(ms, 20016);
  EXPECT_EQ(game_->mGameState, Minigame::MGSTATE_INTRO);
  game_->mKeeperChallenge = true;
  game_->ChangeGameState(Minigame::MGSTATE_LOADING);
  EXPECT_EQ(MsInState(Minigame::MGSTATE_LOADING), 16);
  game_->mKeeperChallenge = false;
  // The challenge flag is cleared first, so here it is the HUD's report alone that cuts the wait
  // to one frame.
  game_->OnHudLoadComplete();
  game_->ChangeGameState(Minigame::MGSTATE_LOADING);
  EXPECT_EQ(MsInState(Minigame::MGSTATE_LOADING), 16);
  // The intro frees play after a second.
  EXPECT_EQ(MsInState(Minigame::MGSTATE_INTRO), 1008);
  EXPECT_EQ(game_->mGameState, Minigame::MGSTATE_GAME);
  EXPECT_TRUE(game_->mInputEnabled);
}

TEST_F(MGFootieStatesTest, InAKeeperChallengeTheComputerTeamAlwaysAttacks) {
  game_->mKeeperChallenge = true;
  game_->mGoalsToWin = 1;
  // Goals and saves have separate targets in this dare. Both are set before ResetMatch, which
  // picks the server and the roles.
  game_->mSavesToWin = 5;
  game_->ResetMatch();
  EXPECT_EQ(game_->mPossession, 1) << "the team without player one serves first";
  EXPECT_EQ(game_->mNextHitter->GetTeam(), 1);
  EXPECT_EQ(game_->mPlayers[0][0]->GetRole(), FOOTIE_ROLE_KEEPER) << "player one keeps goal";
  // A crossbar keeps the possession.
  game_->mLastToucher = game_->mPlayers[1][0];
  game_->mBall->SetManualControl(false);
  game_->mBall->Shoot(hmVector3(-4, 1, 0), FOOTIE_TARGET_LEFT, FOOTIE_SHOT_NORMAL);
  // ProcessMiss tells a bar from other misses by this target, so it is set by hand after the shot.
  game_->mShotTarget = FOOTIE_TARGET_LEFT_CROSSBAR;
  game_->ProcessMiss(game_->mBall);
  EXPECT_EQ(game_->mPossession, 1);
  // So does a fumble.
  game_->mBall->Juggle(hmVector3(-2, 0.25f, 1), 1300);
  game_->ProcessMiss(game_->mBall);
  ASSERT_EQ(game_->mGameState, MGFootie::MGSTATE_FUMBLE);
  MsInState(MGFootie::MGSTATE_FUMBLE);
  EXPECT_EQ(game_->mPossession, 1);
  // And a goal (not the last: the saves decide).
  game_->mGoalsToWin = 5;
  // With the target raised to 5 this goal does not end the match, and the goal phase leads back to
  // play.
  Goal(1);
  MsInState(MGFootie::MGSTATE_GOAL);
  EXPECT_EQ(game_->mGameState, Minigame::MGSTATE_GAME);
  EXPECT_EQ(game_->mPossession, 1);
}

TEST_F(MGFootieStatesTest, TheConcedingTeamServesNextAndAShutoutEndsAtTheFirstGoalAgainst) {
  game_->ResetMatch();
  Goal(0);
  EXPECT_EQ(game_->mGoals[0], 1);
  EXPECT_EQ(game_->mStats[0].regularGoals, 1) << "player one's goal";
  MsInState(MGFootie::MGSTATE_GOAL);
  EXPECT_EQ(game_->mPossession, 1);
  EXPECT_EQ(game_->mNextHitter->GetTeam(), 1);
  EXPECT_EQ(game_->mNextHitter->GetState(), FC::STATE_SERVE_READY);
  // The shutout is switched on only now, with team 0 already a goal up. Team 1's first goal is far
  // from the 3 needed to win, so only the shutout rule can end the match here.
  game_->mShutout = true;
  game_->mGoalsToWin = 3;
  Goal(1);
  EXPECT_EQ(game_->mWinningTeam, 1);
  EXPECT_TRUE(game_->mMatchOver);
  EXPECT_NE(game_->mResult, WorldMan::kResultWon);
}

TEST_F(MGFootieStatesTest, TheGoalBannerAndScoreboardKeepTheirTimes) {
  game_->ResetMatch();
  // One goal of five keeps the match going, so the ordinary goal phase is what gets timed.
  game_->mGoalsToWin = 5;
  Goal(0);
  int firstBanner = -1, lastBanner = -1, scoreboard = -1;
  // t is the time in the phase after the Update of the same pass, so the first frame is read as
  // 16.
  for (int t = 16; game_->mGameState == MGFootie::MGSTATE_GOAL; t += 16) {
    game_->Update(16);
    if (game_->mGameState != MGFootie::MGSTATE_GOAL) break;
    if (game_->mGoalAnimShown && firstBanner < 0) firstBanner = t;
    if (game_->mGoalAnimShown) lastBanner = t;
    if (game_->mScoreboardUpdated && scoreboard < 0) scoreboard = t;
  }
  // At 16 ms a frame each pair of bounds leaves one possible value: 512 for the first banner
  // frame, 2096 for the last and 1504 for the scoreboard.
  EXPECT_GT(firstBanner, 500);
  EXPECT_LE(firstBanner, 516);
  EXPECT_LE(lastBanner, 2100);
  EXPECT_GT(lastBanner, 2084);
  EXPECT_GT(scoreboard, 1500);
  EXPECT_LE(scoreboard, 1516);
}

TEST_F(MGFootieStatesTest, TheSinglePlayerRecordAndThePoints) {
  struct Case {
    int winner, outcome;
    bool replay;
  };
  for (const Case c : {Case{0, 0, false}, Case{1, 4, true}}) {
    game_->mPoints[0] = 100;
    game_->mPoints[2] = 50;
    game_->mPoints[3] = 50;
    game_->mWinnerMultiplier = 1.25f;
    // The counts are cleared on each pass, so the second case does not add to the first one's
    // goals, blocks and saves.
    game_->mStats[0] = MGFootie::Stats();
    game_->mStats[0].regularGoals = 1;
    game_->mStats[0].blockShots = 1;
    game_->mStats[0].saves = 2;
    // The scores are 2-0 when team 0 wins and 1-2 when it loses, so the two goal slots of the
    // record can't be swapped unnoticed.
    game_->mGoals[0] = c.winner == 0 ? 2 : 1;
    game_->mGoals[1] = c.winner == 1 ? 2 : 0;
    game_->mWinningTeam = c.winner;
    game_->ChangeGameState(Minigame::MGSTATE_OUTRO);
    game_->Update(16);
    game_->Update(16);
    ASSERT_EQ(game_->mGameState, Minigame::MGSTATE_POSTGAME);
    const FootiePostGameInfo& info = game_->mPostGame;
    EXPECT_EQ(info.mOutcome, c.outcome);
    EXPECT_EQ(info.mAllowReplay, c.replay);
    // Slots 4 and 5 of the scores hold the teams' goals, while slot 0 holds player one's points.
    EXPECT_EQ(info.mScores[4], game_->mGoals[0]);
    EXPECT_EQ(info.mScores[5], game_->mGoals[1]);
    EXPECT_EQ(info.mNumPlayers, 1);
    // 100 + 50 + 2 x 50 = 250; on the winning team x 1.25 = 312.5, truncated.
    EXPECT_EQ(info.mScores[0], c.winner == 0 ? 312 : 250);
    EXPECT_EQ(info.mStats[0][1], 1) << "regular goals second";
    EXPECT_EQ(game_->mResult, c.winner == 0 ? WorldMan::kResultWon : 2);
  }
}

}  // namespace
