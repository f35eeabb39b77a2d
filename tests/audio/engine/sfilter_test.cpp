/*
 * Exercises the filter stages of the audio engine, which are nodes linked into a chain sorted by
 * order and run through each node's process function. Memory sources, a sample converter, a
 * resampler, a high-pass FIR, a one-pole low-pass and an amplifier are set up by their init or
 * create call, given parameters, and then processed on small float buffers. The resampler is
 * tested as the head of a real chain, where it pulls its input from the source behind it. Expected
 * outputs are worked out by hand.
 */
#include "audio/engine/sfilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using namespace Snd;

// Packs each value as 16 bits, high byte first, the layout the unpacking sources read: -2 becomes
// FF FE.
std::vector<uint8_t> Pcm(const std::vector<int>& samples) {
  std::vector<uint8_t> b;
  for (const int s : samples) {
    b.push_back(uint8_t(uint16_t(s) >> 8));
    b.push_back(uint8_t(s));
  }
  return b;
}

TEST(Stages, ChainsAreKeptInOrderWithEqualOrdersInFront) {
  SFILTERNODE a, b, c, d;
  a.order = 160;
  b.order = 40;
  c.order = 240;
  d.order = 160;
  SFILTERNODE* head = nullptr;
  // a and d share order 160. d is added later and lands ahead of a, so the chain runs 40, 160 (d),
  // 160 (a), 240.
  for (SFILTERNODE* n : {&a, &b, &c, &d}) SFILTER_add(&head, n);
  const SFILTERNODE* want[] = {&b, &d, &a, &c};
  const SFILTERNODE* at = head;
  for (const SFILTERNODE* w : want) {
    ASSERT_EQ(at, w);
    at = at->next;
  }
  EXPECT_EQ(a.prev, &d);
  // Removing the first node has to move head on and clear the new head's prev.
  SFILTER_remove(&head, &b);
  EXPECT_EQ(head, &d);
  EXPECT_EQ(d.prev, nullptr);
  SFILTERNODE stranger;
  SFILTER_remove(&head, &stranger);  // not in the chain: nothing changes
  EXPECT_EQ(head, &d);
}

TEST(Stages, ConverterTruncatesAndClampsToPlusMinus32767) {
  FT24_32STATE s;
  SFILTER_ft24_32init(&s);
  float in[4] = {40000.7f, -40000.0f, -1.9f, 12.99f};
  int32_t out[4];
  // The converter writes 32-bit integers through the float output pointer, hence the cast.
  // Clamping is symmetric, so -40000 gives -32767 and not -32768, and -1.9 truncates towards zero
  // to -1.
  ASSERT_EQ(s.node.process(&s.node, 4, in, reinterpret_cast<float*>(out), 0), 4);
  EXPECT_EQ(out[0], 32767);
  EXPECT_EQ(out[1], -32767);
  EXPECT_EQ(out[2], -1);
  EXPECT_EQ(out[3], 12);
}

TEST(Stages, LoopingSourceWrapsFromItsEndToItsStart) {
  std::vector<int> samples;
  for (int i = 0; i < 30; ++i) samples.push_back(i);
  const std::vector<uint8_t> data = Pcm(samples);
  UNPACKLFSTATE s;
  UNPACKINITPARAMS p;
  p.data = data.data();
  p.loopStart = 10;
  // The end is inclusive: 10 to 19 is a loop of ten samples.
  p.loopEnd = 19;
  SFILTER_unpacklfinit(&s, &p);
  s.pos = 15;
  float out[25];
  // This source returns 1 for a filled request, not the sample count. From 15 it plays 5 samples
  // to the loop end and then two full loops of 10, which makes the 25.
  ASSERT_EQ(s.node.process(&s.node, 25, nullptr, out, 0), 1);
  std::vector<int> want = {15, 16, 17, 18, 19};
  for (int r = 0; r < 2; ++r)
    for (int i = 10; i <= 19; ++i) want.push_back(i);
  for (int i = 0; i < 25; ++i) EXPECT_EQ(out[i], float(want[size_t(i)])) << i;
  // The position wraps as soon as sample 19 has been read, so the query never sees 20 here.
  EXPECT_EQ(p.frameQuery(&s.node), 10);  // back at the loop start
}

TEST(Stages, OneShotSourceZeroFillsItsLastRequestThenEnds) {
  std::vector<int> samples;
  for (int i = 0; i < 100; ++i) samples.push_back(i + 1);
  const std::vector<uint8_t> data = Pcm(samples);
  UNPACKFSTATE s;
  UNPACKINITPARAMS p;
  p.data = data.data();
  p.length = 100;
  SFILTER_unpackfinit(&s, &p);
  float out[96];
  ASSERT_EQ(s.node.process(&s.node, 96, nullptr, out, 0), 1);
  EXPECT_EQ(out[95], 96.0f);
  // Four samples are left, followed by 92 zeros. The call still reports 1 so that these last
  // samples get played; the end shows up as -1 on the next request.
  ASSERT_EQ(s.node.process(&s.node, 96, nullptr, out, 0), 1);
  EXPECT_EQ(out[3], 100.0f);
  for (int i = 4; i < 96; ++i) ASSERT_EQ(out[i], 0.0f) << i;
  EXPECT_EQ(s.node.process(&s.node, 96, nullptr, out, 0), -1);
}

