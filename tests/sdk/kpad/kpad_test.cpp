/*
 * Checks how scripted remote samples turn into KPADStatus records. A script line gives the
 * retrace, the channel and the state from then on; NextRetrace moves time forward, and KPADRead
 * hands over the samples not yet read, newest first. Button edges are worked out between
 * neighbouring samples.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "sdk/kpad/kpad.h"
#include "tests/sdk/host_input/input_test_support.h"

namespace {

using inputtest::InputTest;

class Kpad : public InputTest {
 protected:
  void SetUp() override {
    InputTest::SetUp();
    KPADInit();
  }
  // Connect callback that picks the format carrying stick, acceleration and pointer, and turns the
  // pointer on. A failed connection leaves the channel alone.
  static void Connected(int32_t chan, int32_t result) {
    if (result != WPAD_ERR_NONE) return;
    WPADSetDataFormat(chan, WPAD_FMT_FREESTYLE_ACC_DPD);
    WPADControlDpd(chan, WPAD_DPD_EXPANDED, nullptr);
  }
};

TEST_F(Kpad, ButtonsPointerHorizonAndAccelerationOfEachSample) {
  // Two points level across the middle, then the remote rolled by 30 degrees
  // (the pair turns, the pointer stays), then aimed left.
  Script(
      "0 0 dev=nunchuk btn=A acc=0,0,100 ir=412,384,4;612,384,4 stick=100,-50\n"
      "1 0 btn=A+B ir=425,334,4;599,434,4\n"
      "2 0 btn=B ir=612,384,4;812,384,4\n");
  WPADSetConnectCallback(0, Connected);
  KPADStatus k[KPAD_MAX_READ_BUFS];
  ASSERT_EQ(KPADRead(0, k, KPAD_MAX_READ_BUFS), 1);
  EXPECT_EQ(k[0].held, WPAD_BUTTON_A);
  EXPECT_EQ(k[0].pressed, WPAD_BUTTON_A);
  EXPECT_EQ(k[0].pointerValid, 2);
  EXPECT_NEAR(k[0].pos.x, 0.0f, 1e-5f);
  EXPECT_NEAR(k[0].pos.y, 0.0f, 1e-5f);
  EXPECT_NEAR(k[0].horizon.x, 1.0f, 1e-5f);
  EXPECT_NEAR(k[0].acc.z, 1.0f, 1e-5f);
  // Script units are hundredths: stick 100,-50 reads as 1.0 and -0.5, and acc 100 as 1.0.
  EXPECT_NEAR(k[0].ext.fs.stick.x, 1.0f, 1e-5f);
  EXPECT_NEAR(k[0].ext.fs.stick.y, -0.5f, 1e-5f);
  EXPECT_EQ(k[0].dataFormat, WPAD_FMT_FREESTYLE_ACC_DPD);
  EXPECT_EQ(KPADRead(0, k, KPAD_MAX_READ_BUFS), 0) << "no new sample in the same retrace";

  NextRetrace();
  ASSERT_EQ(KPADRead(0, k, KPAD_MAX_READ_BUFS), 1);
  // A is still held from the sample before, so only B counts as pressed.
  EXPECT_EQ(k[0].pressed, WPAD_BUTTON_B);
  // The points differ by 174 across and 100 down, and atan(100/174) is about 0.52 radians, or 30
  // degrees. Their middle is still 512,384, so the position stays at 0.
  EXPECT_NEAR(std::atan2(k[0].horizon.y, k[0].horizon.x), 0.52f, 0.02f);
  EXPECT_NEAR(k[0].pos.x, 0.0f, 0.01f) << "the roll is taken out of the pointer";

  NextRetrace();
  NextRetrace();  // nobody read: the driver sampled once
  ASSERT_EQ(KPADRead(0, k, KPAD_MAX_READ_BUFS), 1);
  EXPECT_EQ(k[0].released, WPAD_BUTTON_A);
  EXPECT_LT(k[0].pos.x, -0.3f) << "points to the right: aimed left";
}

TEST_F(Kpad, ANewReaderGetsTheSamplesItMissedNewestFirst) {
  Script("0 1 dev=core btn=1\n1 1 btn=2\n2 1 btn=A\n");
  uint32_t type;
  for (int i = 0; i < 2; ++i) {
    WPADProbe(1, &type);
    NextRetrace();
  }
  KPADStatus k[2];
  // The oldest sample, button 1, is the one dropped.
  ASSERT_EQ(KPADRead(1, k, 2), 2) << "three samples, room for two";
  EXPECT_EQ(k[0].held, WPAD_BUTTON_A) << "newest first";
  EXPECT_EQ(k[1].held, WPAD_BUTTON_2);
  EXPECT_EQ(k[0].pressed, WPAD_BUTTON_A);
  EXPECT_EQ(k[0].released, WPAD_BUTTON_2);
}

TEST_F(Kpad, NothingConnectedReportsNoController) {
  Script("");
  KPADStatus k[1];
  EXPECT_EQ(KPADRead(2, k, 1), WPAD_ERR_NO_CONTROLLER);
  // The error is both returned and written to the first record.
  EXPECT_EQ(k[0].error, WPAD_ERR_NO_CONTROLLER);
  EXPECT_EQ(k[0].devType, WPAD_DEV_NOT_FOUND);
}

}  // namespace
