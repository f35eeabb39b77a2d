/*
 * Runs scripted host input through the pad layer and checks what the game would read on a channel:
 * the mode handler, data format, record kind and contents. A script line gives a retrace step, a
 * channel and the device settings from then on. The fixture's frame advances one retrace and then
 * polls, so a test polls once by hand for step 0 and step n follows after n frames. Some tests
 * split the retrace from the poll to show which of the two changes the state.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "input/classicpadmodehandler.h"
#include "input/corepadmodehandler.h"
#include "input/freestylepadmodehandler.h"
#include "input/futurepadmodehandler.h"
#include "input/gcpad.h"
#include "input/gcpadmodehandler.h"
#include "input/pad.h"
#include "input/wiipad.h"
#include "sdk/host/input/hostinput.h"
#include "tests/sdk/host_input/input_test_support.h"

namespace {

using inputtest::InputTest;

class PadLayer : public InputTest {
 protected:
  void SetUp() override {
    InputTest::SetUp();
    // Starting the pad layer a second time does nothing, so the state of an earlier test has to be
    // dropped before PAD_init can start afresh.
    PAD_hostreset();
    PADInit();  // the console's own start-up does this before the pad layer starts
    PAD_init();
  }
  void TearDown() override {
    PAD_hostreset();
    InputTest::TearDown();
  }
  // One game frame: a retrace, then the game's poll.
  static void Frame() {
    NextRetrace();
    PAD_update();
  }
  // Compares the whole record byte by byte, the kind included, so a single leftover button or
  // stick value makes this false.
  static bool Zeroed(int channel) {
    _WiiPadStatus zero;
    std::memset(&zero, 0, sizeof zero);
    return std::memcmp(PAD_getdataptr(channel), &zero, sizeof zero) == 0;
  }
};

TEST_F(PadLayer, PluggingANunchukSwitchesTheChannelToItsFormatAndKind) {
  Script(
      "0 0 dev=core btn=A\n"
      "3 0 dev=nunchuk btn=A+C stick=40,-20 nacc=1,2,3\n"
      "6 0 dev=core\n");
  struct Want {
    IPadModeHandler* handler;
    uint32_t format;
    uint8_t dpd;
    int32_t kind;
  };
  const Want core{&gCorePadModeHandler, WPAD_FMT_CORE_ACC_DPD, WPAD_DPD_EXPANDED,
                  WIIPAD_KIND_CORE};
  const Want nunchuk{&gFreeStylePadModeHandler, WPAD_FMT_FREESTYLE_ACC_DPD, WPAD_DPD_STANDARD,
                     WIIPAD_KIND_FREESTYLE};
  // Indexed by step: the Nunchuk is in for steps 3 to 5 and out again at 6. The handler, both
  // formats and the kind must change together in the very poll that first sees the new device,
  // with no step of mixed values.
  const Want want[8] = {core, core, core, nunchuk, nunchuk, nunchuk, core, core};
  PAD_update();
  for (int step = 0; step < 8; ++step) {
    if (step > 0) Frame();
    EXPECT_EQ(PAD_gethandler(0), want[step].handler) << "step " << step;
    EXPECT_EQ(WPADGetDataFormat(0), want[step].format) << "step " << step;
    EXPECT_EQ(WPADGetDpdFormat(0), want[step].dpd) << "step " << step;
    EXPECT_EQ(PAD_getdataptr(0)->type, want[step].kind) << "step " << step;
    EXPECT_TRUE(PAD_active(0)) << "step " << step;
  }
  // The Nunchuk's part while it was in.
  Script("0 0 dev=nunchuk btn=A+C stick=40,-20 nacc=1,2,3\n");
  // The loop above ended on a bare remote, so the channel has to switch back before the fs part of
  // the record can be read.
  Frame();
  Frame();
  const _WiiPadStatus* s = PAD_getdataptr(0);
  ASSERT_EQ(s->type, WIIPAD_KIND_FREESTYLE);
  EXPECT_EQ(s->fs.buttons, WPAD_BUTTON_A | WPAD_BUTTON_C);
  EXPECT_EQ(s->fs.nunStickX, 40);
  EXPECT_EQ(s->fs.nunStickY, -20);
  EXPECT_EQ(s->fs.nunAccZ, 3);
}

TEST_F(PadLayer, EachDeviceTypeGetsItsHandlerAndKind) {
  struct Case {
    const char* dev;
    IPadModeHandler* handler;
    int32_t kind;
    uint32_t format;
  } const cases[] = {
      {"core", &gCorePadModeHandler, WIIPAD_KIND_CORE, WPAD_FMT_CORE_ACC_DPD},
      {"nunchuk", &gFreeStylePadModeHandler, WIIPAD_KIND_FREESTYLE, WPAD_FMT_FREESTYLE_ACC_DPD},
      {"classic", &gClassicPadModeHandler, WIIPAD_KIND_CLASSIC, WPAD_FMT_CLASSIC_ACC_DPD},
      {"future", &gFuturePadModeHandler, WIIPAD_KIND_CORE, WPAD_FMT_CORE_ACC_DPD},
      {"unsupported", &gFuturePadModeHandler, WIIPAD_KIND_CORE, WPAD_FMT_CORE_ACC_DPD},
  };
  std::string text;
  for (int c = 0; c < 4; ++c) text += "0 " + std::to_string(c) + " dev=" + cases[c].dev + "\n";
  text += "5 3 dev=unsupported\n";
  Script(text);
  PAD_update();
  Frame();
  for (int i = 0; i < 5; ++i) {
    if (i == 4) {
      for (int f = 0; f < 5; ++f) Frame();
    }
    // There are five cases but four channels. The last case reuses channel 3, whose device changes
    // at step 5; the five extra frames bring the test from step 1 to step 6, past that change.
    const int c = i < 4 ? i : 3;
    EXPECT_EQ(PAD_gethandler(c), cases[i].handler) << cases[i].dev;
    EXPECT_EQ(PAD_getdataptr(c)->type, cases[i].kind) << cases[i].dev;
    EXPECT_EQ(WPADGetDataFormat(c), cases[i].format) << cases[i].dev;
  }
}

TEST_F(PadLayer, AGameCubeControllerServesAnEmptyChannelUntilARemoteComes) {
  Script(
      "0 gc1 dev=gc btn=A stick=40,0\n"
      "6 1 dev=core btn=B\n");
  PAD_update();
  // Stops at step 5, the last one before the remote arrives on channel 1, so the single frame
  // further down is the one that hands the channel over.
  for (int step = 1; step < 6; ++step) Frame();
  EXPECT_EQ(PAD_gethandler(1), &gGCPadModeHandler);
  ASSERT_EQ(PAD_getdataptr(1)->type, WIIPAD_KIND_GC);
  EXPECT_EQ(PAD_getdataptr(1)->gc.buttons, PAD_BUTTON_A);
  // The driver takes a dead zone of 15 off the stick, so the scripted 40 is read as 25.
  EXPECT_EQ(PAD_getdataptr(1)->gc.stickX, 40 - 15) << "clamped by the pad driver";
  EXPECT_TRUE(PAD_active(1));
  Frame();
  EXPECT_EQ(PAD_gethandler(1), &gCorePadModeHandler);
  EXPECT_EQ(PAD_getdataptr(1)->type, WIIPAD_KIND_CORE);
  EXPECT_EQ(PAD_getdataptr(1)->wpad.buttons, WPAD_BUTTON_B);
  EXPECT_TRUE(GC_PAD_active(1)) << "the pad is still there, just not used";
}

TEST_F(PadLayer, AChannelWithNeitherDeviceIsZeroedEveryFrame) {
  Script("0 0 dev=core btn=A\n0 2 dev=core btn=B\n2 2 dev=none\n");
  PAD_update();
  EXPECT_FALSE(Zeroed(2));
  for (int step = 1; step < 5; ++step) {
    Frame();
    EXPECT_TRUE(Zeroed(3)) << step;
    EXPECT_FALSE(PAD_active(3));
    EXPECT_EQ(PAD_gethandler(3), nullptr);
    // Channel 2 loses its remote at step 2. From that poll on its record must be all zeros, or the
    // game would go on reading the B button that was held.
    if (step >= 2) {
      EXPECT_TRUE(Zeroed(2)) << step;
      EXPECT_FALSE(PAD_active(2));
    }
  }
}

TEST_F(PadLayer, DisconnectAndReconnectChangeTheChannelOnlyInsideThePoll) {
  Script(
      "0 0 dev=core btn=A\n"
      "2 0 dev=none\n"
      "4 0 dev=core btn=2\n");
  PAD_update();
  Frame();
  EXPECT_TRUE(WII_PAD_isconnected(0));
  NextRetrace();  // step 2: the remote is gone, but nobody has read yet
  // The handler is the one chosen by the last poll. A retrace alone must not swap it, so the game
  // sees one consistent channel between two polls.
  EXPECT_EQ(PAD_gethandler(0), &gCorePadModeHandler);
  PAD_update();
  EXPECT_FALSE(WII_PAD_isconnected(0));
  EXPECT_EQ(PAD_gethandler(0), nullptr);
  EXPECT_TRUE(Zeroed(0));
  Frame();
  NextRetrace();  // step 4: back
  EXPECT_EQ(PAD_gethandler(0), nullptr);
  PAD_update();
  EXPECT_TRUE(WII_PAD_isconnected(0));
  EXPECT_EQ(PAD_gethandler(0), &gCorePadModeHandler);
  EXPECT_EQ(PAD_getdataptr(0)->wpad.buttons, WPAD_BUTTON_2);
}

TEST_F(PadLayer, TheGamesRecordChangesOnlyInThePollEvenWhenTheDriverSamplesFirst) {
  Script("0 0 dev=core btn=A\n1 0 btn=B\n");
  PAD_update();
  NextRetrace();
  // Another reader (the home menu's remote library) makes the driver sample
  // before the game's poll: the sampled copy moves, the game's record does not.
  WPADProbe(0, nullptr);
  // There are two copies of the record: the sampled one follows the driver, and the poll brings
  // the game's one up to date.
  EXPECT_EQ(PAD_getsampledptr(0)->wpad.buttons, WPAD_BUTTON_B);
  EXPECT_EQ(PAD_getdataptr(0)->wpad.buttons, WPAD_BUTTON_A);
  PAD_update();
  EXPECT_EQ(PAD_getdataptr(0)->wpad.buttons, WPAD_BUTTON_B);
}

TEST_F(PadLayer, InfoIsTakenOverOnePeriodAfterEachRequest) {
  Script("0 0 dev=core bat=1\n");
  PAD_enableinfopolling(100);
  int requestedAt[2] = {0, 0}, takenAt = 0;
  // The first update runs without a retrace. The loop goes to 206 so that the second request, due
  // at 205, still falls inside it.
  for (int update = 1; update <= 206; ++update) {
    if (update == 1) PAD_update();
    else Frame();
    // Both arrays and takenAt keep the first update at which something was seen; 0 can stand for
    // "not yet" because updates count from 1.
    const int requests = WPADHostInfoRequests(0);
    if (requests >= 1 && requestedAt[0] == 0) requestedAt[0] = update;
    if (requests >= 2 && requestedAt[1] == 0) requestedAt[1] = update;
    if (PAD_getinfo(0)->battery == 1 && takenAt == 0) takenAt = update;
  }
  EXPECT_EQ(requestedAt[0], 102);
  EXPECT_EQ(takenAt, 204) << "102 frames after the request";
  EXPECT_EQ(requestedAt[1], 205) << "the next request one frame later";
  const _WiiPadInfo* info = PAD_getinfo(0);
  EXPECT_EQ(info->lowBattery, 1);
  EXPECT_EQ(info->nearEmpty, 0);
  EXPECT_EQ(info->dpd, 1);
  EXPECT_EQ(info->led, 1);
  EXPECT_EQ(WPADHostInfoRequests(1), 0) << "a channel that is not active is not polled";
}

TEST_F(PadLayer, RumbleDutyCycleReachesTheHostAsItsStrength) {
  Script("0 0 dev=core\n");
  PAD_update();
  // The game's controllers rumble at a strength by keeping the motor on for
  // that share of every 100 ms interval.
  for (float strength : {0.0f, 0.5f, 1.0f}) {
    int clock = 0;
    double sum = 0;
    int measured = 0;
    for (int frame = 0; frame < 120; ++frame) {
      Frame();
      clock += 16;
      // The clock runs through 16, 32, up to 96 and then 0, a cycle of seven frames. At strength
      // 0.5 the motor is on for 0, 16, 32 and 48, which is 4 of 7 or about 0.57, hence the
      // tolerance of 0.1 below.
      if (clock > 100) clock = 0;
      if (clock / 100.0f < strength) PAD_startrumble(0);
      else PAD_stoprumble(0);
      EXPECT_EQ(WPADHostMotorOn(0), clock / 100.0f < strength);
      // The first 20 frames stay out of the average so that the change from the previous strength
      // does not weigh on it.
      if (frame >= 20) {
        sum += HostInputMotorDuty(0);
        ++measured;
      }
    }
    EXPECT_NEAR(sum / measured, strength, 0.1) << strength;
  }
  // At strength 1.0 the clock's share never gets past 0.96, so the last pass ends with the motor
  // on.
  PAD_stoprumble(0);
}

TEST_F(PadLayer, StartingTwiceDoesNothing) {
  Script("0 0 dev=core btn=A\n");
  PAD_update();
  // No poll follows this call, so a second start that cleared the channels would show up as a lost
  // handler and button.
  PAD_init();
  EXPECT_EQ(PAD_gethandler(0), &gCorePadModeHandler);
  EXPECT_EQ(PAD_getdataptr(0)->wpad.buttons, WPAD_BUTTON_A);
}

}  // namespace
