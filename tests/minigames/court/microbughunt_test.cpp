// The bug hunt in the nature area: the net's sweep and its catch strips, the
// armed window a swing must pass through, a bug kicked back up at its floor,
// marbles for the first win only, and the pause menu's quit and reopen delay.
#include <gtest/gtest.h>

#include <cmath>

#include "core/enums.h"
#include "minigames/court/microbug.h"
#include "minigames/court/microbughuntmanager.h"
#include "tests/minigames/court/microgames_fixture.h"

namespace microgamestest {
namespace {

using BugHunt = MicroGamesTest;

constexpr float kDeg = 3.14159265f / 180.0f;

// A point at a distance along the heading a from the kid at the origin, moved
// `across` to the side of smaller headings, at bug height (its point is 1 m lower).
hmVector3 BugAt(float a, float along, float across) {
  return hmVector3(along * std::sin(a) - across * std::cos(a), MicroBug::kHomeRise,
                   along * std::cos(a) + across * std::sin(a));
}

class BugHuntGame : public BugHunt {
 protected:
  void Start() {
    bugHunt_.ChangeArea(Enums::AREA_NATURE);
    ASSERT_TRUE(bugHunt_.HasGame());
    bugHunt_.mAssetsLoaded = true;  // the net's files need not be there to swing it
    kid_->mState.SetRot(0.0f);
    bugHunt_.StartUp(kid_);
    ASSERT_TRUE(bugHunt_.IsRunning());
    ASSERT_EQ(bugHunt_.mBugManager->GetCount(), 3);
  }
  // Only the first bug stays, where it is put; the others far away.
  void PutBug(const hmVector3& at) {
    for (int i = 1; i < bugHunt_.mBugManager->GetCount(); ++i)
      bugHunt_.mBugManager->GetBug(i).mPosition = hmVector3(50.0f, 1.0f, 50.0f);
    MicroBug& bug = bugHunt_.mBugManager->GetBug(0);
    bug.mPosition = at;
    bug.mVerticalSpeed = 0.0f;
  }
  void Swing() {
    const Vorn::Zemba::ZembaOutput g = Gesture(0);
    MicroBugHuntManager::SwipeRegularCallback(&g, &bugHunt_);
    ASSERT_TRUE(bugHunt_.mSwinging);
  }
};

TEST_F(BugHuntGame, TheSweepRunsFromMinus60At80MsToPlus60At190Ms) {
  Start();
  const struct {
    float facing;
    int ms;
    float angle;
  } cases[] = {{0.0f, 80, -60 * kDeg}, {0.0f, 190, 60 * kDeg}, {0.0f, 135, 0.0f}, {1.0f, 80, 1.0f - 60 * kDeg}};
  for (const auto& c : cases) {
    kid_->mState.SetRot(c.facing);
    EXPECT_NEAR(bugHunt_.SweepAngle(c.ms), c.angle, 1e-4f) << c.facing << " " << c.ms;
  }
}

TEST_F(BugHuntGame, ABugJustBeyondTheStartEdgeIsCaughtInTheFirstArmedFrame) {
  Start();
  const struct {
    float across;
    bool caught;
  } cases[] = {{0.1f, true}, {0.19f, true}, {0.3f, false}};
  for (const auto& c : cases) {
    bugHunt_.Restart();
    kid_->mState.SetRot(0.0f);
    kid_->mState.mPosition = hmVector3(0, 0, 0);
    Swing();
    for (int i = 0; i < 5; ++i) bugHunt_.Update(16);  // 80 ms: not yet armed
    EXPECT_FALSE(bugHunt_.mArmed);
    PutBug(BugAt(-60 * kDeg, 1.0f, c.across));
    const int before = bugHunt_.mBugManager->GetCount();
    bugHunt_.Update(16);  // 96 ms: the sweep from -60 degrees on
    EXPECT_TRUE(bugHunt_.mArmed);
    EXPECT_EQ(bugHunt_.mBugManager->GetCount(), c.caught ? before - 1 : before) << c.across;
    for (int i = 0; i < 40; ++i) bugHunt_.Update(16);
    EXPECT_FALSE(bugHunt_.mSwinging) << "over after 600 ms";
    if (c.caught) {
      EXPECT_FALSE(bugHunt_.IsRunning()) << "one bug wins the nature hunt";
      bugHunt_.StartUp(kid_);
    }
  }
}

TEST_F(BugHuntGame, AFrameJumpingPastTheWindowNeverArms) {
  Start();
  Swing();
  PutBug(BugAt(0.0f, 1.0f, 0.0f));  // right in the middle of the sweep
  bugHunt_.Update(70);
  bugHunt_.Update(130);
  EXPECT_FALSE(bugHunt_.mArmed);
  EXPECT_EQ(bugHunt_.mBugManager->GetCount(), 3);
  // The same bug in a swing that passes the window is caught.
  for (int i = 0; i < 30; ++i) bugHunt_.Update(16);
  Swing();
  PutBug(BugAt(0.0f, 1.0f, 0.0f));
  for (int i = 0; i < 10; ++i) bugHunt_.Update(16);  // 128 to 144 ms: -7.5 to +10 degrees, won next
  EXPECT_FALSE(bugHunt_.IsRunning()) << "caught, and won";
}

// At the world's 33 ms step the armed frames end at 165 ms (+31.5 degrees);
// the frame to 198 ms still sweeps on to 190 ms (+60), and no further; a bug
// put in place just before that frame is caught there or not at all.
TEST_F(BugHuntGame, TheFramePassing190MsSweepsTheNetsFarEdge) {
  const struct {
    float heading;  // degrees from the facing
    int step;
    bool caught;
  } cases[] = {{55, 33, true}, {58, 33, true}, {80, 33, false}, {0, 33, false}, {55, 16, true}};
  for (const auto& c : cases) {
    Start();
    kid_->mState.mPosition = hmVector3(0, 0, 0);
    PutBug(hmVector3(-50.0f, 1.0f, -50.0f));
    Swing();
    for (int t = c.step; t < 190; t += c.step) bugHunt_.Update(c.step);
    ASSERT_EQ(bugHunt_.mBugManager->GetCount(), 3);
    PutBug(BugAt(c.heading * kDeg, 1.0f, 0.0f));
    bugHunt_.Update(c.step);
    EXPECT_FALSE(bugHunt_.mArmed);
    EXPECT_EQ(bugHunt_.mBugManager->GetCount(), c.caught ? 2 : 3) << c.heading << " degrees at " << c.step << " ms";
    bugHunt_.ShutDown();
  }
}

TEST_F(BugHunt, ABugBelowItsFloorIsPutBackAndKickedUp) {
  MicroBug::SetBugData(500, 2.0f);
  MicroBug bug;
  const hmVector3 home(3, 0.5f, 4);
  for (unsigned seed = 1; seed <= 30; ++seed) {
    Vorn::Math::SeedRandom(seed);
    bug.Initialize(0, 0, home);
    EXPECT_FLOAT_EQ(bug.mPosition.y, 1.5f) << "made 1 m above home";
    bug.mPosition.y = 1.2f;
    bug.mVerticalSpeed = -0.2f;
    bug.Update(16);
    EXPECT_FLOAT_EQ(bug.mPosition.y, 1.5f);
    EXPECT_EQ(bug.mFlightTime, 0);
    // A kick of 0.15 to 1.5, less this update's 4 m/s/s.
    EXPECT_GE(bug.mVerticalSpeed, 0.15f - 4.0f * 0.016f - 1e-5f) << seed;
    EXPECT_LE(bug.mVerticalSpeed, 1.5f - 4.0f * 0.016f + 1e-5f) << seed;
    EXPECT_NEAR(hmDistanceXZ(bug.mPosition, home), 0.75f * 0.016f, 1e-4f) << "0.75 m/s";
  }
  // Falling faster than 0.2 m/s is held there.
  bug.mPosition.y = 3.0f;
  bug.mVerticalSpeed = -0.5f;
  bug.mFlightTime = 600;  // no more kicks
  bug.Update(16);
  EXPECT_FLOAT_EQ(bug.mVerticalSpeed, -0.2f);
}

TEST_F(BugHuntGame, ASecondWinInTheAreaGivesNoMarbles) {
  for (int round = 0; round < 2; ++round) {
    Start();
    const int before = Marbles();
    Swing();
    PutBug(BugAt(0.0f, 1.0f, 0.0f));
    for (int i = 0; i < 10; ++i) bugHunt_.Update(16);  // caught by 144 ms, won in the next update
    ASSERT_FALSE(bugHunt_.IsRunning()) << round;
    EXPECT_EQ(bugHunt_.mResult, MicroBugHuntManager::RESULT_WON);
    EXPECT_EQ(Marbles() - before, round == 0 ? 6 : 0) << round;
    EXPECT_EQ(Saved().mBugHuntNatureBeaten, 1);
    EXPECT_EQ(Saved().mBugHuntParkBeaten, 0);
    for (int i = 0; i < 130; ++i) bugHunt_.Update(16);
    EXPECT_EQ(bugHunt_.mResult, MicroBugHuntManager::RESULT_BANNER_OVER) << "the banner's 2 s";
  }
}

TEST_F(BugHuntGame, TheClockLosesAndQuittingEndsWithoutABannerAndWaitsToReopen) {
  Start();
  for (int t = 0; t < 10000; t += 100) bugHunt_.Update(100);
  EXPECT_TRUE(bugHunt_.IsRunning()) << "10 s are not yet up";
  bugHunt_.Update(16);
  EXPECT_FALSE(bugHunt_.IsRunning());
  EXPECT_EQ(bugHunt_.mResult, MicroBugHuntManager::RESULT_LOST);
  EXPECT_EQ(hud_.Recorded().mWinLoseVisible[1], 1);

  // Started again while the lose banner shows: the banner goes with it.
  bugHunt_.StartUp(kid_);
  EXPECT_EQ(hud_.Recorded().mWinLoseVisible[1], 0);
  const int depth = Controller::Get(0)->GetStateDepth();
  PressPause();
  bugHunt_.Update(16);
  EXPECT_TRUE(walkable_.mPaused);
  EXPECT_EQ(Controller::Get(0)->GetCurrentControllerState(), STATE_FE);
  ReleasePause();
  bugHunt_.OnPauseQuit();
  EXPECT_FALSE(walkable_.mPaused);
  EXPECT_FALSE(bugHunt_.IsRunning());
  EXPECT_EQ(bugHunt_.mResult, MicroBugHuntManager::RESULT_PLAYING) << "no banner";
  EXPECT_EQ(Controller::Get(0)->GetStateDepth(), depth);
  // Started again at once, the menu waits out 1.2 s after it closed.
  bugHunt_.StartUp(kid_);
  for (int t = 0; t < 1200; t += 16) {
    PressPause();
    bugHunt_.Update(16);
    ASSERT_FALSE(walkable_.mPaused) << t;
    ReleasePause();
  }
  PressPause();
  bugHunt_.Update(16);
  EXPECT_TRUE(walkable_.mPaused) << "after 1200 ms";
  bugHunt_.OnPauseReset();
  EXPECT_TRUE(bugHunt_.IsRunning()) << "a reset plays on";
  EXPECT_EQ(bugHunt_.mTimeRemaining, 10000);
}

}  // namespace
}  // namespace microgamestest
