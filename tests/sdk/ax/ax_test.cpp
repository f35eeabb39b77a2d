#include <gtest/gtest.h>

#include <vector>

#include "ax_test_support.h"
#include "sdk/ax/voice_render.h"

namespace {

using axtest::AxTest;

void PutBE16(uint8_t* p, int16_t v) {
  p[0] = uint8_t(uint16_t(v) >> 8);
  p[1] = uint8_t(v);
}

std::vector<int16_t> Left(const int16_t* stereo) {
  std::vector<int16_t> out;
  for (uint32_t i = 0; i < kAIHostBlockFrames; ++i) out.push_back(stereo[2 * i]);
  return out;
}

// Worked by hand from the decoder's definition:
// ((nibble << scale) << 11) + 1024 + c1 yn1 + c2 yn2, shifted right by 11.
TEST(AdpcmDecode, StepsWorkedOutByHand) {
  uint16_t coefs[8][2] = {};
  coefs[1][0] = 0x0800;  // 1.0
  coefs[1][1] = 0xFC00;  // -0.5
  struct Case {
    int nibble;
    uint8_t predScale;
    int16_t yn1, yn2, want;
  };
  const Case cases[] = {
      {3, 0x12, 100, 40, 92},      // (24576 + 1024 + 204800 - 40960) >> 11 = 92.5, down
      {-8, 0x00, 0, 0, -8},        // (-16384 + 1024) >> 11 = -7.5, down
      {5, 0x04, 0, 0, 80},         // 5 << 4, predictor 0 has no history
      {7, 0x1C, 32000, 0, 32767},  // 28672 + 32000: clamped
      {-8, 0x1C, -32000, 0, -32768},
      {0, 0x10, 1000, 1000, 500},  // 1000 - 500, with the rounding 1024 >> 11 = 0
  };
  for (const Case& c : cases) {
    EXPECT_EQ(axi::DecodeAdpcm(c.nibble, c.predScale, coefs, c.yn1, c.yn2), c.want)
        << "nibble " << c.nibble << " ps " << int(c.predScale);
  }
}

TEST_F(AxTest, Pcm16PlaysAtUnitRatioOneSampleLateThenStops) {
  for (int i = 0; i < 10; ++i) PutBE16(Data() + 2 * i, int16_t(1000 * (i + 1)));
  const uint32_t start = DataAddress() / 2;
  AXVPB* v = Voice(AX_PB_FORMAT_PCM16, start, start + 9);
  int16_t out[kAIHostBlockFrames * 2];
  AXHostMixBlock(out);
  // The interpolator shows sample n at output n + 1.
  EXPECT_EQ(out[0], 0);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(out[2 * (i + 1)], 1000 * (i + 1)) << i;
    EXPECT_EQ(out[2 * (i + 1) + 1], 1000 * (i + 1)) << i;
  }
  EXPECT_EQ(out[2 * 11], 0);
  EXPECT_EQ(v->pb.state, AX_PB_STATE_STOP);
}

TEST_F(AxTest, HalfRatioInterpolatesBetweenSamples) {
  PutBE16(Data(), 1000);
  PutBE16(Data() + 2, 3000);
  PutBE16(Data() + 4, 3000);
  const uint32_t start = DataAddress() / 2;
  AXVPB* v = Voice(AX_PB_FORMAT_PCM16, start, start + 2);
  AXSetVoiceSrcRatio(v, 0.5f);
  int16_t out[kAIHostBlockFrames * 2];
  AXHostMixBlock(out);
  // Output n lies at input position (n + 1) x 0.5 - 2 (the converter's latency of
  // one input sample, with silence before the sample): -1.5, -1, -0.5 (half way
  // from silence to 1000), 0, 0.5 (half way from 1000 to 3000), 1.
  const int16_t want[] = {0, 0, 500, 1000, 2000, 3000, 3000};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(Left(out)[i], want[i]) << i;
}

TEST_F(AxTest, AdpcmFramesDecodeTheirNibblesAndLoop) {
  // One frame: header scale 4, predictor 0, then nibbles 1, -1, 7, 0, ...
  uint8_t* d = Data();
  std::memset(d, 0, 8);
  d[0] = 0x04;
  d[1] = 0x1F;  // 1, -1
  d[2] = 0x70;  // 7, 0
  const uint32_t start = DataAddress() * 2;  // nibbles
  // Play nibbles 2..5 (four samples), looping back to nibble 2.
  AXVPB* v = Voice(AX_PB_FORMAT_ADPCM, start, start + 5, true, start + 2);
  AXPBADPCMLOOP loop{0x04, 0, 0};
  AXSetVoiceAdpcmLoop(v, &loop);
  int16_t out[kAIHostBlockFrames * 2];
  AXHostMixBlock(out);
  const std::vector<int16_t> l = Left(out);
  const int16_t want[] = {0, 16, -16, 112, 0, 16, -16, 112, 0};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(l[i], want[i]) << i;
  EXPECT_EQ(v->pb.state, AX_PB_STATE_RUN);
}

