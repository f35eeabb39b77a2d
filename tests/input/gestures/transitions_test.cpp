#include "tests/input/gestures/zembatest.h"

namespace {

using namespace zembatest;

class ZembaTransitions : public ZembaTest {
 protected:
  // Settles the channel: still frames past the rest reset, so no record of
  // the last four saw a filter reset.
  // Gravity-free values below are raw minus the gravity estimate, which sits at
  // (0, 0, 100) after settling and moves 2 % of the way each frame.
  void Settle(int channel) { FeedStill(channel, 10); }
  TransitionRuntimeData data_{};
};

TEST_F(ZembaTransitions, PeakIsFoundOneFrameLateAndSmallOrWrongWayPeaksDoNotPass) {
  MagnitudePeak peak;
  peak.Set(DEVICE_REMOTE, {-1, 0, 0}, 0.0f, 2000.0f, 45.0f, false, false, false, {});
  // A spike at age 0 is not a peak yet; on the next frame, at age 1, it is:
  // ages 0..3 then hold 3.92, 196, 0, 0.
  Settle(0);
  Feed(0, Remote(-200, 0, 100));
  EXPECT_EQ(peak.Run(0, &data_), RESULT_WAIT);
  Feed(0, Remote(0, 0, 100));
  EXPECT_EQ(peak.Run(0, &data_), RESULT_PASSED);
  EXPECT_EQ(data_.peakTime, 10);  // the spike's frame
  EXPECT_EQ(data_.lastPeakDetectionTime[1], 11);

  // Below 15 never counts, whatever the minimum.
  TransitionRuntimeData small{};
  Settle(1);
  Feed(1, Remote(-14, 0, 100));
  Feed(1, Remote(0, 0, 100));
  EXPECT_EQ(peak.Run(1, &small), RESULT_WAIT);

  // A peak the wrong way fails.
  TransitionRuntimeData wrong{};
  Settle(2);
  Feed(2, Remote(200, 0, 100));
  Feed(2, Remote(0, 0, 100));
  EXPECT_EQ(peak.Run(2, &wrong), RESULT_FAILED);
}

TEST_F(ZembaTransitions, MagnitudeTestsWaitRightAfterAFilterReset) {
  MagnitudeThreshold t;
  t.Set(DEVICE_REMOTE, {1, 0, 0}, false, false, 50.0f, 30.0f, 60.0f, false, false, false, {});
  FeedStill(0, 5);  // the rest reset happens on the fifth frame
  EXPECT_TRUE(History()->GetHistoryOutput(0, 0)->remote.filterReset);
  Feed(0, Remote(300, 0, 100));
  EXPECT_EQ(t.Run(0, &data_), RESULT_WAIT);
}

TEST_F(ZembaTransitions, ThresholdAlreadyInsideWaitsForTheExitAndThenFails) {
  MagnitudeThreshold t;
  t.Set(DEVICE_REMOTE, {1, 0, 0}, false, false, 50.0f, 30.0f, 60.0f, false, false, false, {});
  Settle(0);
  Feed(0, Remote(200, 0, 100));
  EXPECT_EQ(t.Run(0, &data_), RESULT_PASSED);  // entering counts
  Feed(0, Remote(200, 0, 100));
  EXPECT_EQ(t.Run(0, &data_), RESULT_WAIT);    // already inside does not
  Feed(0, Remote(0, 0, 100));
  EXPECT_EQ(t.Run(0, &data_), RESULT_FAILED);  // it left without passing
  t.alreadyInsideCounts = true;
  Feed(0, Remote(200, 0, 100));
  Feed(0, Remote(200, 0, 100));
  EXPECT_EQ(t.Run(0, &data_), RESULT_PASSED);
  Feed(0, Remote(0, 200, 100));                 // 90 degrees off: outside the cone
  EXPECT_EQ(t.Run(0, &data_), RESULT_FAILED);
}

TEST_F(ZembaTransitions, RestAndOrientationJudgeTheirState) {
  AccelerometerAtRest rest;
  rest.Set(DEVICE_NONE, true, true, false);
  EXPECT_EQ(rest.Run(0, &data_), RESULT_WAIT);  // no record yet
  Feed(0, Remote(0, 0, 100));
  EXPECT_EQ(rest.Run(0, &data_), RESULT_PASSED);  // device 0 always rests
  rest.Set(DEVICE_REMOTE, true, false, true);
  EXPECT_EQ(rest.Run(0, &data_), RESULT_FAILED);  // counter 0 is not above 0
  data_.rest[0].frameCounter = 1;
  EXPECT_EQ(rest.Run(0, &data_), RESULT_WAIT);

  AccelerometerOrientation o;
  o.Set(DEVICE_REMOTE, {0.866f, 0, 0.5f}, true, true, false, 50.0f, 25.0f);
  EXPECT_EQ(o.Run(0, &data_), RESULT_WAIT);  // level
  for (int i = 0; i < 10; ++i) Feed(0, Remote(87, 0, 50));
  EXPECT_EQ(o.Run(0, &data_), RESULT_PASSED);
  o.minMagnitude = 200.0f;
  EXPECT_EQ(o.Run(0, &data_), RESULT_WAIT);
}

TEST_F(ZembaTransitions, DualOfTwoRemoteTestsFailsAndOneOfEachPassesWhenBothDid) {
  AccelerometerAtRest a, b;
  a.Set(DEVICE_REMOTE, true, true, false);
  b.Set(DEVICE_REMOTE, true, true, false);
  DualDeviceTransition dual;
  dual.SetChildren(&a, &b);
  Feed(0, Remote(0, 0, 100));
  EXPECT_EQ(dual.Run(0, &data_), RESULT_FAILED);
  b.device = DEVICE_NUNCHUK;
  data_.rest[0].frameCounter = 1;  // the remote rests; the Nunchuk not yet
  dual.Enter(0, &data_);
  EXPECT_EQ(dual.Run(0, &data_), RESULT_WAIT);
  EXPECT_EQ(dual.Run(0, &data_), RESULT_FAILED);  // the remote passed again, no repeat allowed
  dual.Enter(0, &data_);
  dual.firstMayRepeat = true;
  EXPECT_EQ(dual.Run(0, &data_), RESULT_WAIT);
  data_.rest[1].frameCounter = 1;
  EXPECT_EQ(dual.Run(0, &data_), RESULT_PASSED);
  dual.SetChildren(nullptr, nullptr);
}

TEST_F(ZembaTransitions, RestInPastFindsARunOfQuietFrames) {
  AccelerometerAtRestInPast past;
  past.Set(DEVICE_REMOTE, 20.0f, true, true, true, 3, 10, 0, 6, false, false, false, {});
  Settle(0);
  EXPECT_EQ(past.Run(0, &data_), RESULT_PASSED);
  Feed(0, Remote(100, 0, 100));
  Feed(0, Remote(0, 0, 100));
  Feed(0, Remote(100, 0, 100));
  Feed(0, Remote(0, 0, 100));
  // Ages 0..5: loud at 1 and 3, so the longest quiet run is the two oldest.
  EXPECT_EQ(past.Run(0, &data_), RESULT_FAILED);
}

TEST_F(ZembaTransitions, ResetDelayAndCriteriaWriteTheAttemptsData) {
  AtRestResetDelay delay;
  delay.delay = 30;
  EXPECT_EQ(delay.Run(0, &data_), RESULT_PASSED);
  EXPECT_EQ(data_.resetDelay, 30);
  delay.useDefault = true;
  delay.Run(0, &data_);
  EXPECT_EQ(data_.resetDelay, 0);
  AtRestSetCriteria c;
  c.Set(DEVICE_NUNCHUK, false, 12.5f, 7);
  data_.rest[1].frameCounter = 99;
  EXPECT_EQ(c.Run(0, &data_), RESULT_PASSED);
  EXPECT_TRUE(data_.rest[1].on);
  EXPECT_EQ(data_.rest[1].threshold, 12.5f);
  EXPECT_EQ(data_.rest[1].requiredFrames, 7);
  EXPECT_EQ(data_.rest[1].frameCounter, 0);
}

}  // namespace
