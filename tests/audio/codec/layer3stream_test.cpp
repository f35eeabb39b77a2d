// A layer-3 stream played through a stream channel: the packet stage feeds
// each data chunk's granules to the decoder (reset at the request's first
// chunk), so the output is the decoder's own output at the voice's gain.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "audio/engine/codec/vornlayer3.h"
#include "audio/engine/unpack/unpackvornlayer3.h"
#include "tests/audio/stream/streams_fixture.h"
#include "tools/layer3/layer3pack.h"
#include "tools/sndstream/sndstream.h"

namespace {

using namespace Snd;
using streamtest::Streams;

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_F(Streams, Layer3StreamPlaysTheDecodersOutputAtTheVoiceGain) {
  for (const char* name : {"joint32k", "mono32k"}) {
    SCOPED_TRACE(name);
    const auto mp3 = ReadFile(std::string(BRISKO_LAYER3_DATA) + "/" + name + ".mp3");
    if (mp3.empty()) GTEST_SKIP() << "no layer-3 test data (lame missing)";
    std::vector<uint8_t> packets;
    std::vector<size_t> starts;
    std::string error;
    ASSERT_TRUE(Tools::Layer3::Packetise(mp3, &packets, &error, &starts)) << error;
    // Chunks of ten granules; the first loses the start-up skip.
    const size_t granules = std::min<size_t>(starts.size(), 60);
    const int total = int(granules) * 576 - CVornLayer3DecF::kResetSkip;
    const int channels = name[0] == 'j' ? 2 : 1;
    std::vector<uint8_t> request;
    Tools::SndStream::AppendHeader(&request, {32000, channels, 23, total});
    for (size_t g = 0; g < granules; g += 10) {
      const size_t end = g + 10 < starts.size() ? starts[g + 10] : packets.size();
      // Both channels name the same packets: channel 0's stage decodes them for both.
      const std::vector<uint8_t> granuleBytes(packets.begin() + long(starts[g]), packets.begin() + long(end));
      const std::vector<std::vector<uint8_t>> data(static_cast<size_t>(channels), granuleBytes);
      const int frames = 5760 - (g == 0 ? CVornLayer3DecF::kResetSkip : 0);
      Tools::SndStream::AppendData(&request, uint32_t(frames), data);
    }
    Tools::SndStream::AppendEnd(&request);

    // The reference: the decoder alone, both channels summed as the two
    // centred voices sum them.
    CVornLayer3DecF dec;
    dec.Reset();
    std::vector<float> a(static_cast<size_t>(total)), b(static_cast<size_t>(total));
    float* outs[2] = {a.data(), b.data()};
    ASSERT_EQ(dec.Feed(packets.data(), granules < starts.size() ? starts[granules] : packets.size(), total), 0);
    ASSERT_EQ(dec.Decode(outs, total), total);
    std::vector<double> ref(static_cast<size_t>(total));
    for (size_t i = 0; i < ref.size(); ++i) ref[i] = a[i] + (channels == 2 ? b[i] : 0.0);

    Start(std::string("layer3stream_") + name + ".wav");
    SNDSYS_linkvornlayer3();
    ASSERT_GE(SNDSTRM_queuemem(channel, 0, request.data(), 0), 0);
    Run(total / 32 + 30);
    const std::vector<int16_t> out = Finish();
    size_t f = 0;
    while (f < out.size() && out[f] == 0) f += 2;
    ASSERT_GE(out.size() / 2, f / 2 + size_t(total));
    // The gain from a least-squares fit at the best of the starts a few
    // samples before the first non-zero one (quiet first samples truncate to
    // 0); then every sample within 1.5 of it (the output truncates).
    size_t start = f / 2;
    double gain = 0, best = -1;
    for (size_t s0 = f / 2 >= 8 ? f / 2 - 8 : 0; s0 <= f / 2; ++s0) {
      double num = 0, den = 0;
      for (int i = 0; i < total; ++i) {
        num += out[2 * (s0 + size_t(i))] * ref[size_t(i)];
        den += ref[size_t(i)] * ref[size_t(i)];
      }
      if (num / den > best) best = num / den, gain = num / den, start = s0;
    }
    EXPECT_GT(gain, 0.3);
    for (int i = 0; i < total; ++i)
      ASSERT_NEAR(out[2 * (start + size_t(i))], gain * ref[size_t(i)], 1.5) << i;
  }
}

}  // namespace