TEST_F(AxTest, AnAddressOutsideTheBanksStopsTheVoice) {
  AXVPB* v = Voice(AX_PB_FORMAT_PCM16, 0x10, 0x1000);
  int16_t out[kAIHostBlockFrames * 2];
  AXHostMixBlock(out);
  EXPECT_EQ(v->pb.state, AX_PB_STATE_STOP);
  for (int16_t s : out) EXPECT_EQ(s, 0);
}

TEST_F(AxTest, GainsAndTheirDeltasRampPerSample) {
  for (int i = 0; i < 100; ++i) PutBE16(Data() + 2 * i, 16384);
  const uint32_t start = DataAddress() / 2;
  AXVPB* v = Voice(AX_PB_FORMAT_PCM16, start, start + 99);
  AXPBMIX m{};
  m.vL = 0x4000;  // 0.5
  m.vR = 0;
  m.vDeltaR = 0x0100;  // up by 1/128 a sample
  AXSetVoiceMix(v, &m);
  int16_t out[kAIHostBlockFrames * 2];
  AXHostMixBlock(out);
  EXPECT_EQ(out[2 * 1], 8192);
  EXPECT_EQ(out[2 * 1 + 1], (16384 * 0x0100) >> 15);      // the gain after one step
  EXPECT_EQ(out[2 * 5 + 1], (16384 * 0x0500) >> 15);
}

TEST_F(AxTest, AuxAComesBackAtItsReturnVolume) {
  AXRegisterAuxACallback(
      [](void* buffers, void*) {
        int32_t** b = static_cast<int32_t**>(buffers);
        for (uint32_t i = 0; i < kAIHostBlockFrames; ++i) {
          b[0][i] = 1000;
          b[1][i] = -2000;
        }
      },
      nullptr);
  int16_t out[kAIHostBlockFrames * 2];
  AXHostMixBlock(out);
  EXPECT_EQ(out[0], 0) << "no return volume, nothing comes back";
  AXSetAuxAReturnVolume(0xFFFF);
  AXHostMixBlock(out);
  EXPECT_EQ(out[0], 1000);
  EXPECT_EQ(out[1], -2000);
}

int gDrops = 0;
void CountDrop(void*) { ++gDrops; }

TEST_F(AxTest, AFullMixerDropsTheLowestPriorityOldestFirst) {
  gDrops = 0;
  std::vector<AXVPB*> voices;
  for (int i = 0; i < AX_MAX_VOICES; ++i) {
    const uint32_t priority = i == 0 ? AX_PRIORITY_NODROP : (i < 3 ? 2 : 5);
    AXVPB* v = AXAcquireVoice(priority, &CountDrop, uint32_t(i));
    ASSERT_NE(v, nullptr) << i;
    held_[v->index] = v;
    voices.push_back(v);
  }
  AXVPB* a = AXAcquireVoice(4, nullptr, 100);
  ASSERT_EQ(a, voices[1]) << "the oldest of priority 2";
  EXPECT_EQ(gDrops, 1);
  AXVPB* b = AXAcquireVoice(4, nullptr, 101);
  EXPECT_EQ(b, voices[2]);
  EXPECT_EQ(AXAcquireVoice(2, nullptr, 102), nullptr) << "nothing lower than 2 is left";
  EXPECT_EQ(AXAcquireVoice(AX_PRIORITY_FREE, nullptr, 0), nullptr);
  EXPECT_EQ(gDrops, 2);
  EXPECT_EQ(voices[0]->priority, AX_PRIORITY_NODROP);
  AXFreeVoice(voices[40]);
  held_[40] = nullptr;
  EXPECT_EQ(AXAcquireVoice(1, nullptr, 103), voices[40]) << "a free voice is taken first";
  held_[40] = voices[40];
}