// A resampler over a memory source of 0, 10, 20, ...
struct Resampled {
  explicit Resampled(uint32_t step) {
    for (int i = 0; i < 2000; ++i) ramp[size_t(i)] = float(10 * i);
    SFILTER_initSOURCE(&src, ramp.data());
    src.node.order = kOrderSource;
    SFILTER_rsfinit(&rsf, 0);
    rsf.node.order = kOrderPitch;
    SFILTER_rsfsetpitch(&rsf, step);
    SFILTER_add(&head, &src.node);
    SFILTER_add(&head, &rsf.node);
  }
  // Runs the chain from its head and leaves the result in b; count must not exceed the 414 floats
  // of the buffers.
  int Pull(int count) { return head->process(head, count, a, b, 0); }
  int Taken() const { return int(src.read - ramp.data()); }
  std::vector<float> ramp = std::vector<float>(2000);
  SRCSTATE src;
  RSFSTATE rsf;
  SFILTERNODE* head = nullptr;
  float a[414], b[414];
};

TEST(Stages, ResamplerAtHalfStepAsksForHalfAndInterpolatesHalfWay) {
  Resampled r(0x8000);
  ASSERT_EQ(r.Pull(96), 96);
  EXPECT_EQ(r.Taken(), 48 + 4);  // half the count and the look-ahead
  for (int i = 0; i < 96; ++i) EXPECT_NEAR(r.b[i], 5.0f * float(i), 0.01f) << i;
  ASSERT_EQ(r.Pull(96), 96);
  // The second request takes just 48 more, because the four look-ahead samples were kept from the
  // first.
  EXPECT_EQ(r.Taken(), 96 + 4);
  for (int i = 0; i < 96; ++i) EXPECT_NEAR(r.b[i], 5.0f * float(96 + i), 0.02f) << i;
}

TEST(Stages, ResamplerAtUnityAddsNoDelay) {
  Resampled r(0x10000);
  // Two pulls, because a delay or a lost sample would show at the seam: the second must begin with
  // input 96, which is 960.
  ASSERT_EQ(r.Pull(96), 96);
  ASSERT_EQ(r.Pull(96), 96);
  for (int i = 0; i < 96; ++i) ASSERT_EQ(r.b[i], 10.0f * float(96 + i)) << i;
}

// The response of the five taps at a frequency given as a fraction of the rate.
double Response(const SNDFIRSTATE& f, double fraction) {
  double sum = f.h[4];
  for (int k = 1; k <= 4; ++k) sum += 2.0 * f.h[4 - k] * std::cos(2.0 * 3.14159265358979 * fraction * k);
  return sum;
}

TEST(Stages, HighPassFirHasUnityGainAtHalfTheRate) {
  HPFSTATE s;
  SFILTER_createHPFFIR8(&s);
  // Frequencies are passed in 256ths of a hertz. The cut is stored as a fraction of half the rate:
  // 200 / 16000 = 0.0125.
  const int params[2] = {200 * 256, 32000 * 256};
  SFILTER_modifyHPFFIR8(&s, params);
  EXPECT_NEAR(s.fir.highCut, 0.0125f, 1e-6f);
  EXPECT_NEAR(Response(s.fir, 0.5), 1.0, 1e-5);  // 16000 Hz
  EXPECT_NEAR(s.fir.h[4], 1.0f, 0.05f);          // the centre tap
  // An alternating signal comes out unchanged once the history is full.
  float in[32], out[32];
  for (int i = 0; i < 32; ++i) in[i] = i % 2 ? -1000.0f : 1000.0f;
  SNDI_fir8(&s.fir, 32, in, out);
  // An output needs eight earlier inputs, so the first ones still contain the empty history;
  // starting at 12 is past that.
  for (int i = 12; i < 32; ++i) EXPECT_NEAR(out[i], in[i - 4], 0.1f) << i;  // four samples late

  HPFSTATE high, limit;
  SFILTER_createHPFFIR8(&high);
  SFILTER_createHPFFIR8(&limit);
  // As fractions of 16000 Hz these are 0.9375 and exactly 0.8, so clamping the first must give the
  // same taps.
  const int above[2] = {15000 * 256, 32000 * 256}, at[2] = {12800 * 256, 32000 * 256};
  SFILTER_modifyHPFFIR8(&high, above);
  SFILTER_modifyHPFFIR8(&limit, at);
  for (int k = 0; k < 5; ++k) EXPECT_FLOAT_EQ(high.fir.h[k], limit.fir.h[k]);  // above 0.8 is 0.8
}

TEST(Stages, LowPassAndAmplifierFollowTheirParameters) {
  LPFRCSTATE lp;
  SFILTER_createLPFRC(&lp);
  // 8000 * 128 is 4000 Hz in 256ths, a quarter of half the rate, which gives a = 0.25 and b = 1 -
  // a.
  const int params[3] = {8000 * 128, 32000 * 256, 256};
  SFILTER_modifyLPFRC(&lp, params);
  EXPECT_FLOAT_EQ(lp.a, 0.25f);
  EXPECT_FLOAT_EQ(lp.b, 0.75f);
  float in[3] = {100.0f, 100.0f, 0.0f}, out[3];
  ASSERT_EQ(lp.node.process(&lp.node, 3, in, out, 0), 3);
  EXPECT_FLOAT_EQ(out[0], 25.0f);
  // Each output is a times the input plus b times the previous output: 25 + 0.75 * 25 = 43.75,
  // then 0 + 0.75 * 43.75 = 32.8125.
  EXPECT_FLOAT_EQ(out[1], 43.75f);
  EXPECT_FLOAT_EQ(out[2], 32.8125f);

  AMPLFSTATE amp;
  SFILTER_createAMPLF(&amp);
  // 256 is unity gain, so 128 halves the signal.
  const int gain[1] = {128};
  SFILTER_modifyAMPLF(&amp, gain);
  ASSERT_EQ(amp.node.process(&amp.node, 3, in, out, 0), 3);
  EXPECT_FLOAT_EQ(out[1], 50.0f);
}

}  // namespace
