// The codec source stages played through the software mixer at pitch 1 and
// unit gain: every output sample must be the decoder's own output, truncated as
// the output converter truncates.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "audio/engine/codec/mtdec.h"
#include "audio/engine/codec/vornlayer3.h"
#include "audio/engine/codec/xadec.h"
#include "audio/engine/sndmem.h"
#include "audio/engine/sndmix.h"
#include "audio/engine/unpack/unpackvornlayer3.h"
#include "tools/speech/mtwriter.h"
#include "tools/xa/xaenc.h"

namespace {

using namespace Snd;

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int Converted(float v) { return int(std::clamp(std::trunc(v), -32767.0f, 32767.0f)); }

// Both channels of a layer-3 stream decoded by the decoder alone.
std::vector<std::vector<float>> Layer3Reference(const std::vector<uint8_t>& s, int samples) {
  CVornLayer3DecF dec;
  dec.Reset();
  std::vector<std::vector<float>> out(2, std::vector<float>(size_t(samples)));
  float* ptrs[2] = {out[0].data(), out[1].data()};
  EXPECT_EQ(dec.Feed(s.data(), s.size(), samples), 0);
  EXPECT_EQ(dec.Decode(ptrs, samples), samples);
  return out;
}

class Stages : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SNDMEMI_init(heap.data(), int(heap.size())));
    SNDSYS_linkvornlayer3();
    MIXCREATEPARAMS p;
    p.voices = 4;
    p.channels = 2;
    ASSERT_EQ(MIX_create(&p), 0);
  }
  void TearDown() override {
    MIX_destroy();
    SNDMEMI_restore();
  }
  // Voice v plays sample channel c on output channel c.
  void Start(int v, int codec, const void* data, const void* data2, int channels, int length, int loopStart,
             int loopEnd, int version, int c) {
    MIX_playinit(v, codec, kSourceOneShot, data, data2, nullptr, 0, channels, length, loopStart, loopEnd, version,
                 c);
    MIX_setpitch(v, 0x10000);
    SNDMIX_setdrygain(v, c, 1.0f);
    MIX_play(v);
  }
  // Mixes whole frames and checks each channel against its expected floats.
  void Expect(const std::vector<std::vector<float>>& want, int frames) {
    for (int f = 0; f < frames; ++f) {
      MIX_audioslice(outs, 96);
      for (size_t c = 0; c < want.size(); ++c)
        for (int i = 0; i < 96; ++i) {
          const size_t j = size_t(f * 96 + i);
          const float w = j < want[c].size() ? want[c][j] : 0.0f;
          ASSERT_EQ(outs[c][i], Converted(w)) << "channel " << c << " sample " << j;
        }
    }
  }
  std::vector<uint8_t> heap = std::vector<uint8_t>(1 << 20);
  int32_t out0[96] = {}, out1[96] = {};
  int32_t* outs[2] = {out0, out1};
};

TEST_F(Stages, Layer3MonoAndJointStereoPlayAsTheDecoderDecodes) {
  struct Case {
    const char* name;
    int channels;
  } cases[] = {{"mono128", 1}, {"joint128", 2}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const auto stream = ReadFile(std::string(BRISKO_LAYER3_DATA) + "/" + k.name + ".l3");
    if (stream.empty()) GTEST_SKIP() << "no layer-3 test data (lame missing)";
    const int length = 20000;  // ends inside a frame: the rest is silence
    auto want = Layer3Reference(stream, length);
    want.resize(size_t(k.channels));
    // Both voices of a stereo sample get the same stream; channel 0 decodes for both.
    for (int c = 0; c < k.channels; ++c) Start(c, 23, stream.data(), nullptr, k.channels, length, 0, 0, 0, c);
    Expect(want, length / 96 + 3);
    for (int c = 0; c < k.channels; ++c) EXPECT_EQ(sndmix().voices[c].state, 0) << "finished";
  }
}

TEST_F(Stages, Layer3LoopBodyIsASecondStreamDecodedAfresh) {
  const auto stream = ReadFile(std::string(BRISKO_LAYER3_DATA) + "/mono64.l3");
  if (stream.empty()) GTEST_SKIP() << "no layer-3 test data (lame missing)";
  const int loopStart = 1000, loopEnd = 1499;  // a 500-sample body
  const auto ref = Layer3Reference(stream, 1500)[0];
  std::vector<float> want(ref.begin(), ref.begin() + loopStart);
  for (int round = 0; round < 4; ++round) want.insert(want.end(), ref.begin(), ref.begin() + 500);
  Start(0, 23, stream.data(), stream.data(), 1, 0, loopStart, loopEnd, 0, 0);
  Expect({want}, int(want.size()) / 96);
}

std::vector<int16_t> Sine(int n, double step, double level) {
  std::vector<int16_t> pcm;
  for (int i = 0; i < n; ++i) pcm.push_back(int16_t(std::lround(level * std::sin(i * step))));
  return pcm;
}

std::vector<float> XaReference(const std::vector<uint8_t>& data, int samples) {
  CVornXABLKDecf dec;
  std::vector<float> out(static_cast<size_t>(samples), 0.0f);
  EXPECT_EQ(dec.Feed(data.data(), data.size(), samples), 0);
  EXPECT_EQ(dec.Decode(out.data(), samples), samples);
  return out;
}

TEST_F(Stages, XaOneShotAndSingleStreamLoopContinueExactlyAtTheLoopStart) {
  const auto data = Tools::Xa::Encode(Sine(28 * 20, 0.05, 12000.0), 3);  // raw blocks among them
  const auto ref = XaReference(data, 28 * 20);
  Start(0, 10, data.data(), nullptr, 1, 500, 0, 0, 0, 0);
  Expect({std::vector<float>(ref.begin(), ref.begin() + 500)}, 7);
  EXPECT_EQ(sndmix().voices[0].state, 0);

  // Before version 3 the loop restarts at the block holding sample 100 with the
  // filter state it had there, so each round repeats the first pass's samples.
  const int loopStart = 100, loopEnd = 399;
  std::vector<float> want(ref.begin(), ref.begin() + loopEnd + 1);
  for (int round = 0; round < 3; ++round) want.insert(want.end(), ref.begin() + loopStart, ref.begin() + loopEnd + 1);
  Start(1, 10, data.data(), nullptr, 1, 0, loopStart, loopEnd, 2, 0);
  Expect({want}, int(want.size()) / 96);
}

TEST_F(Stages, SpeechOneShotPlaysAsTheDecoderDecodes) {
  Tools::Speech::MtWriter w;
  w.Header(0, 15, 0, 0);
  constexpr int kFlat[12] = {32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32};
  for (int frame = 0; frame < 2; ++frame) {
    w.Coefficients(kFlat);
    for (int s = 0; s < 4; ++s) {
      w.Subframe(0, 0, 3);
      for (int i = 0; i < 108; ++i) w.Ternary(i % 5 == 0 ? 2 : i % 5 == 2 ? -2 : 0);
    }
  }
  const auto& data = w.Bytes();
  CMTBLKDecf dec;
  dec.SetCodecVersion(0);
  dec.SetState({0, 0, 1});
  ASSERT_EQ(dec.Feed(data.data(), data.size(), 864), 0);
  std::vector<float> ref(864);
  ASSERT_EQ(dec.Decode(ref.data(), 864), 864);
  ASSERT_NE(*std::max_element(ref.begin(), ref.end()), 0.0f);
  Start(0, 4, data.data(), nullptr, 1, 864, 0, 0, 0, 0);
  Expect({ref}, 10);
  EXPECT_EQ(sndmix().voices[0].state, 0);
}

}  // namespace
