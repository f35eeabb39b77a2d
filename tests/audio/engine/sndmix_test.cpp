/*
 * Runs the software mixer one 96-sample slice at a time and compares its integer output with
 * values computed here. A voice is set up with MIX_playinit, given pitch and gain, then started;
 * each slice pulls its samples through a chain of source, resampler and optional filters. The heap
 * must exist before the mixer is created and outlive it. Gain changes and stops are spread over 16
 * samples, and a voice that runs out reports itself through a callback.
 */
#include "audio/engine/sndmix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "audio/engine/sndmem.h"
#include "audio/engine/timestretch.h"

namespace {

using namespace Snd;

// Stores each sample high byte first, whatever the host's byte order: 1000 becomes 0x03 0xE8.
std::vector<uint8_t> Pcm(const std::vector<int>& samples) {
  std::vector<uint8_t> b;
  for (const int s : samples) {
    b.push_back(uint8_t(uint16_t(s) >> 8));
    b.push_back(uint8_t(s));
  }
  return b;
}

// Voices the mixer reported as ended by themselves, in order; SetUp clears the list.
std::vector<int> freed;
void OnFree(int voice) { freed.push_back(voice); }

class Mixer : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SNDMEMI_init(heap.data(), int(heap.size())));
    MIXCREATEPARAMS p;
    p.voiceFree = OnFree;
    p.voices = 4;
    p.channels = 1;  // mono still mixes two channels
    ASSERT_EQ(MIX_create(&p), 0);
    freed.clear();
  }
  void TearDown() override {
    MIX_destroy();
    SNDMEMI_restore();
  }
  void Slice() { MIX_audioslice(outs, 96); }
  // A voice looping one value, at gain 1 on channel 0.
  void Constant(int voice, int value) {
    // Kept in a member so that the bytes outlive this call. The loop runs over samples 0 to 63,
    // the whole buffer.
    data = Pcm(std::vector<int>(64, value));
    MIX_playinit(voice, 7, kSourceOneShot, data.data(), nullptr, nullptr, 0, 1, 64, 0, 63, 0, 0);
    // Pitch is 16.16 fixed point: 0x10000 plays one source sample per output sample, 0x8000 one
    // for every two.
    MIX_setpitch(voice, 0x10000);
    SNDMIX_setdrygain(voice, 0, 1.0f);
    MIX_play(voice);
  }
  std::vector<uint8_t> heap = std::vector<uint8_t>(1 << 18);
  std::vector<uint8_t> data;
  int32_t out0[96] = {}, out1[96] = {};
  int32_t* outs[2] = {out0, out1};
};

TEST_F(Mixer, SineAtHalfPitchMatchesALinearInterpolationReference) {
  EXPECT_EQ(sndmix().params.channels, 2);
  std::vector<int> sine;
  for (int i = 0; i < 200; ++i) sine.push_back(int(std::lround(20000.0 * std::sin(i * 0.3))));
  data = Pcm(sine);
  MIX_playinit(0, 7, kSourceOneShot, data.data(), nullptr, nullptr, 0, 1, 200, 0, 0, 0, 0);
  MIX_setpitch(0, 0x8000);
  SNDMIX_setdrygain(0, 1, 1.0f);
  MIX_play(0);
  for (int slice = 0; slice < 3; ++slice) {
    Slice();
    for (int i = 0; i < 96; ++i) {
      const int j = slice * 96 + i;
      // At half pitch, even outputs are source samples and odd ones midpoints: output 3 lies
      // between sine[1] and sine[2]. Counting j across slices also checks that the position
      // carries over; the last, 287, needs sine[144], well inside the 200.
      const double want = j % 2 ? (sine[size_t(j / 2)] + sine[size_t(j / 2 + 1)]) / 2.0 : sine[size_t(j / 2)];
      ASSERT_NEAR(out1[i], std::trunc(want), 1.0) << j;
      ASSERT_EQ(out0[i], 0) << j;  // no gain on the other channel
    }
  }
}

