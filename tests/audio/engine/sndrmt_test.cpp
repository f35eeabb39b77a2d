// The controllers' speakers fed from a software speaker bus: 18 samples a frame,
// one 18-byte packet every second frame (6 ms), and no packets after ten silent
// blocks until sound comes back.
#include "audio/engine/sndrmt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "audio/engine/snddriver.h"
#include "audio/engine/sndfx.h"
#include "audio/engine/sndmix.h"
#include "audio/engine/sndsys.h"
#include "audio/engine/sndvoice.h"
#include "sdk/ai/ai.h"
#include "sdk/ax/ax.h"
#include "sdk/mem/mem.h"
#include "tests/sdk/host_input/input_test_support.h"

namespace {

using namespace Snd;

TEST(RmtSpeaker, FloatsSaturateAndRoundToNearest) {
  float in[4] = {40000.0f, -40000.0f, 1.4f, -1.6f};
  int16_t out[4];
  floattoshort(in, out, 4);
  EXPECT_EQ(out[0], 32767);
  EXPECT_EQ(out[1], -32768);
  EXPECT_EQ(out[2], 1);
  EXPECT_EQ(out[3], -2);
}

class ControllerSpeakers : public inputtest::InputTest {
 protected:
  void SetUp() override {
    InputTest::SetUp();
    MEMHostInitBanks();
    Script("0 0 dev=core\n");
    WPADInit();
    for (int i = 0; i < 3; ++i) Frame();
    SndPlatformSettings settings;
    settings.startThread = false;  // the test runs the audio thread's passes
    ASSERT_EQ(SNDSYSI_init(heap.data(), int(heap.size()), settings), 0);
    ASSERT_EQ(FxPresetWiiRmtSpeaker::CreateInstance(&rmt), 0);
    ASSERT_EQ(rmt->SpeakerOn(0), 0);
    for (int i = 0; i < 3; ++i) Frame();
    ASSERT_TRUE(rmt->controllers[0].on);
    snddrv().buses[0]->mask = sWiiRmtChannel[0];
    fx.bus = 0;
    fx.kind = 0;
    ASSERT_EQ(Hal::SetPresetFxEx(&fx, nullptr), 0);
    ASSERT_EQ(sndmix().busStates[0], 2);
    for (int i = 0; i < 3; ++i) Frame();  // whatever the audio output took meanwhile
    AIReset();                           // from now on only the test reads the speaker
  }
  void TearDown() override {
    Hal::Reset(&fx);
    rmt->Release();
    SNDSYS_restore();
    InputTest::TearDown();
  }
  void Frame() {
    NextRetrace();
    WPADProbe(0, nullptr);
  }
  void Tone() {
    data.assign(128, 0);
    for (int i = 0; i < 64; ++i) data[size_t(2 * i)] = uint8_t(i % 2 ? 0x20 : 0xE0);  // +-8192
    MIX_playinit(0, 7, kSourceOneShot, data.data(), nullptr, nullptr, 0, 1, 64, 0, 63, 0, 0);
    MIX_setpitch(0, 0x10000);
    SNDMIX_setwetgain(0, 0, 0.5f);
    MIX_play(0);
  }
  // Two passes of the audio thread (6 ms): whether a packet reached the speaker.
  bool Packet() {
    SNDDRV_threadpass();
    SNDDRV_threadpass();
    int16_t heard[64];
    const int32_t n = WPADHostReadSpeaker(0, heard, 64);
    EXPECT_TRUE(n == 0 || n == 36) << n;
    return n == 36;
  }
  bool BlockSilent() const {
    return std::all_of(rmt->blocks[0], rmt->blocks[0] + 36, [](int16_t v) { return v == 0; });
  }
  std::vector<uint8_t> heap = std::vector<uint8_t>(0x2d000);
  std::vector<uint8_t> data;
  FxPresetWiiRmtSpeaker* rmt = nullptr;
  GlobalFxProcessor fx;
};

TEST_F(ControllerSpeakers, OnePacketEverySixMillisecondsUntilTenSilentBlocks) {
  Tone();
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(Packet()) << i;
  EXPECT_FALSE(BlockSilent());
  MIX_stop(0);
  int silentRun = 0;
  for (int i = 0; i < 40; ++i) {
    const bool sent = Packet();
    silentRun = BlockSilent() ? silentRun + 1 : 0;
    ASSERT_EQ(sent, silentRun < 10) << i << " after " << silentRun << " silent blocks";
  }
  EXPECT_GE(silentRun, 10);
  Tone();
  bool again = false;
  for (int i = 0; i < 3 && !again; ++i) again = Packet();
  EXPECT_TRUE(again) << "sound after the silence is sent again";
}

TEST_F(ControllerSpeakers, PausedSpeakersTakeNoCommandsAndRestartTheirStream) {
  rmt->SpeakerPause();
  EXPECT_EQ(rmt->SpeakerOn(1), -6);
  EXPECT_EQ(snddrv().remoteFlags & 0x3, 0x2);
  rmt->controllers[0].first = 0;
  rmt->SpeakerUnPause();
  for (int i = 0; i < 3; ++i) Frame();
  EXPECT_EQ(rmt->controllers[0].first, 1);  // the next packet starts a new stream
  EXPECT_EQ(snddrv().remoteFlags & 0x3, 0x1);
}

TEST_F(ControllerSpeakers, ABusRoutedToTwoControllersFeedsBothAndOnlyThem) {
  snddrv().buses[1]->mask = sWiiRmtChannel[0] | sWiiRmtChannel[2];
  GlobalFxProcessor both;
  both.bus = 1;
  ASSERT_EQ(Hal::SetPresetFxEx(&both, nullptr), 0);
  Tone();
  SNDMIX_setwetgain(0, 0, 0.0f);
  SNDMIX_setwetgain(0, 1, 0.5f);
  MIX_play(0);
  int32_t l[96], r[96];
  int32_t* outs[2] = {l, r};
  MIX_audioslice(outs, 96);
  const float* zero = MIX_rmtspeakerbuffer(0);
  const float* two = MIX_rmtspeakerbuffer(2);
  ASSERT_NE(zero, nullptr);
  ASSERT_NE(two, nullptr);
  EXPECT_EQ(MIX_rmtspeakerbuffer(1), nullptr);
  EXPECT_EQ(MIX_rmtspeakerbuffer(3), nullptr);
  int nonzero = 0;
  for (int i = 0; i < kSpeakerFrame; ++i) {
    EXPECT_EQ(zero[i], two[i]) << i;
    nonzero += two[i] != 0.0f;
  }
  EXPECT_GT(nonzero, 9);  // 18 samples of the tone came out of the 96
  ASSERT_EQ(Hal::Reset(&both), 0);
  EXPECT_EQ(sndmix().busStates[1], 0);
  EXPECT_EQ(MIX_rmtspeakerbuffer(2), nullptr);  // no other bus feeds controller 2
  EXPECT_NE(MIX_rmtspeakerbuffer(0), nullptr);  // bus 0 still feeds controller 0
}

// The processor object the game uses: routing through SetFxBusMapping, the
// preset bound once, a reset only once until the next preset, and the record
// given back to the engine heap.
TEST_F(ControllerSpeakers, AProcessorFromTheHeapBindsRoutesAndResetsOnce) {
  EXPECT_EQ(GlobalFxProcessor::SetMaxBuses(4), -6) << "only before start-up";
  EXPECT_EQ(GlobalFxProcessor::SetFxBusMapping(2, sWiiRmtChannel[0] | sWiiRmtChannel[3]), 0);
  EXPECT_EQ(snddrv().buses[2]->mask, 9u);
  EXPECT_EQ(GlobalFxProcessor::SetFxBusMapping(kMaxFxBuses, 1), -8);
  GlobalFxProcessor* p = nullptr;
  EXPECT_EQ(GlobalFxProcessor::CreateInstance(0, -1, &p), -8);
  EXPECT_EQ(p, nullptr);
  ASSERT_EQ(GlobalFxProcessor::CreateInstance(0, 2, &p), 0);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->magic, 0x46584253u);  // "FXBS"
  EXPECT_EQ(p->reset, 1);
  ASSERT_EQ(p->SetPreset(rmt), 0);
  EXPECT_EQ(p->magic, 0x43534253u);  // "CSBS"
  EXPECT_EQ(p->presets[5], rmt);
  EXPECT_EQ(sndmix().busStates[2], 2);
  ASSERT_EQ(p->SetPreset(rmt), 0) << "a second preset resets the first, then binds again";
  EXPECT_EQ(sndmix().busStates[2], 2);
  EXPECT_EQ(p->Reset(), 0);
  EXPECT_EQ(sndmix().busStates[2], 0);
  EXPECT_EQ(p->magic, 0x46584253u);
  EXPECT_EQ(p->Reset(), 0) << "nothing left to unbind";
  EXPECT_EQ(p->Release(), 0);
}

