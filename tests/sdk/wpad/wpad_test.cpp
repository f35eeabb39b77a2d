/*
 * Tests the remote driver on scripted input: connection and extension events, data formats,
 * information requests, disconnecting, the motor and the speaker, and finally the speaker's
 * encoder alone. NextRetrace moves the input by one step, and the driver takes that step in when
 * the game next calls it, running the callbacks from inside that call. The callbacks log into
 * gSeen with the step and the thread they ran on, so tests can check when and where an event came
 * as well as its value. Requests such as information or speaker commands are answered a step
 * later, so those tests run a Frame before looking at the result.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "sdk/wpad/wenc.h"
#include "tests/sdk/host_input/input_test_support.h"

namespace {

using inputtest::InputTest;

// What the driver's callbacks saw, and where they ran.
struct Seen {
  int64_t step;
  char kind;  // 'c' connect, 'e' extension, 's' sampling
  int32_t chan, value;
  bool insideRead;
  bool mainThread;
};
std::vector<Seen> gSeen;
// True just while the tests are inside a WPADProbe call made as the game's read, so a callback can
// note whether it was run from there.
bool gInsideRead = false;
std::thread::id gMain;

void Record(char kind, int32_t chan, int32_t value) {
  gSeen.push_back({HostInputCurrent().step, kind, chan, value, gInsideRead,
                   std::this_thread::get_id() == gMain});
}
void OnConnect(int32_t chan, int32_t result) { Record('c', chan, result); }
void OnExtension(int32_t chan, int32_t type) { Record('e', chan, type); }
void OnSample(int32_t chan) { Record('s', chan, 0); }

class Wpad : public InputTest {
 protected:
  void SetUp() override {
    InputTest::SetUp();
    // The log is global and would otherwise still hold the events of the test before.
    gSeen.clear();
    gMain = std::this_thread::get_id();
    WPADInit();
  }
  // One game frame: the clock moves a retrace, then the game reads the pad.
  uint32_t Frame(int32_t chan = 0) {
    NextRetrace();
    // Set after the retrace, so that a callback run by the clock itself would be logged as outside
    // the read.
    gInsideRead = true;
    uint32_t type = 0;
    WPADProbe(chan, &type);
    gInsideRead = false;
    return type;
  }
};

TEST_F(Wpad, ConnectionAndExtensionEventsReachTheCallbacksInsideTheGamesRead) {
  Script(
      "0 0 dev=core\n"
      "2 0 dev=nunchuk\n"
      "4 0 dev=none\n"
      "6 0 dev=core\n"
      "7 0 dev=classic\n");
  WPADSetConnectCallback(0, OnConnect);
  WPADSetExtensionCallback(0, OnExtension);
  EXPECT_EQ(WPADGetStatus(), WPAD_STATE_SETUP);
  uint32_t types[8];
  gInsideRead = true;
  // Step 0 is read without moving the clock, so that the index into types is also the step number.
  WPADProbe(0, &types[0]);
  gInsideRead = false;
  for (int i = 1; i < 8; ++i) types[i] = Frame();
  const uint32_t wantTypes[8] = {WPAD_DEV_CORE,      WPAD_DEV_CORE,      WPAD_DEV_FREESTYLE,
                                 WPAD_DEV_FREESTYLE, WPAD_DEV_NOT_FOUND, WPAD_DEV_NOT_FOUND,
                                 WPAD_DEV_CORE,      WPAD_DEV_CLASSIC};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(types[i], wantTypes[i]) << "step " << i;

  struct Want {
    int64_t step;
    char kind;
    int32_t value;
  } const want[] = {{0, 'c', WPAD_ERR_NONE},
                    {2, 'e', WPAD_DEV_FREESTYLE},
                    {4, 'c', WPAD_ERR_NO_CONTROLLER},
                    {6, 'c', WPAD_ERR_NONE},
                    {7, 'e', WPAD_DEV_CLASSIC}};
  // Steps without a change must add no event, so the count is checked first; it also keeps the
  // loop below within want.
  ASSERT_EQ(gSeen.size(), std::size(want));
  for (size_t i = 0; i < gSeen.size(); ++i) {
    EXPECT_EQ(gSeen[i].step, want[i].step) << i;
    EXPECT_EQ(gSeen[i].kind, want[i].kind) << i;
    EXPECT_EQ(gSeen[i].value, want[i].value) << i;
    EXPECT_TRUE(gSeen[i].insideRead) << "event " << i << " came outside the game's read";
    EXPECT_TRUE(gSeen[i].mainThread) << i;
  }
}

TEST_F(Wpad, ARemoteConnectingWithAnAttachmentReportsItAfterTheConnection) {
  Script("1 2 dev=nunchuk\n");
  WPADSetConnectCallback(2, OnConnect);
  WPADSetExtensionCallback(2, OnExtension);
  WPADSetSamplingCallback(2, OnSample);
  Frame(2);
  Frame(2);
  // Two frames must give exactly these three events, in the order connection, extension, sample.
  ASSERT_EQ(gSeen.size(), 3u);
  EXPECT_EQ(gSeen[0].kind, 'c');
  EXPECT_EQ(gSeen[1].kind, 'e');
  EXPECT_EQ(gSeen[1].value, int32_t(WPAD_DEV_FREESTYLE));
  EXPECT_EQ(gSeen[2].kind, 's') << "the sample follows the events of its step";
}

TEST_F(Wpad, ReadFillsWhatTheDataFormatCarries) {
  Script(
      "0 0 dev=nunchuk btn=A+C+Z acc=1,2,3 ir=100,200,5;300,210,5 nacc=4,5,6 stick=-7,8\n"
      "0 1 dev=classic btn=B cbtn=X+L lstick=9,-9 rstick=10,-10 trig=11,12 acc=13,14,15\n");
  // Takes step 0 in, so that the remotes are connected. Setting a format on an empty channel gives
  // WPAD_ERR_NO_CONTROLLER.
  WPADProbe(0, nullptr);
  // A zero means that the format or pointer mode does not carry the value, although the script
  // supplies it: WPAD_FMT_CORE leaves accX at 0 while the script says 1. In the last row a remote
  // with a classic attachment is read in a Nunchuk format, which still gives its own acceleration,
  // 13, but none for the Nunchuk.
  struct Case {
    int32_t chan;
    uint32_t format, dpd;
    uint16_t button;
    int16_t accX;
    int16_t objX;
    int16_t nunAccX;  // chan 0, Nunchuk formats only
    uint16_t clButtons;
  } const cases[] = {
      {0, WPAD_FMT_CORE, WPAD_DPD_EXPANDED, WPAD_BUTTON_A, 0, 0, 0, 0},
      {0, WPAD_FMT_CORE_ACC, WPAD_DPD_EXPANDED, WPAD_BUTTON_A, 1, 0, 0, 0},
      {0, WPAD_FMT_CORE_ACC_DPD, WPAD_DPD_EXPANDED, WPAD_BUTTON_A, 1, 100, 0, 0},
      {0, WPAD_FMT_CORE_ACC_DPD, WPAD_DPD_OFF, WPAD_BUTTON_A, 1, 0, 0, 0},
      {0, WPAD_FMT_FREESTYLE_ACC_DPD, WPAD_DPD_STANDARD,
       WPAD_BUTTON_A | WPAD_BUTTON_C | WPAD_BUTTON_Z, 1, 100, 4, 0},
      {1, WPAD_FMT_CLASSIC_ACC_DPD, WPAD_DPD_STANDARD, WPAD_BUTTON_B, 13, 0, 0,
       WPAD_CL_BUTTON_X | WPAD_CL_TRIGGER_L},
      {1, WPAD_FMT_FREESTYLE_ACC, WPAD_DPD_STANDARD, WPAD_BUTTON_B, 13, 0, 0, 0},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(WPADSetDataFormat(c.chan, c.format), WPAD_ERR_NONE);
    ASSERT_EQ(WPADControlDpd(c.chan, c.dpd, nullptr), WPAD_ERR_NONE);
    EXPECT_EQ(WPADGetDataFormat(c.chan), c.format);
    EXPECT_EQ(WPADGetDpdFormat(c.chan), c.dpd);
    WPADCLStatus s;
    // Filled with a value that is not zero, so an expected 0 proves that the field was written,
    // and an untouched byte can be recognised afterwards.
    std::memset(&s, 0xEE, sizeof s);
    WPADRead(c.chan, &s);
    const char* what = "format";
    EXPECT_EQ(s.error, WPAD_ERR_NONE) << what << c.format;
    EXPECT_EQ(s.buttons, c.button) << what << c.format;
    EXPECT_EQ(s.accX, c.accX) << what << c.format;
    EXPECT_EQ(s.points[0].x, c.objX) << what << c.format;
    // The script gives two pointer objects on channel 0, so the second slot holds x 300 and the
    // third must have size 0.
    if (c.objX != 0) {
      EXPECT_EQ(s.points[1].x, 300);
      EXPECT_EQ(s.points[0].size, 5);
      EXPECT_EQ(s.points[2].size, 0);
    }
    // The comparisons rely on the order of the format numbers: core formats first, then Nunchuk,
    // then classic.
    if (c.format >= WPAD_FMT_FREESTYLE && c.format <= WPAD_FMT_FREESTYLE_ACC_DPD) {
      const auto& fs = reinterpret_cast<const WPADFSStatus&>(s);
      EXPECT_EQ(fs.nunAccX, c.nunAccX) << what << c.format;
      if (c.chan == 0) {
        EXPECT_EQ(fs.nunStickX, -7);
        EXPECT_EQ(fs.nunStickY, 8);
      }
    }
    if (c.format >= WPAD_FMT_CLASSIC) {
      EXPECT_EQ(s.clButtons, c.clButtons);
      EXPECT_EQ(s.clLeftStickX, 9);
      EXPECT_EQ(s.clRightStickY, -10);
      EXPECT_EQ(s.clRightTrigger, 12);
    } else {
      // Only the format's own layout is written.
      const auto* bytes = reinterpret_cast<const uint8_t*>(&s);
      const size_t size = c.format >= WPAD_FMT_FREESTYLE ? sizeof(WPADFSStatus) : sizeof(WPADStatus);
      // The first byte past the format's own structure must still be the fill value. A game may
      // pass just the smaller structure, and writing further would overwrite what lies behind it.
      EXPECT_EQ(bytes[size], 0xEE) << what << c.format;
    }
  }
  EXPECT_EQ(WPADSetDataFormat(0, 9), WPAD_ERR_INVALID);
  EXPECT_EQ(WPADControlDpd(0, 2, nullptr), WPAD_ERR_INVALID);
}

TEST_F(Wpad, AnEmptyChannelReadsNoController) {
  Script("0 0 dev=core\n");
  uint32_t type = 0;
  EXPECT_EQ(WPADProbe(3, &type), WPAD_ERR_NO_CONTROLLER);
  EXPECT_EQ(type, WPAD_DEV_NOT_FOUND);
  // Left uninitialised on purpose of the check: the read itself must set the error and clear the
  // buttons.
  WPADStatus s;
  WPADRead(3, &s);
  EXPECT_EQ(s.error, WPAD_ERR_NO_CONTROLLER);
  EXPECT_EQ(s.buttons, 0);
  EXPECT_EQ(WPADSetDataFormat(3, WPAD_FMT_CORE_ACC), WPAD_ERR_NO_CONTROLLER);
  WPADInfo info;
  EXPECT_EQ(WPADGetInfoAsync(3, &info, nullptr), WPAD_ERR_NO_CONTROLLER);
}

// Starting values that the callback replaces, so the test can tell that it has not run yet.
int32_t gInfoResult = 99;
int64_t gInfoStep = -1;
void OnInfo(int32_t, int32_t result) {
  gInfoResult = result;
  gInfoStep = HostInputCurrent().step;
}

TEST_F(Wpad, InfoArrivesAtTheNextStepWithBatteryAndAttachment) {
  Script("0 1 dev=nunchuk bat=1\n");
  WPADProbe(1, nullptr);
  WPADControlDpd(1, WPAD_DPD_STANDARD, nullptr);
  // The answer is written here a step after the request, so the structure must live until the
  // callback has run.
  WPADInfo info{};
  ASSERT_EQ(WPADGetInfoAsync(1, &info, OnInfo), WPAD_ERR_NONE);
  // One request at a time is allowed per channel. The refused one is not counted, so the total at
  // the end is 1.
  EXPECT_EQ(WPADGetInfoAsync(1, &info, OnInfo), WPAD_ERR_BUSY);
  EXPECT_EQ(gInfoResult, 99) << "nothing before the next step";
  Frame(1);
  EXPECT_EQ(gInfoResult, WPAD_ERR_NONE);
  EXPECT_EQ(gInfoStep, 1);
  EXPECT_EQ(info.battery, 1);
  // Battery level 1 counts as low but not yet as nearly empty.
  EXPECT_TRUE(info.lowBattery);
  EXPECT_FALSE(info.nearlyEmpty);
  EXPECT_TRUE(info.attached);
  // The pointer is reported on because WPADControlDpd turned it on before the request.
  EXPECT_TRUE(info.pointer);
  EXPECT_EQ(info.led, 2);
  EXPECT_EQ(WPADHostInfoRequests(1), 1);
}

TEST_F(Wpad, ADroppedRemoteStaysOffUntilANewPress) {
  // A is held from step 0 until B joins it at step 5. A button that is merely still down must not
  // bring the remote back.
  Script(
      "0 0 dev=core btn=A\n"
      "5 0 btn=A+B\n");
  WPADSetConnectCallback(0, OnConnect);
  WPADProbe(0, nullptr);
  WPADDisconnect(0);
  EXPECT_EQ(Frame(), WPAD_DEV_NOT_FOUND);
  // The frame above was step 1, this loop covers steps 2 to 4, and the next frame reaches step 5
  // with the new press.
  for (int step = 2; step < 5; ++step) EXPECT_EQ(Frame(), WPAD_DEV_NOT_FOUND) << step;
  EXPECT_EQ(Frame(), WPAD_DEV_CORE) << "pressing B brings it back";
  // The three events are the first connection at step 0, the drop at step 1 and the return at step
  // 5.
  ASSERT_EQ(gSeen.size(), 3u);
  EXPECT_EQ(gSeen[1].value, WPAD_ERR_NO_CONTROLLER);
  EXPECT_EQ(gSeen[1].step, 1);
  EXPECT_EQ(gSeen[2].value, WPAD_ERR_NONE);
  EXPECT_EQ(gSeen[2].step, 5);
}

TEST_F(Wpad, MotorFollowsTheCommandWhileConnected) {
  Script("0 0 dev=core\n3 0 dev=none\n");
  WPADProbe(0, nullptr);
  WPADControlMotor(0, WPAD_MOTOR_RUMBLE);
  EXPECT_TRUE(WPADHostMotorOn(0));
  EXPECT_TRUE(HostInputGetMotor(0));
  WPADControlMotor(0, WPAD_MOTOR_STOP);
  EXPECT_FALSE(HostInputGetMotor(0));
  // The motor has to be running again before the remote leaves, or the last check would pass
  // without proving anything.
  WPADControlMotor(0, WPAD_MOTOR_RUMBLE);
  Frame();
  Frame();
  // Third frame, step 3, where the script takes the remote away.
  Frame();
  EXPECT_FALSE(HostInputGetMotor(0)) << "a remote that went away stops rumbling";
}

int32_t gSpeakerResults[8];
int gSpeakerCalls = 0;
// The index wraps at 8, so extra calls overwrite old results instead of running past the array.
void OnSpeaker(int32_t, int32_t result) { gSpeakerResults[gSpeakerCalls++ % 8] = result; }

TEST_F(Wpad, SpeakerPlaysTheStreamItIsSent) {
  Script("0 0 dev=core\n");
  WPADProbe(0, nullptr);
  gSpeakerCalls = 0;
  ASSERT_EQ(WPADControlSpeaker(0, WPAD_SPEAKER_ON, OnSpeaker), WPAD_ERR_NONE);
  // The command has been accepted but takes effect at the next step, so the stream is still
  // closed.
  EXPECT_FALSE(WPADCanSendStreamData(0));
  Frame();
  ASSERT_EQ(gSpeakerCalls, 1);
  EXPECT_EQ(gSpeakerResults[0], WPAD_ERR_NONE);
  EXPECT_FALSE(WPADCanSendStreamData(0)) << "on, but not playing yet";
  WPADControlSpeaker(0, WPAD_SPEAKER_PLAY, OnSpeaker);
  Frame();
  // Data is accepted once both commands, on and play, have been carried out, each in a frame of
  // its own.
  ASSERT_TRUE(WPADCanSendStreamData(0));

  // Half a second of a 300 Hz tone, 36 samples a packet as the sound engine sends.
  WENCInfo encoder{};
  std::vector<int16_t> sent;
  // 83 packets of 36 samples are 2988 samples, or 0.498 seconds at 6000 a second. One cycle of the
  // tone is 20 samples.
  for (int packet = 0; packet < 83; ++packet) {
    int16_t pcm[36];
    for (int i = 0; i < 36; ++i) {
      // Counts samples over the whole stream, so the tone runs on smoothly from one packet to the
      // next.
      const int n = packet * 36 + i;
      pcm[i] = int16_t(std::lround(8000.0 * std::sin(2.0 * 3.14159265 * 300.0 * n / 6000.0)));
      sent.push_back(pcm[i]);
    }
    uint8_t bytes[18];
    // The encoder state carries over between packets, so the first-block flag is given once. Each
    // sample takes four bits, which makes 18 bytes of 36 samples.
    ASSERT_EQ(WENCGetEncodeData(&encoder, packet == 0 ? WENC_FLAG_FIRST : WENC_FLAG_CONT, pcm,
                                36, bytes),
              18);
    ASSERT_EQ(WPADSendStreamData(0, bytes, 18), WPAD_ERR_NONE);
  }
  // The ten spare places let the returned count show it if more samples came out than went in.
  std::vector<int16_t> heard(sent.size() + 10);
  ASSERT_EQ(WPADHostReadSpeaker(0, heard.data(), int32_t(heard.size())), int32_t(sent.size()));
  double error = 0, signal = 0;
  for (size_t i = 200; i < sent.size(); ++i) {  // after the step has adapted
    error += double(heard[i] - sent[i]) * (heard[i] - sent[i]);
    signal += double(sent[i]) * sent[i];
  }
  // This is a ratio of energies: 0.05 allows an average error of about 22 percent of the tone's
  // amplitude.
  EXPECT_LT(error / signal, 0.05) << "the decoded tone follows the one sent";

  WPADControlSpeaker(0, WPAD_SPEAKER_OFF, nullptr);
  Frame();
  EXPECT_FALSE(WPADCanSendStreamData(0));
  uint8_t bytes[18] = {};
  EXPECT_EQ(WPADSendStreamData(0, bytes, 18), WPAD_ERR_INVALID);
  EXPECT_EQ(WPADSendStreamData(0, bytes, 21), WPAD_ERR_INVALID);
}

TEST(Wenc, AFirstBlockRestartsTheStream) {
  int16_t pcm[36];
  // A steep ramp from -9000 to 8500, which leaves the encoder in a state different from its start.
  for (int i = 0; i < 36; ++i) pcm[i] = int16_t(i * 500 - 9000);
  WENCInfo a{}, b{};
  uint8_t first[18], again[18], carried[18];
  WENCGetEncodeData(&a, WENC_FLAG_FIRST, pcm, 36, first);
  WENCGetEncodeData(&a, WENC_FLAG_CONT, pcm, 36, carried);
  std::memset(&b, 0x5A, sizeof b);  // whatever the state held
  WENCGetEncodeData(&b, WENC_FLAG_FIRST, pcm, 36, again);
  // Equal bytes from a clean state and a filled one show that the first-block flag makes the
  // encoder ignore what it held.
  EXPECT_EQ(std::memcmp(first, again, 18), 0);
  EXPECT_NE(std::memcmp(first, carried, 18), 0) << "a continued block uses the carried state";
  // At two samples a byte, 35 samples need 17.5 bytes, so the size rounds up to 18.
  EXPECT_EQ(WENCGetEncodeData(&a, WENC_FLAG_CONT, pcm, 35, carried), 18);
}

}  // namespace
