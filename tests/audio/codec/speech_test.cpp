// The speech-codec decoder on streams written field by field: expected samples
// are worked from the codec's definition (with every reflection coefficient 0
// the synthesis passes the excitation through; with only k1 it is one pole).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "audio/engine/codec/mtdec.h"
#include "tools/speech/mtwriter.h"

namespace {

using Snd::CMTBLKDecf;
using Tools::Speech::MtWriter;

constexpr int kFlat[12] = {32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32};  // every k = 0.0

std::vector<float> DecodeFrames(const std::vector<uint8_t>& data, int frames, int version) {
  CMTBLKDecf dec;
  dec.SetCodecVersion(version);
  dec.SetState({0, 0, 1});  // read the stream header
  EXPECT_EQ(dec.Feed(data.data(), data.size(), 432 * frames), 0);
  std::vector<float> out(size_t(432 * frames));
  EXPECT_EQ(dec.Decode(out.data(), 432 * frames), 432 * frames);
  return out;
}

// One frame of ternary excitation +2, -2, 0 repeating at gain 8 (header b = 0).
MtWriter TernaryFrame(int firstLag = 0) {
  MtWriter w;
  w.Header(0, 15, 0, 0);  // threshold 17
  w.Coefficients(kFlat);  // k1 index 32 is not below 17: ternary
  for (int s = 0; s < 4; ++s) {
    w.Subframe(s == 0 ? firstLag : 0, 0, 0);
    for (int i = 0; i < 108; ++i) w.Ternary(i % 3 == 0 ? 2 : i % 3 == 1 ? -2 : 0);
  }
  return w;
}

TEST(SpeechBits, LeastSignificantFirstWithARefillBelowEight) {
  const uint8_t bytes[] = {0xB4, 0x01, 0xFF};
  Snd::QuorlSTATE_PLIM s;
  Snd::initmut(&s, bytes, bytes + 3);
  EXPECT_EQ(Snd::getbits(&s, 3), 4u);   // 0xB4 & 7
  EXPECT_EQ(Snd::getbits(&s, 5), 22u);  // 0xB4 >> 3
  EXPECT_EQ(s.count, 8);
  EXPECT_EQ(Snd::getbits(&s, 1), 1u);  // bit 0 of 0x01
}

TEST(SpeechDecoder, TernaryExcitationThroughAFlatFilter) {
  const auto out = DecodeFrames(TernaryFrame().Bytes(), 1, 0);
  for (int i = 0; i < 432; ++i) {
    const int phase = (i % 108) % 3;
    ASSERT_EQ(out[size_t(i)], phase == 0 ? 16.0f : phase == 1 ? -16.0f : 0.0f) << i;
  }
}

TEST(SpeechDecoder, VariableLengthCodeThroughOnePole) {
  MtWriter w;
  w.Header(0, 4, 0, 0);  // threshold 28
  int index[12] = {5, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32};  // 5 < 28: variable-length code
  w.Coefficients(index);
  w.Subframe(0, 0, 0);
  const int values[] = {0, 1, -1, 2, 1, 9, -7};  // 2 moves to context 1; 9 and -7 are escapes
  for (int v : values) w.Vlc(v);
  w.ZeroRun(3);  // 10 zeros, from context 1
  for (int i = 17; i < 108; ++i) w.Vlc(0);
  for (int s = 1; s < 4; ++s) {
    w.Subframe(0, 0, 0);
    w.ZeroRun(63);  // 70 zeros
    w.ZeroRun(31);  // 38 zeros
  }
  const auto out = DecodeFrames(w.Bytes(), 1, 0);
  // y[n] = 8 e[n] - k1(n) y[n-1], k1 stepping a quarter of the way to its table
  // value at samples 0, 12 and 24 and reaching it at 36.
  const double t = -0.970982;
  double y = 0.0;
  for (int n = 0; n < 432; ++n) {
    const double e = n < 7 ? values[n] : 0.0;
    const double k = t * std::min(4, n / 12 + 1) / 4.0;
    y = 8.0 * e - k * y;
    ASSERT_NEAR(out[size_t(n)], y, 1e-3 * std::max(1.0, std::fabs(y))) << n;
  }
}

TEST(SpeechDecoder, HalfRateZeroFillLeavesTheOtherPhaseAtZero) {
  for (int phase : {0, 1}) {
    MtWriter w;
    w.Header(1, 15, 0, 0);
    w.Coefficients(kFlat);
    for (int s = 0; s < 4; ++s) {
      w.Subframe(0, 0, 0);
      w.HalfRate(phase, 1);
      for (int i = 0; i < 54; ++i) w.Ternary(2);
    }
    const auto out = DecodeFrames(w.Bytes(), 1, 0);
    for (int i = 0; i < 432; ++i) ASSERT_EQ(out[size_t(i)], (i & 1) == phase ? 16.0f : 0.0f) << phase << " " << i;
  }
}

TEST(SpeechDecoder, ZeroRunStopsAtTheSubframeEnd) {
  MtWriter w;
  w.Header(0, 4, 0, 0);  // gains 8 * 1.04^n
  w.Coefficients({0, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32});  // entry 0 is 0.0 too
  w.Subframe(0, 0, 0);
  for (int i = 0; i < 100; ++i) w.Vlc(1);
  w.ZeroRun(63);  // 70 zeros asked for, 8 written
  for (int s = 1; s < 4; ++s) {
    w.Subframe(0, 0, 1);
    for (int i = 0; i < 108; ++i) w.Vlc(1);
  }
  const auto out = DecodeFrames(w.Bytes(), 1, 0);
  const float g1 = float(8.0 * 1.04);
  for (int i = 0; i < 432; ++i) {
    const float expect = i < 100 ? 8.0f : i < 108 ? 0.0f : g1;
    ASSERT_NEAR(out[size_t(i)], expect, 1e-4) << i;
  }
}

TEST(SpeechDecoder, FramedPatchReplacesSamplesFromItsOffset) {
  const auto frame = TernaryFrame().Bytes();
  const auto data = Tools::Speech::Frame({{frame, true, 10, {100, -200, 300}}, {TernaryFrame().Bytes(), false, 0, {}}});
  CMTBLKDecf dec;
  dec.SetState({0, 0, 1});
  ASSERT_EQ(dec.Feed(data.data(), data.size(), 432), 0);
  std::vector<float> out(432);
  ASSERT_EQ(dec.Decode(out.data(), 432), 432);
  EXPECT_EQ(out[9], 16.0f);  // before the patch: the ternary +2 at gain 8
  EXPECT_EQ(out[10], 100.0f);
  EXPECT_EQ(out[11], -200.0f);
  EXPECT_EQ(out[12], 300.0f);
  EXPECT_EQ(out[13], -16.0f);
}

TEST(SpeechDecoder, LagBeforeTheKeptExcitationGivesASilentFrame) {
  const auto out = DecodeFrames(TernaryFrame(217).Bytes(), 1, 0);  // 108 + 217 > 324
  for (float v : out) ASSERT_EQ(v, 0.0f);
  const auto fine = DecodeFrames(TernaryFrame(216).Bytes(), 1, 0);
  EXPECT_EQ(fine[0], 16.0f);
}

}  // namespace
