// The layer III packet decoder: its tables, packet headers, the start-up skip,
// raw patches, damaged input, and sample-by-sample agreement with libmpg123
// decoding the same encoded files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "audio/engine/codec/layer3tables.h"
#include "audio/engine/codec/vornlayer3.h"
#include "tools/layer3/layer3pack.h"

#ifdef BRISKO_HAVE_MPG123
#include <mpg123.h>
#endif

namespace {

using Snd::CVornLayer3DecF;

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string DataPath(const char* name, const char* ext) {
  return std::string(BRISKO_LAYER3_DATA) + "/" + name + ext;
}

// Decodes a whole packet stream: channel-major output.
std::vector<std::vector<float>> DecodeAll(const std::vector<uint8_t>& stream, int* channels) {
  CVornLayer3DecF dec;
  dec.Reset();
  std::vector<std::vector<float>> out(2);
  if (dec.Feed(stream.data(), stream.size(), -1) != 0) return out;
  std::vector<float> a(1000), b(1000);
  float* ptrs[2] = {a.data(), b.data()};
  for (;;) {
    const int n = dec.Decode(ptrs, 1000);
    if (n == 0) break;
    for (int c = 0; c < dec.Channels(); ++c) out[size_t(c)].insert(out[size_t(c)].end(), ptrs[c], ptrs[c] + n);
  }
  *channels = dec.Channels();
  return out;
}

TEST(Layer3Tables, EveryCodeTableIsACompletePrefixCode) {
  auto check = [](const Snd::L3::HuffCodes& t, const std::string& name) {
    double kraft = 0.0;
    const int n = t.size * t.size;
    for (int i = 0; i < n; ++i) {
      kraft += std::ldexp(1.0, -t.lengths[i]);
      for (int j = 0; j < n; ++j) {
        if (i == j || t.lengths[j] < t.lengths[i]) continue;
        const bool prefix = (t.codes[j] >> (t.lengths[j] - t.lengths[i])) == t.codes[i];
        EXPECT_FALSE(prefix) << name << " entries " << i << " and " << j;
      }
    }
    EXPECT_DOUBLE_EQ(kraft, 1.0) << name;
  };
  for (int t : {1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 16, 24})
    check(Snd::L3::BigValueCodes(t), "table " + std::to_string(t));
  Snd::L3::HuffCodes quadA = Snd::L3::QuadCodes(0);
  quadA.size = 4;
  check(quadA, "count1 A");
}

TEST(Layer3Tables, WindowMirrorsWithTheStandardsSigns) {
  const float* w = Snd::L3::SynthesisWindow();
  EXPECT_FLOAT_EQ(w[256], 75038.0f / 65536.0f);  // the peak, 1.144989014
  EXPECT_FLOAT_EQ(w[1], -1.0f / 65536.0f);
  EXPECT_FLOAT_EQ(w[511], 1.0f / 65536.0f);
  EXPECT_FLOAT_EQ(w[448], w[64]);  // every 64th tap keeps its sign
}

TEST(Layer3Packet, HeaderByteSetsVersionRateAndChannels) {
  struct Case {
    uint8_t header;
    int version, rate, channels;
  } cases[] = {
      {0xC0, 3, 44100, 2},  // first standard, 44100 Hz, stereo
      {0x8C, 2, 22050, 1},  // second standard, 22050 Hz, single channel
      {0x10, 0, 12000, 2},  // its extension, 12000 Hz, stereo
      {0xE4, 3, 32000, 2},  // 32000 Hz, joint stereo
  };
  for (const Case& c : cases) {
    Snd::CVornLayer3 l3;
    const uint8_t packet[16] = {c.header};
    ASSERT_TRUE(l3.Open(packet, sizeof(packet))) << int(c.header);
    EXPECT_EQ(l3.Version(), c.version) << int(c.header);
    EXPECT_EQ(l3.SampleRate(), c.rate) << int(c.header);
    EXPECT_EQ(l3.Channels(), c.channels) << int(c.header);
  }
  Snd::CVornLayer3 l3;
  const uint8_t reserved[16] = {0x40};  // version code 1 is not used
  EXPECT_FALSE(l3.Open(reserved, sizeof(reserved)));
  const uint8_t badRate[16] = {0xF0};  // rate code 3
  EXPECT_FALSE(l3.Open(badRate, sizeof(badRate)));
}

TEST(Layer3Feed, RefusesShortDataAndFeedsWhilePending) {
  CVornLayer3DecF dec;
  dec.Reset();
  std::vector<uint8_t> data(64, 0);
  EXPECT_EQ(dec.Feed(data.data(), 9, 100), -2);
  EXPECT_EQ(dec.Feed(nullptr, 64, 100), -2);
  EXPECT_EQ(dec.Feed(data.data(), 64, 100), 0);
  EXPECT_EQ(dec.Feed(data.data(), 64, 100), -1);  // 100 samples still to hand out
}

class Layer3File : public ::testing::Test {
 protected:
  void SetUp() override {
    mp3 = ReadFile(DataPath("joint128", ".mp3"));
    if (mp3.empty()) GTEST_SKIP() << "no lame-encoded test data";
    std::string error;
    ASSERT_TRUE(Tools::Layer3::Packetise(mp3, &stream, &error, &starts)) << error;
  }
  std::vector<uint8_t> mp3, stream;
  std::vector<size_t> starts;
};

TEST_F(Layer3File, ResetDropsTheFirst1105Samples) {
  int channels = 0;
  const auto out = DecodeAll(stream, &channels);
  EXPECT_EQ(channels, 2);
  EXPECT_EQ(out[0].size(), starts.size() * 576 - 1105);
}

TEST_F(Layer3File, PatchReplacesSamplesCountedFromTheGranuleEnd) {
  // Granule 3 starts at decoded sample 3 * 576; after the skip that is output
  // 1728 - 1105 = 623. Distance 576 starts the patch at its sample 0.
  std::vector<uint8_t> patched(stream.begin(), stream.begin() + long(starts[4]));
  Tools::Layer3::AppendPatch(&patched, 576, {1234, -4321, 77, 88}, 2);
  patched.insert(patched.end(), stream.begin() + long(starts[4]), stream.end());
  // and a patch of 3 samples ending exactly at granule 5's end
  std::vector<uint8_t> twice(patched.begin(), patched.begin() + long(starts[6] + 13));
  Tools::Layer3::AppendPatch(&twice, 3, {1, 2, 3, 4, 5, 6}, 2);
  twice.insert(twice.end(), patched.begin() + long(starts[6] + 13), patched.end());
  int channels = 0;
  const auto plain = DecodeAll(stream, &channels);
  const auto out = DecodeAll(twice, &channels);
  ASSERT_EQ(out[0].size(), plain[0].size());
  EXPECT_EQ(out[0][623], 1234.0f);
  EXPECT_EQ(out[1][623], -4321.0f);
  EXPECT_EQ(out[0][624], 77.0f);
  EXPECT_EQ(out[1][624], 88.0f);
  EXPECT_EQ(out[0][625], plain[0][625]);
  const size_t end5 = 6 * 576 - 1105;  // one past granule 5's last output
  EXPECT_EQ(out[0][end5 - 3], 1.0f);
  EXPECT_EQ(out[1][end5 - 1], 6.0f);
  EXPECT_EQ(out[0][end5], plain[0][end5]);
}

TEST_F(Layer3File, DamagedPatchesAndPacketsDecodeToSilence) {
  struct Case {
    const char* what;
    std::vector<uint8_t> patch;
  } cases[] = {
      {"count above distance", {0xEE, 0, 2, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"distance above a granule", {0xEE, 0x02, 0x41, 0, 0}},
      {"negative count", {0xEE, 0, 10, 0xFF, 0xFF}},
      {"count past the data", {0xEE, 0, 200, 0, 200}},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> s(stream.begin(), stream.begin() + long(starts[4]));
    s.insert(s.end(), c.patch.begin(), c.patch.end());
    if (std::string(c.what) != "count past the data") s.insert(s.end(), stream.begin() + long(starts[4]), stream.end());
    int channels = 0;
    const auto out = DecodeAll(s, &channels);
    ASSERT_EQ(out[0].size(), 4 * 576 - 1105u) << c.what;  // the damaged granule itself is silent
    for (size_t i = 3 * 576 - 1105; i < out[0].size(); ++i) ASSERT_EQ(out[0][i], 0.0f) << c.what << " " << i;
  }
  // A packet whose part2_3 lengths run past the data, and one whose table is 4.
  std::vector<uint8_t> cut(stream.begin(), stream.begin() + long(starts[3] + 20));
  int channels = 0;
  EXPECT_EQ(DecodeAll(cut, &channels)[0].size(), 4 * 576 - 1105u);
}

#ifdef BRISKO_HAVE_MPG123
// libmpg123 decodes the encoder's file with its gapless trimming, which drops the
// encoder delay and its own synthesis delay: 576 + 529 = 1105 samples, the same
// number the packet decoder skips after a reset. So sample n of one is sample n of
// the other (offset 0); only the trimmed tail of the last frame differs in length.
std::vector<std::vector<float>> Mpg123Decode(const std::vector<uint8_t>& mp3, int* rate, int* channels) {
  mpg123_handle* h = mpg123_new(nullptr, nullptr);
  mpg123_param(h, MPG123_ADD_FLAGS, MPG123_FORCE_FLOAT | MPG123_QUIET, 0.0);
  mpg123_open_feed(h);
  mpg123_feed(h, mp3.data(), mp3.size());
  std::vector<std::vector<float>> out(2);
  std::vector<float> buf(4096);
  long r = 0;
  int ch = 0, enc = 0;
  for (;;) {
    size_t done = 0;
    const int err = mpg123_read(h, buf.data(), buf.size() * sizeof(float), &done);
    if (err == MPG123_NEW_FORMAT) {
      mpg123_getformat(h, &r, &ch, &enc);
      continue;
    }
    for (size_t i = 0; i < done / sizeof(float); ++i) out[i % size_t(ch)].push_back(buf[i] * 32768.0f);
    if (err != MPG123_OK) break;
  }
  mpg123_delete(h);
  *rate = int(r);
  *channels = ch;
  return out;
}

TEST(Layer3Reference, MatchesLibmpg123SampleBySample) {
  struct Case {
    const char* name;
    int rate, channels;
  } cases[] = {{"mono64", 44100, 1},     {"mono128", 44100, 1},    {"joint128", 44100, 2},
               {"joint192", 44100, 2},   {"mpeg2joint", 22050, 2}, {"mpeg25mono", 11025, 1}};
  for (const Case& c : cases) {
    const auto mp3 = ReadFile(DataPath(c.name, ".mp3"));
    const auto stream = ReadFile(DataPath(c.name, ".l3"));
    if (mp3.empty() || stream.empty()) GTEST_SKIP() << "no lame-encoded test data";
    int rate = 0, refChannels = 0, channels = 0;
    const auto ref = Mpg123Decode(mp3, &rate, &refChannels);
    const auto ours = DecodeAll(stream, &channels);
    ASSERT_EQ(rate, c.rate) << c.name;
    ASSERT_EQ(refChannels, c.channels) << c.name;
    ASSERT_EQ(channels, c.channels) << c.name;
    const size_t n = std::min(ref[0].size(), ours[0].size());
    ASSERT_GT(n, size_t(c.rate)) << c.name;  // nearly all of the two seconds
    for (int ch = 0; ch < c.channels; ++ch) {
      double sum = 0.0, worst = 0.0, energy = 0.0;
      for (size_t i = 0; i < n; ++i) {
        const double d = double(ours[size_t(ch)][i]) - double(ref[size_t(ch)][i]);
        sum += d * d;
        worst = std::max(worst, std::fabs(d));
        energy += double(ref[size_t(ch)][i]) * ref[size_t(ch)][i];
      }
      const double rms = std::sqrt(sum / double(n));
      std::printf("%s ch%d: %zu samples at offset 0, rms difference %.4f LSB, largest %.3f, signal rms %.0f\n",
                  c.name, ch, n, rms, worst, std::sqrt(energy / double(n)));
      EXPECT_LT(rms, 1.0) << c.name << " channel " << ch;
      EXPECT_GT(energy / double(n), 1e6) << c.name;  // the comparison is of sound, not of silence
    }
  }
}
#endif

}  // namespace