TEST_F(Mixer, GainChangesRampOverSixteenSamplesAndStopsFadeOut) {
  Constant(0, 1000);
  Slice();
  for (int i = 0; i < 96; ++i) ASSERT_EQ(out0[i], 1000) << i;  // started at its gain at once
  SNDMIX_setdrygain(0, 0, 0.5f);
  Slice();
  // The ramp divides by 17, so its last step stops just short of the target: sample 0 is 970,
  // sample 15 is 529, and 500 itself starts at sample 16.
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(out0[i], std::trunc(1000.0 * (1.0 - 0.5 * (i + 1) / 17.0)), 1.0) << i;
  for (int i = 16; i < 96; ++i) ASSERT_EQ(out0[i], 500) << i;
  MIX_stop(0);
  Slice();
  // The fade after a stop uses the same 17 steps, from 470 at sample 0 to 29 at sample 15.
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(out0[i], std::trunc(500.0 * (16 - i) / 17.0), 1.0) << i;
  for (int i = 16; i < 96; ++i) ASSERT_EQ(out0[i], 0) << i;
  EXPECT_TRUE(freed.empty());  // stopped by the caller: no callback
}

TEST_F(Mixer, AVoiceThatEndsIsStoppedAndReported) {
  data = Pcm(std::vector<int>(100, 300));
  MIX_playinit(2, 7, kSourceOneShot, data.data(), nullptr, nullptr, 0, 1, 100, 0, 0, 0, 0);
  MIX_setpitch(2, 0x10000);
  SNDMIX_setdrygain(2, 0, 1.0f);
  MIX_play(2);
  Slice();  // the resampler took all 100 at once: 96 and its look-ahead
  EXPECT_EQ(out0[95], 300);
  EXPECT_TRUE(freed.empty());
  Slice();  // the source has ended: the voice stops
  ASSERT_EQ(freed, std::vector<int>{2});
  Slice();  // and fades out from its last sample
  // The fade starts from the last value heard, 300, so the first sample is 300 * 16 / 17 = 282.
  EXPECT_NEAR(out0[0], std::trunc(300.0 * 16 / 17), 1.0);
  EXPECT_EQ(out0[16], 0);
  EXPECT_EQ(sndmix().voices[2].state, 0);
}

// A packet source without data is waiting, not finished: the voice must stay in state 2 and not be
// reported, unlike the one-shot above.
TEST_F(Mixer, AVoiceWithNothingToPlayStaysSilentAndPlaying) {
  MIX_playinit(1, 7, kSourcePacket, nullptr, nullptr, nullptr, 0, 1, 0, -1, -1, 0, 0);
  MIX_setpitch(1, 0x10000);
  SNDMIX_setdrygain(1, 0, 1.0f);
  MIX_play(1);
  Slice();
  Slice();
  EXPECT_EQ(sndmix().voices[1].state, 2);
  EXPECT_TRUE(freed.empty());
  for (int i = 0; i < 96; ++i) ASSERT_EQ(out0[i], 0);
}

TEST_F(Mixer, FilterAndPitchSettingsMakeTheirStages) {
  Constant(0, 1000);
  MIX_setlowpass(0, 1.0f);  // open, no stage
  EXPECT_EQ(sndmix().voices[0].lowpass, nullptr);
  MIX_setlowpass(0, 0.5f);  // 16000 Hz at 32000
  ASSERT_NE(sndmix().voices[0].lowpass, nullptr);
  // The coefficient is the cut-off over the sample rate, 16000 / 32000 = 0.5.
  EXPECT_FLOAT_EQ(sndmix().voices[0].lowpass->a, 0.5f);
  MIX_setlowpass(0, 1.0f);
  EXPECT_EQ(sndmix().voices[0].lowpass, nullptr);
  // Pitch is capped at four times: a request for 5.0 leaves the resampler at 0x40000.
  MIX_setpitch(0, 0x50000);
  EXPECT_EQ(sndmix().voices[0].resampler->step, 0x40000u);
  MIX_sethighpass(0, 200);
  ASSERT_NE(sndmix().voices[0].highpass, nullptr);
  // Source, pitch, high-pass from the source up: the head is the high-pass.
  EXPECT_EQ(sndmix().voices[0].chain, &sndmix().voices[0].highpass->node);
  // A frequency of 0 removes the stage, and the chain's head must move back to the resampler.
  MIX_sethighpass(0, 0);
  EXPECT_EQ(sndmix().voices[0].chain, &sndmix().voices[0].resampler->node);
}

}  // namespace