TEST_F(ControllerSpeakers, AFifthHardwareChannelBusFindsNoChannel) {
  GlobalFxProcessor channels[5];
  for (int b = 0; b < 5; ++b) {
    channels[b].bus = b + 1;
    channels[b].kind = 2;
    EXPECT_EQ(Hal::SetPresetFxEx(&channels[b], nullptr), b < 4 ? 0 : -1) << b;
  }
  for (GlobalFxProcessor& p : channels) Hal::Reset(&p);
  EXPECT_EQ(snddrv().remoteFlags & 0x4, 0);
}

// A bus on a platform controller channel hears the hardware voices that send to
// that channel: a constant 4000 reaches the controller's block unchanged.
TEST_F(ControllerSpeakers, AHardwareChannelBusCarriesTheHardwareVoices) {
  snddrv().buses[1]->mask = sWiiRmtChannel[0];
  GlobalFxProcessor channel;
  channel.bus = 1;
  channel.kind = 2;
  ASSERT_EQ(Hal::SetPresetFxEx(&channel, nullptr), 0);
  ASSERT_EQ(snddrv().buses[1]->remoteChannel, 0);
  uint8_t* at = MEMHostBank2() + 0x300000;
  for (int i = 0; i < 2000; ++i) {  // longer than the frames below
    at[2 * i] = 4000 >> 8;
    at[2 * i + 1] = 4000 & 0xff;
  }
  AXVPB* v = AXAcquireVoice(30, nullptr, 0);
  ASSERT_NE(v, nullptr);
  const uint32_t start = uint32_t(reinterpret_cast<uintptr_t>(at)) / 2;
  AXPBADDR a{};
  a.format = AX_PB_FORMAT_PCM16;
  a.currentAddress = start;
  a.endAddress = start + 1999;
  AXSetVoiceAddr(v, &a);
  AXSetVoiceSrcType(v, AX_SRC_TYPE_LINEAR);
  AXSetVoiceSrcRatio(v, 1.0f);
  const AXPBVE ve{0x8000, 0};
  AXSetVoiceVe(v, &ve);
  AXSetVoiceRmtOn(v, 1);
  AXPBRMTMIX rm{};
  rm.ch[0].vMain = 0x8000;
  AXSetVoiceRmtMix(v, &rm);
  AXSetVoiceState(v, AX_PB_STATE_RUN);
  // Whatever the taps held before the voice started (at most 4 frames) goes first.
  int16_t out[96 * 2];
  for (int i = 0; i < 8; ++i) {
    AXHostMixBlock(out);
    SNDDRV_threadpass();
  }
  for (int i : {2, 20, 35}) EXPECT_EQ(rmt->blocks[0][i], 4000) << i;
  AXFreeVoice(v);
  ASSERT_EQ(Hal::Reset(&channel), 0);
}

}  // namespace
