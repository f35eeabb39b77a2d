// The referee's decisions on hand-placed players: the touch limit's
// give-away, the crossbar that turns a goal away and its chances, servers
// taking turns, and the touch and rally counters.
#include <gtest/gtest.h>

#include "foundation/math/trig.h"
#include "minigames/teamball/footieball.h"
#include "minigames/teamball/footiecharacter.h"
#include "minigames/teamball/mgfootie.h"
#include "tests/minigames/teamball/footiefixture.h"

namespace {

using footietest::FootieTest;
using FC = FootieCharacter;

// Each test starts with team 0 about to serve. The referee's methods are called directly with a
// chosen player, so no animation, input or ball flight decides what happens.
class MGFootieRefereeTest : public FootieTest {
 protected:
  void SetUp() override {
    FootieTest::SetUp();
    AddAll();
    game_->ResetServe(0);
  }
  FC* P(int team, int i) { return game_->mPlayers[team][i]; }
  // Needs a server who is holding the ball, so it must follow a ResetServe. The ball is released
  // first, and then the serve is reported as the game's own players would report it.
  void Serve() {
    FC* server = game_->mNextHitter;
    server->GetHeldBall()->SetManualControl(false);
    game_->ProcessServe(server);
  }
};

TEST_F(MGFootieRefereeTest, TheTouchThatReachesTheLimitGoesToTheOtherKeeper) {
  Serve();  // touch 1
  EXPECT_EQ(game_->mTouches, 1);
  game_->ProcessJuggle(game_->mNextHitter, FOOTIE_TIMING_GOOD);  // 2
  EXPECT_EQ(game_->mPossession, 0);
  FC* last = game_->mNextHitter;
  // Roles are not tied to a player's place in the team, so the keeper is looked up by role, before
  // the give-away can change it.
  FC* keeper = P(1, 0)->GetRole() == FOOTIE_ROLE_KEEPER ? P(1, 0) : P(1, 1);
  ASSERT_EQ(keeper->GetRole(), FOOTIE_ROLE_KEEPER);
  game_->ProcessJuggle(last, FOOTIE_TIMING_GOOD);  // 3: the limit
  EXPECT_EQ(game_->mPossession, 1);
  // The third touch is not left standing as 3: the count starts again for the team that receives
  // the ball.
  EXPECT_EQ(game_->mTouches, 0);
  ASSERT_NE(game_->mNextHitter, nullptr);
  EXPECT_EQ(game_->mNextHitter, keeper) << "the give-away goes to the other team's keeper";
  EXPECT_TRUE(keeper->IsOnOffense()) << "who now attacks";
  EXPECT_FALSE(last->IsOnOffense()) << "the team that gave it away defends";
  // In a keeper challenge the limit never applies.
  game_->mKeeperChallenge = true;
  game_->ResetServe(1);
  Serve();
  // The serve and six juggles make seven touches, more than twice the limit, and the possession
  // stays where it was.
  for (int i = 0; i < 6; ++i) game_->ProcessJuggle(game_->mNextHitter, FOOTIE_TIMING_GOOD);
  EXPECT_EQ(game_->mPossession, 1);
  EXPECT_EQ(game_->mTouches, 7);
}

TEST_F(MGFootieRefereeTest, AGoalAimedAtTheCrossbarIsTheBar) {
  Serve();
  game_->ProcessShot(game_->mNextHitter, FOOTIE_TARGET_LEFT, FOOTIE_TIMING_GOOD);
  // ProcessShot may pick the crossbar by chance, so the target is overwritten afterwards to make
  // the outcome certain.
  game_->mShotTarget = FOOTIE_TARGET_LEFT_CROSSBAR;
  FC* blocker = P(1, 0)->GetRole() == FOOTIE_ROLE_BLOCKER ? P(1, 0) : P(1, 1);
  ASSERT_EQ(blocker->GetRole(), FOOTIE_ROLE_BLOCKER);
  game_->ProcessGoal(game_->mBall, 0);
  EXPECT_EQ(game_->mGoals[0], 0);
  EXPECT_EQ(game_->mGameState, Minigame::MGSTATE_GAME);
  EXPECT_EQ(game_->mPossession, 1);
  EXPECT_EQ(game_->mTouches, 0);
  EXPECT_EQ(game_->mLastToucher, nullptr);
  EXPECT_EQ(game_->mNextHitter, blocker) << "the ball goes to the defending team's blocker";
  EXPECT_TRUE(game_->mBall->IsLive());
  // A true goal counts, and a dead ball never does.
  game_->ProcessShot(game_->mNextHitter, FOOTIE_TARGET_RIGHT, FOOTIE_TIMING_GOOD);
  game_->mShotTarget = FOOTIE_TARGET_RIGHT;
  game_->ProcessGoal(game_->mBall, 1);
  EXPECT_EQ(game_->mGoals[1], 1);
  EXPECT_EQ(game_->mGameState, MGFootie::MGSTATE_GOAL);
  // The same goal reported again during the goal phase must not be counted twice.
  game_->ProcessGoal(game_->mBall, 1);
  EXPECT_EQ(game_->mGoals[1], 1);
}

TEST_F(MGFootieRefereeTest, CrossbarsComeTenInAHundredTwentyForBlockShotsAndNeverInAKeeperChallenge) {
  // A fixed seed makes the counts the same on every run.
  Vorn::Math::SeedRandom(23);
  int shots = 0, blocks = 0;
  for (int i = 0; i < 2000; ++i) {
    // Each true result adds one. The index goes through speeds 0 to 3, with 500 draws each, and
    // they are tested together.
    shots += game_->ShouldHitCrossbar(static_cast<FootieShotSpeed>(i % 4));
    blocks += game_->ShouldHitCrossbar(FOOTIE_SHOT_BLOCKSHOT);
  }
  // 200 and 400 of 2000: five standard deviations (13.4 and 17.9) either side.
  EXPECT_GT(shots, 133);
  EXPECT_LT(shots, 267);
  EXPECT_GT(blocks, 310);
  EXPECT_LT(blocks, 490);
  EXPECT_FALSE(game_->ShouldHitCrossbar(FOOTIE_SHOT_NONE));
  game_->mKeeperChallenge = true;
  // At the usual chance of 20 in a hundred, 200 draws without a bar would come up about 4 times in
  // 10^20, so passing can't be luck.
  for (int i = 0; i < 200; ++i) ASSERT_FALSE(game_->ShouldHitCrossbar(FOOTIE_SHOT_BLOCKSHOT));
}

TEST_F(MGFootieRefereeTest, ServersTakeTurnsWithinATeam) {
  FC* first = game_->mNextHitter;
  EXPECT_EQ(first, P(0, 0));
  EXPECT_EQ(first->GetState(), FC::STATE_SERVE_READY);
  game_->ResetServe(1);
  EXPECT_EQ(game_->mNextHitter, P(1, 0));
  // Each team keeps its own turn: team 1's serve in between does not stop team 0 from moving on to
  // its second player.
  game_->ResetServe(0);
  EXPECT_EQ(game_->mNextHitter, P(0, 1));
  game_->ResetServe(0);
  EXPECT_EQ(game_->mNextHitter, P(0, 0));
}

TEST_F(MGFootieRefereeTest, TouchAndRallyCounters) {
  Serve();
  EXPECT_EQ(game_->mTouches, 1);
  EXPECT_EQ(game_->mRallyHitCount, 1);
  // A shot ends the team's touches but is still a hit in the rally, so the two counters part here.
  game_->ProcessShot(game_->mNextHitter, FOOTIE_TARGET_LEFT, FOOTIE_TIMING_GOOD);
  EXPECT_EQ(game_->mTouches, 0);
  EXPECT_EQ(game_->mRallyHitCount, 2);
  // A block gives the ball to the blocker's team and is its first touch, and the rally goes to 3.
  game_->ProcessBlock(P(1, 0), FOOTIE_TIMING_GOOD);
  EXPECT_EQ(game_->mTouches, 1);
  EXPECT_EQ(game_->mPossession, 1);
  EXPECT_EQ(game_->mNextHitter, P(1, 1)) << "the blocker's teammate";
  game_->ProcessShot(P(1, 1), FOOTIE_TARGET_LEFT, FOOTIE_TIMING_GOOD);
  game_->ProcessDiveSave(P(0, 0));
  EXPECT_EQ(game_->mTouches, 1);
  EXPECT_EQ(game_->mPossession, 0);
  // Serve, shot, block, shot and dive save make five hits.
  EXPECT_EQ(game_->mRallyHitCount, 5);
  game_->ProcessShot(P(0, 1), FOOTIE_TARGET_LEFT, FOOTIE_TIMING_GOOD);
  game_->mShotTarget = FOOTIE_TARGET_RIGHT_CROSSBAR;
  game_->ProcessMiss(game_->mBall);
  EXPECT_EQ(game_->mTouches, 0) << "the bar";
  EXPECT_EQ(game_->mRallyHitCount, 6) << "the bar is no touch";
  EXPECT_EQ(game_->mBestRally, 0);
  // The rally is closed by the next serve, not by the bar: its 6 hits become the best and the
  // count returns to 0.
  game_->ResetServe(1);
  EXPECT_EQ(game_->mRallyHitCount, 0);
  EXPECT_EQ(game_->mBestRally, 6);
  // This rally had no hits, and a shorter rally does not replace the best.
  game_->ResetServe(0);
  EXPECT_EQ(game_->mBestRally, 6) << "kept";
}

}  // namespace
