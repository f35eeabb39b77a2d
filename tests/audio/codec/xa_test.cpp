// The XA ADPCM block decoder: worked samples, raw blocks, split hand-out and an
// encoder round trip.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "audio/engine/codec/xadec.h"
#include "tools/xa/xaenc.h"

namespace {

using Snd::CVornXABLKDecf;

// Feeds the whole buffer once, then asks for chunk samples at a time until Decode returns 0 or
// less. Just the n samples returned are appended, so a short last request adds nothing stale from
// buf.
std::vector<float> DecodeAll(const std::vector<uint8_t>& data, int samples, int chunk) {
  CVornXABLKDecf dec;
  EXPECT_EQ(dec.Feed(data.data(), data.size(), samples), 0);
  std::vector<float> out;
  std::vector<float> buf(static_cast<size_t>(chunk));
  for (int n; (n = dec.Decode(buf.data(), chunk)) > 0;) out.insert(out.end(), buf.begin(), buf.begin() + n);
  return out;
}

// A header byte and 14 data bytes of two nibbles each, which makes 28 samples; a fill with equal
// halves gives each sample the same nibble.
std::vector<uint8_t> Block(uint8_t header, uint8_t fill) {
  std::vector<uint8_t> b(15, fill);
  b[0] = header;
  return b;
}

TEST(XaDecoder, WorkedSamples) {
  // Filter 0, shift 0, every nibble 1: 1 * 4096 each.
  for (float s : DecodeAll(Block(0x00, 0x11), 28, 28)) EXPECT_EQ(s, 4096.0f);
  // Filter 1, shift 12, nibble 15 (-1): -1.0 + 0.9375 times the previous sample.
  const auto d = DecodeAll(Block(0x1C, 0xFF), 28, 28);
  // A new decoder predicts from a history of 0, so the run goes -1, then -1 - 0.9375 = -1.9375,
  // and on from there.
  float prev = 0.0f;
  for (float s : d) {
    EXPECT_FLOAT_EQ(s, -1.0f + 0.9375f * prev);
    prev = s;
  }
  // Shift 13 and above contribute nothing.
  for (float s : DecodeAll(Block(0x0D, 0x77), 28, 28)) EXPECT_EQ(s, 0.0f);
}

TEST(XaDecoder, RawBlockSetsTheHistoryWhateverItsSamples) {
  std::vector<uint8_t> data = {0xEE, 0x01, 0x00, 0x00, 0x80};  // history 256 (newest), 128
  for (int i = 0; i < 28; ++i) data.insert(data.end(), {0x7F, 0xFF});  // 32767 each
  const auto next = Block(0x20, 0x00);  // filter 2, all nibbles 0: pure prediction
  data.insert(data.end(), next.begin(), next.end());
  const auto out = DecodeAll(data, 56, 56);
  EXPECT_EQ(out[27], 32767.0f);
  // 460 - 104 = 356. Predicting from the raw samples, 32767 twice, would give about 32255 instead.
  EXPECT_FLOAT_EQ(out[28], 1.796875f * 256.0f - 0.8125f * 128.0f);
  // Now 356 is the newest value and 256 the older one: 639.6875 - 208 = 431.6875.
  EXPECT_FLOAT_EQ(out[29], 1.796875f * out[28] - 0.8125f * 256.0f);
}

TEST(XaDecoder, SplitHandOutKeepsTheLeftover) {
  std::vector<int16_t> pcm(84);
  for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = int16_t(3000.0 * std::sin(0.2 * double(i)));
  const auto data = Tools::Xa::Encode(pcm);
  const auto whole = DecodeAll(data, 84, 84);
  CVornXABLKDecf dec;
  ASSERT_EQ(dec.Feed(data.data(), data.size(), 84), 0);
  EXPECT_EQ(dec.Feed(data.data(), data.size(), 84), -1);  // samples still left
  std::vector<float> out(84);
  EXPECT_EQ(dec.Decode(out.data(), 30), 30);       // 28 directly, 2 of the second block
  EXPECT_EQ(dec.Decode(out.data() + 30, 26), 26);  // the 26 kept over
  EXPECT_EQ(dec.Decode(out.data() + 56, 100), 28);
  EXPECT_EQ(dec.Decode(out.data(), 100), 0);
  // Compared exactly, because where the requests are cut must not alter a sample.
  for (size_t i = 0; i < 84; ++i) EXPECT_EQ(out[i], whole[i]) << i;
}

TEST(XaDecoder, EncoderRoundTrip) {
  std::vector<int16_t> pcm(28 * 200);
  for (size_t i = 0; i < pcm.size(); ++i)
    pcm[i] = int16_t(9000.0 * std::sin(0.031 * double(i)) + 4000.0 * std::sin(0.17 * double(i)));
  for (int rawEvery : {0, 7}) {
    const auto data = Tools::Xa::Encode(pcm, rawEvery);
    // 1000 is no multiple of 28 (35 blocks and 20 samples), so these requests also cut through
    // blocks: five full ones, then 600.
    const auto out = DecodeAll(data, int(pcm.size()), 1000);
    ASSERT_EQ(out.size(), pcm.size());
    double err = 0.0, sig = 0.0;
    for (size_t i = 0; i < pcm.size(); ++i) {
      err += (out[i] - pcm[i]) * (out[i] - pcm[i]);
      sig += double(pcm[i]) * pcm[i];
    }
    // 30 dB means the signal energy is more than 1000 times the error energy.
    EXPECT_GT(10.0 * std::log10(sig / err), 30.0) << rawEvery;  // 4 bits a sample keep 30 dB
  }
}

TEST(XaDecoder, BadFilterAndCutDataGiveSilence) {
  auto data = Block(0x00, 0x11);
  const auto bad = Block(0x40, 0x11);  // filter 4 does not exist
  data.insert(data.end(), bad.begin(), bad.end());
  data.insert(data.end(), {0x00, 0x11, 0x11});  // a cut block
  // The count given to Feed still decides the output length: 28 good samples, then 56 zeros for
  // the two blocks that cannot be decoded.
  const auto out = DecodeAll(data, 84, 84);
  ASSERT_EQ(out.size(), 84u);
  EXPECT_EQ(out[0], 4096.0f);
  for (size_t i = 28; i < 84; ++i) EXPECT_EQ(out[i], 0.0f) << i;
}

}  // namespace
