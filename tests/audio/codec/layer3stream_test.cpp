// A layer-3 stream played through a stream channel: the packet stage feeds
// each data chunk's granules to the decoder (reset at the request's first
// chunk), so the output is the decoder's own output at the voice's gain.
#include <gtest/gtest.h>

#include <algorithm>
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

    // The reference: the decoder alone, one channel per voice.
    CVornLayer3DecF dec;
    dec.Reset();
    std::vector<float> a(static_cast<size_t>(total)), b(static_cast<size_t>(total));
    float* outs[2] = {a.data(), b.data()};
    ASSERT_EQ(dec.Feed(packets.data(), granules < starts.size() ? starts[granules] : packets.size(), total), 0);
    ASSERT_EQ(dec.Decode(outs, total), total);

    Start(std::string("layer3stream_") + name + ".wav");
    SNDSYS_linkvornlayer3();
    ASSERT_GE(SNDSTRM_queuemem(channel, 0, request.data(), 0), 0);
    Run(total / 32 + 30);
    const std::vector<int16_t> out = Finish();
    size_t f = 0;
    while (f < out.size() && out[f] == 0) f += 2;
    ASSERT_GE(out.size() / 2, f / 2 + size_t(total));
    // The left output is each voice at its own gain (the layout's pan decides
    // how much of each): gains from a least-squares fit at the best of the
    // starts a few samples before the first non-zero one (quiet first samples
    // truncate to 0); then every sample within 1.5 of it (the output truncates).
    auto fit = [&](size_t s0, double* ga, double* gb) {
      double aa = 0, ab = 0, bb = 0, ya = 0, yb = 0;
      for (int i = 0; i < total; ++i) {
        const double x = a[size_t(i)], z = channels == 2 ? b[size_t(i)] : 0.0, y = out[2 * (s0 + size_t(i))];
        aa += x * x, ab += x * z, bb += z * z, ya += y * x, yb += y * z;
      }
      const double det = aa * bb - ab * ab;
      if (channels == 1 || std::fabs(det) < 1e-9 * aa * bb) {
        *ga = ya / aa;
        *gb = 0;
      } else {
        *ga = (ya * bb - yb * ab) / det;
        *gb = (yb * aa - ya * ab) / det;
      }
      double err = 0;
      for (int i = 0; i < total; ++i) {
        const double z = channels == 2 ? b[size_t(i)] : 0.0;
        err = std::max(err, std::fabs(out[2 * (s0 + size_t(i))] - (*ga * a[size_t(i)] + *gb * z)));
      }
      return err;
    };
    size_t start = f / 2;
    double ga = 0, gb = 0, bestErr = 1e300;
    for (size_t s0 = f / 2 >= 8 ? f / 2 - 8 : 0; s0 <= f / 2; ++s0) {
      double x, z;
      const double err = fit(s0, &x, &z);
      if (err < bestErr) bestErr = err, ga = x, gb = z, start = s0;
    }
    EXPECT_GT(ga + gb, 0.3) << "start " << start;
    EXPECT_LE(bestErr, 1.5) << "gains " << ga << " " << gb;
  }
}

}  // namespace