TEST_F(AxTest, SurroundFoldsIntoBothChannelsAtHalfGain) {
  for (int i = 0; i < 4; ++i) PutBE16(Data() + 2 * i, 4000);
  const uint32_t start = DataAddress() / 2;
  AXVPB* v = Voice(AX_PB_FORMAT_PCM16, start, start + 3);
  AXPBMIX m{};
  m.vS = 0x8000;
  AXSetVoiceMix(v, &m);
  AXSetMode(AX_MODE_DPL2);
  int16_t out[kAIHostBlockFrames * 2];
  AXHostMixBlock(out);
  EXPECT_EQ(out[2], 2000);
  EXPECT_EQ(out[3], 2000);
}

// Output 0 is the interpolator's delay; the taps pick samples 0, 5, 10, 16, ...
// (16 j / 3) of each block.
TEST_F(AxTest, ControllerTapsTakeEveryRemoteVoiceAt6000Hz) {
  for (int i = 0; i < 400; ++i) PutBE16(Data() + 2 * i, 1000);
  const uint32_t start = DataAddress() / 2;
  AXVPB* v = Voice(AX_PB_FORMAT_PCM16, start, start + 399);
  AXSetVoiceRmtOn(v, 1);
  AXPBRMTMIX rm{};
  rm.ch[1] = {0x8000, 0, 0, 0};     // unit gain
  rm.ch[3] = {0, 0x100, 0, 0};      // ramping from 0 by 1/128 a sample
  AXSetVoiceRmtMix(v, &rm);
  int16_t out[kAIHostBlockFrames * 2];
  AXHostMixBlock(out);
  int16_t got[4][40];
  EXPECT_EQ(AXRmtGetSamples(0, got[0], 40), 18);  // one block so far
  EXPECT_EQ(AXRmtGetSamples(1, got[1], 18), 18);
  EXPECT_EQ(AXRmtGetSamples(3, got[3], 18), 18);
  for (int j = 0; j < 18; ++j) {
    EXPECT_EQ(got[0][j], 0) << j;
    EXPECT_EQ(got[1][j], j == 0 ? 0 : 1000) << j;
    EXPECT_EQ(got[3][j], j == 0 ? 0 : 1000 * j / 128) << j;  // 17: 132.8 -> 132
  }
  EXPECT_EQ(v->pb.rmtMix.ch[3].vMain, 18 * 0x100);
  // Reading does not consume; advancing does, for every channel.
  EXPECT_EQ(AXRmtGetSamples(1, got[1], 18), 18);
  AXRmtAdvancePtr(18);
  EXPECT_EQ(AXRmtGetSamples(1, got[1], 18), 0);
  EXPECT_EQ(AXRmtGetSamples(4, got[1], 18), 0);
  // Unread, the ring keeps its last 4 blocks.
  for (int b = 0; b < 10; ++b) AXHostMixBlock(out);
  int16_t many[10 * 18];
  EXPECT_EQ(AXRmtGetSamples(1, many, 10 * 18), 4 * 18);
}

TEST_F(AxTest, ControllerTapLowPassRunsOverEverySample) {
  for (int i = 0; i < 200; ++i) PutBE16(Data() + 2 * i, 1000);
  const uint32_t start = DataAddress() / 2;
  AXVPB* v = Voice(AX_PB_FORMAT_PCM16, start, start + 199);
  AXSetVoiceRmtOn(v, 1);
  AXSetVoiceRmtIIR(v, 1, 16384, 16384);  // y = (x + y') / 2
  AXPBRMTMIX rm{};
  rm.ch[0] = {0x8000, 0, 0, 0};
  AXSetVoiceRmtMix(v, &rm);
  int16_t out[kAIHostBlockFrames * 2];
  AXHostMixBlock(out);
  int16_t got[18];
  ASSERT_EQ(AXRmtGetSamples(0, got, 18), 18);
  // Samples 0..5 after the filter: 0, 500, 750, 875, 937, 968.
  EXPECT_EQ(got[0], 0);
  EXPECT_EQ(got[1], 968);
  EXPECT_EQ(got[17], 999);  // (1000 + 999) / 2 rounds down for ever
}

// A loop whose only nibbles are a frame header gives no samples: the voice stops
// instead of spinning.
TEST_F(AxTest, AdpcmLoopWithoutSamplesStops) {
  uint8_t* d = Data();
  std::memset(d, 0, 16);
  const uint32_t start = DataAddress() * 2;
  AXVPB* v = Voice(AX_PB_FORMAT_ADPCM, start, start + 1, true, start);
  int16_t out[kAIHostBlockFrames * 2];
  AXHostMixBlock(out);
  EXPECT_EQ(v->pb.state, AX_PB_STATE_STOP);
}

}  // namespace
