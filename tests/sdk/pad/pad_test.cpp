/*
 * Drives the PAD and SI calls from scripted controller input and the virtual clock. It checks when
 * a port starts and stops giving data, how raw stick and trigger values are clamped, and when the
 * sampling callback runs. A script sets the state for each step, NextRetrace moves to the next
 * step, and a read or probe then takes that state in.
 */
#include <gtest/gtest.h>

#include "sdk/si/si.h"
#include "tests/sdk/host_input/input_test_support.h"

namespace {

using inputtest::InputTest;

class Pad : public InputTest {
 protected:
  void SetUp() override {
    InputTest::SetUp();
    PADInit();
  }
};

TEST_F(Pad, APortReadsOnlyAfterItWasResetWithItsControllerIn) {
  Script(
      "0 gc1 dev=gc btn=A+START stick=20,-30 trig=200,40\n"
      "3 gc1 dev=none\n"
      "4 gc1 dev=gc\n");
  EXPECT_EQ(SIProbe(1), SI_GC_CONTROLLER);
  EXPECT_EQ(SIProbe(0), SI_ERROR_NO_RESPONSE);
  PADStatus s[PAD_MAX_CONTROLLERS];
  PADRead(s);
  EXPECT_EQ(s[1].error, PAD_ERR_NO_CONTROLLER) << "plugged in after PADInit: not reset yet";
  // Channel bits run downwards from channel 0, so one shift to the right selects channel 1.
  PADReset(PAD_CHAN0_BIT >> 1);
  PADRead(s);
  EXPECT_EQ(s[1].error, PAD_ERR_NONE);
  EXPECT_EQ(s[1].buttons, PAD_BUTTON_A | PAD_BUTTON_START);
  EXPECT_EQ(s[1].stickY, -30);
  EXPECT_EQ(s[1].triggerLeft, 200);
  EXPECT_EQ(s[0].error, PAD_ERR_NO_CONTROLLER);
  // Steps through the unplugging at 3 and the return at 4. The last read happens with the
  // controller back in, and still gives the error.
  for (int step = 1; step <= 4; ++step) {
    NextRetrace();
    PADRead(s);
  }
  EXPECT_EQ(s[1].error, PAD_ERR_NO_CONTROLLER) << "pulled out and back: reset again first";
}

TEST(PadClamp, CutsADeadZoneAndTheOutsideOfEachAxis) {
  // The first 15 units are cut and the rest moves down: 16 gives 1 and 80 gives 65. The main stick
  // then stops at 72 and the C stick at 59, so for 80 just the C stick is capped.
  struct Case {
    int8_t in;
    int8_t stick, substick;
  } const cases[] = {{0, 0, 0},     {15, 0, 0},     {16, 1, 1},     {-16, -1, -1},
                     {80, 65, 59},  {87, 72, 59},   {127, 72, 59},  {-128, -72, -59}};
  for (const Case& c : cases) {
    PADStatus s[PAD_MAX_CONTROLLERS] = {};
    s[0].stickX = s[0].stickY = c.in;
    s[0].cStickX = c.in;
    s[0].triggerLeft = 20;
    s[0].triggerRight = 250;
    s[1].error = PAD_ERR_NO_CONTROLLER;
    s[1].stickX = c.in;
    PADClamp(s);
    EXPECT_EQ(s[0].stickX, c.stick) << int(c.in);
    EXPECT_EQ(s[0].stickY, c.stick) << int(c.in);
    EXPECT_EQ(s[0].cStickX, c.substick) << int(c.in);
    EXPECT_EQ(s[0].triggerLeft, 0);
    EXPECT_EQ(s[0].triggerRight, 150);
    EXPECT_EQ(s[1].stickX, c.in) << "a port with an error is left alone";
  }
}

int gSamples = 0;
void OnSample() { ++gSamples; }

TEST_F(Pad, TheSamplingCallbackRunsOncePerStepInsideARead) {
  Script("0 gc0 dev=gc\n");
  gSamples = 0;
  EXPECT_EQ(PADSetSamplingCallback(OnSample), nullptr);
  NextRetrace();
  NextRetrace();
  EXPECT_EQ(gSamples, 0) << "the clock alone samples nothing";
  SIProbe(0);
  SIProbe(1);
  // Two steps passed unread and two probes followed, yet there is one sample: missed steps are not
  // made up, and a second probe in the same step adds none.
  EXPECT_EQ(gSamples, 1);
  NextRetrace();
  PADStatus s[PAD_MAX_CONTROLLERS];
  PADRead(s);
  EXPECT_EQ(gSamples, 2);
  EXPECT_EQ(PADSetSamplingCallback(nullptr), &OnSample);
}

}  // namespace
