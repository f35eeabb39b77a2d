#include "tests/input/gestures/zembatest.h"

namespace {

using namespace zembatest;

using ZembaHistoryTest = ZembaTest;

// Moving, then lying still: rest needs five frames in a row whose smoothed
// per-axis change stays below 7, and the frame it starts resets the filters
// (the Nunchuk, absent, rests all along), so gravity restarts from the sample.
TEST_F(ZembaHistoryTest, AStillRemoteRestsAfterFiveQuietFramesAndRelearnsGravity) {
  for (int i = 0; i < 10; ++i) Feed(0, Remote(i % 2 ? 60 : -60, 0, 100));
  int rested = -1;
  for (int i = 0; i < 30 && rested < 0; ++i) {
    Feed(0, Remote(10, 20, 90));
    if (History()->GetHistoryOutput(0, 0)->remote.acc.atRest) rested = i;
  }
  ASSERT_GE(rested, 4);
  const ZembaOutput* r = History()->GetHistoryOutput(0, 0);
  EXPECT_TRUE(r->nunchuk.acc.atRest);
  EXPECT_TRUE(r->remote.filterReset);
  EXPECT_TRUE(r->remote.acc.gravityReset);
  EXPECT_EQ(r->remote.acc.gravity.x, 10.0f);
  EXPECT_EQ(r->remote.acc.gravity.y, 20.0f);
  EXPECT_EQ(r->remote.acc.gravity.z, 90.0f);
  EXPECT_EQ(r->remote.acc.velocity.x, 0.0f);
  // The five frames of the run are quiet, the one before is not.
  auto quiet = [](const ZembaOutput* o) {
    const Vec3& d = o->remote.acc.restDeltas;
    return std::fabs(d.x) < 7.0f && std::fabs(d.y) < 7.0f && std::fabs(d.z) < 7.0f;
  };
  for (int age = 0; age < 5; ++age) EXPECT_TRUE(quiet(History()->GetHistoryOutput(0, age))) << age;
  EXPECT_FALSE(quiet(History()->GetHistoryOutput(0, 5)));
  EXPECT_FALSE(History()->GetHistoryOutput(0, 1)->remote.acc.atRest);
  EXPECT_FALSE(History()->GetHistoryOutput(0, 1)->remote.filterReset);
  // Later still frames rest on without another reset.
  Feed(0, Remote(10, 20, 90));
  EXPECT_TRUE(History()->GetHistoryOutput(0, 0)->remote.acc.atRest);
  EXPECT_FALSE(History()->GetHistoryOutput(0, 0)->remote.filterReset);
}

TEST_F(ZembaHistoryTest, PitchAndRollComeFromTheOrientation) {
  Feed(0, Remote(0, 0, 100));
  EXPECT_NEAR(History()->GetHistoryOutput(0, 0)->remote.acc.pitch, 0.0f, 1e-6f);
  EXPECT_NEAR(History()->GetHistoryOutput(0, 0)->remote.acc.roll, 0.0f, 1e-6f);
  Feed(1, Remote(100, 0, 0));  // on its side: roll a quarter turn the other way
  EXPECT_NEAR(History()->GetHistoryOutput(1, 0)->remote.acc.roll, -Math::HalfPi, 1e-6f);
  Feed(2, Remote(0, 100, 0));  // tip up
  EXPECT_NEAR(History()->GetHistoryOutput(2, 0)->remote.acc.pitch, -Math::HalfPi, 1e-6f);
  Feed(3, Remote(0, 0, -100));  // upside down
  EXPECT_NEAR(std::fabs(History()->GetHistoryOutput(3, 0)->remote.acc.roll), Math::Pi, 1e-6f);
}

TEST_F(ZembaHistoryTest, ButtonsAreCopiedWithTheirUnchangedFlags) {
  Input in = Remote(0, 0, 100);
  in.buttons[BUTTON_A] = 1;
  Feed(0, in);
  const ZembaOutput* r = History()->GetHistoryOutput(0, 0);
  EXPECT_EQ(r->buttons[BUTTON_A], 1);
  EXPECT_EQ(r->buttonUnchanged[BUTTON_A], 0);  // one sample only
  Feed(0, in);
  EXPECT_EQ(History()->GetHistoryOutput(0, 0)->buttonUnchanged[BUTTON_A], 1);
  in.buttons[BUTTON_A] = 0;
  Feed(0, in);
  EXPECT_EQ(History()->GetHistoryOutput(0, 0)->buttonUnchanged[BUTTON_A], 0);
  EXPECT_EQ(History()->GetHistoryOutput(0, 0)->buttonUnchanged[BUTTON_B], 1);
}

}  // namespace
