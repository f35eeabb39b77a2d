/*
 * Encodes RGBA pictures with the host texture encoder and checks the result both by decoding it
 * again and by looking at the tiled bytes. The round trip draws its picture from Source, encodes
 * it, decodes it as the case's readAs format and compares each channel with expect, within
 * tolerance. The other tests pin exact bytes for tiny pictures and check that refused formats and
 * empty images leave the output alone.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <vector>

#include "sdk/gx/texfmt/texfmt.h"

namespace {

using Rgba = std::array<uint8_t, 4>;

constexpr uint32_t kWidth = 13;  // partial tiles in both directions for every layout
constexpr uint32_t kHeight = 7;

// Gives the same pixel for the same arguments, so the round trip can compute the expected value
// again instead of storing it. Values wrap at 256: pixel (1, 0) has alpha 17 + 250 = 267, stored
// as 11. Alpha so falls on both sides of the point where RGB5A3 changes its layout.
Rgba Source(uint32_t x, uint32_t y, bool grey) {
  const uint8_t r = static_cast<uint8_t>(x * 37 + y * 11 + 3);
  const uint8_t a = static_cast<uint8_t>(x * 17 + y * 29 + 250);
  if (grey) return {r, r, r, a};
  return {r, static_cast<uint8_t>(x * 5 + y * 53), static_cast<uint8_t>(x * 91 + y * 3), a};
}

struct RoundTrip {
  const char* name;
  uint32_t format;    // encoded as
  uint32_t readAs;    // decoded as
  // Needed where the encoder stores luma: only a grey pixel comes back with the colour it started
  // with.
  bool grey;          // source pixels have r = g = b
  // Turns a source pixel into what decoding should give. A plain function pointer suffices because
  // the lambdas in the table capture nothing.
  Rgba (*expect)(Rgba source);
  // Dropping low bits sets the limit: 4-bit channels can be off by 15, 5-bit by 7, 6-bit by 3 and
  // 3-bit alpha by 31.
  Rgba tolerance;     // per channel, from the format's precision
};

Rgba Same(Rgba s) { return s; }
// For formats that store no alpha, which decode as fully opaque.
Rgba Opaque(Rgba s) { return {s[0], s[1], s[2], 255}; }
// Intensity formats decode one stored value into red, green and blue alike, so a copied channel
// shows up in all three.
Rgba IntensityOf(uint8_t v, uint8_t a) { return {v, v, v, a}; }

TEST(TexFmtEncode, RoundTripsWithinEachFormatsPrecision) {
  // Copy formats are read back through the texture format of the same layout. RG8 stores green and
  // then red, where IA8 keeps alpha and then intensity, so red returns as intensity and green as
  // alpha.
  const RoundTrip cases[] = {
      {"I4", GX_TF_I4, GX_TF_I4, true, Opaque, {15, 15, 15, 0}},
      {"I8", GX_TF_I8, GX_TF_I8, true, Opaque, {0, 0, 0, 0}},
      {"IA4", GX_TF_IA4, GX_TF_IA4, true, Same, {15, 15, 15, 15}},
      {"IA8", GX_TF_IA8, GX_TF_IA8, true, Same, {0, 0, 0, 0}},
      {"RGB565", GX_TF_RGB565, GX_TF_RGB565, false, Opaque, {7, 3, 7, 0}},
      // Alpha with its top three bits set is stored opaque 5-5-5, else 4-4-4 + 3.
      {"RGB5A3", GX_TF_RGB5A3, GX_TF_RGB5A3, false, Same, {15, 15, 15, 31}},
      {"RGBA8", GX_TF_RGBA8, GX_TF_RGBA8, false, Same, {0, 0, 0, 0}},
      {"R4 as I4", GX_CTF_R4, GX_TF_I4, false, [](Rgba s) { return IntensityOf(s[0], 255); }, {15, 15, 15, 0}},
      {"R8 as I8", GX_CTF_R8, GX_TF_I8, false, [](Rgba s) { return IntensityOf(s[0], 255); }, {0, 0, 0, 0}},
      {"G8 as I8", GX_CTF_G8, GX_TF_I8, false, [](Rgba s) { return IntensityOf(s[1], 255); }, {0, 0, 0, 0}},
      {"B8 as I8", GX_CTF_B8, GX_TF_I8, false, [](Rgba s) { return IntensityOf(s[2], 255); }, {0, 0, 0, 0}},
      {"A8 as I8", GX_CTF_A8, GX_TF_I8, false, [](Rgba s) { return IntensityOf(s[3], 255); }, {0, 0, 0, 0}},
      {"RA4 as IA4", GX_CTF_RA4, GX_TF_IA4, false, [](Rgba s) { return IntensityOf(s[0], s[3]); }, {15, 15, 15, 15}},
      {"RA8 as IA8", GX_CTF_RA8, GX_TF_IA8, false, [](Rgba s) { return IntensityOf(s[0], s[3]); }, {0, 0, 0, 0}},
      {"RG8 as IA8", GX_CTF_RG8, GX_TF_IA8, false, [](Rgba s) { return IntensityOf(s[0], s[1]); }, {0, 0, 0, 0}},
      {"GB8 as IA8", GX_CTF_GB8, GX_TF_IA8, false, [](Rgba s) { return IntensityOf(s[1], s[2]); }, {0, 0, 0, 0}},
  };
  for (const RoundTrip& c : cases) {
    std::vector<uint8_t> rgba;
    for (uint32_t y = 0; y < kHeight; ++y)
      for (uint32_t x = 0; x < kWidth; ++x)
        for (uint8_t v : Source(x, y, c.grey)) rgba.push_back(v);
    std::vector<uint8_t> tiled(GXHostTextureSize(c.format, kWidth, kHeight), 0xEE);
    // Both formats must need the same number of bytes, or the decode below could read past the
    // encoded data.
    ASSERT_EQ(tiled.size(), GXHostTextureSize(c.readAs, kWidth, kHeight)) << c.name;
    ASSERT_TRUE(GXHostEncodeTexture(c.format, rgba.data(), kWidth, kHeight, tiled.data())) << c.name;
    std::vector<uint8_t> back(rgba.size());
    ASSERT_TRUE(GXHostDecodeTexture(c.readAs, tiled.data(), kWidth, kHeight, nullptr, 0, 0, back.data()));
    for (uint32_t y = 0; y < kHeight; ++y)
      for (uint32_t x = 0; x < kWidth; ++x) {
        const Rgba want = c.expect(Source(x, y, c.grey));
        for (int ch = 0; ch < 4; ++ch) {
          const int got = back[(y * kWidth + x) * 4 + ch];
          EXPECT_LE(std::abs(got - want[ch]), c.tolerance[ch])
              << c.name << " texel " << x << "," << y << " channel " << ch << ": got " << got << ", want "
              << int{want[ch]};
        }
      }
  }
}

// A single pixel still fills a whole tile, so bytes must be at least the format's tile size: 64
// for RGBA8 and 32 for the others used here.
std::vector<uint8_t> EncodeOne(uint32_t format, Rgba pixel, size_t bytes) {
  std::vector<uint8_t> out(bytes, 0xEE);
  EXPECT_TRUE(GXHostEncodeTexture(format, pixel.data(), 1, 1, out.data())) << format;
  return out;
}

TEST(TexFmtEncode, WritesTheHardwareBitLayout) {
  // RGBA8: alpha and red in the first half, green and blue 32 bytes on; the rest
  // of the tile is cleared.
  std::vector<uint8_t> want(64, 0);
  want[0] = 4, want[1] = 1, want[32] = 2, want[33] = 3;
  EXPECT_EQ(EncodeOne(GX_TF_RGBA8, {1, 2, 3, 4}, 64), want);

  const auto first2 = [](const std::vector<uint8_t>& v) { return std::array<uint8_t, 2>{v[0], v[1]}; };
  // Opaque red is a set top bit, five red bits and ten zeros: 1 11111 00000 00000, or 0xFC00.
  EXPECT_EQ(first2(EncodeOne(GX_TF_RGB5A3, {255, 0, 0, 255}, 32)), (std::array<uint8_t, 2>{0xFC, 0x00}));
  // Alpha 0x60 has the top bits 011, so the pixel is stored as alpha 3 followed by the nibbles A,
  // 5 and C.
  EXPECT_EQ(first2(EncodeOne(GX_TF_RGB5A3, {0xAA, 0x55, 0xCC, 0x60}, 32)), (std::array<uint8_t, 2>{0x3A, 0x5C}));
  // Channels are cut, not rounded: 0x84 >> 3 = 16 and 0x82 >> 2 = 32 pack into 0x8410.
  EXPECT_EQ(first2(EncodeOne(GX_TF_RGB565, {0x84, 0x82, 0x84, 0}, 32)), (std::array<uint8_t, 2>{0x84, 0x10}));
  EXPECT_EQ(first2(EncodeOne(GX_TF_IA8, {9, 9, 9, 0x40}, 32)), (std::array<uint8_t, 2>{0x40, 9}));
  EXPECT_EQ(first2(EncodeOne(GX_CTF_RG8, {0x11, 0x22, 0x33, 0x44}, 32)), (std::array<uint8_t, 2>{0x22, 0x11}));
  EXPECT_EQ(first2(EncodeOne(GX_CTF_GB8, {0x11, 0x22, 0x33, 0x44}, 32)), (std::array<uint8_t, 2>{0x33, 0x22}));
  EXPECT_EQ(EncodeOne(GX_TF_IA4, {0xF0, 0xF0, 0xF0, 0x80}, 32)[0], 0x8F);

  // Two I4 texels share a byte, the left one in the high nibble.
  const uint8_t pair[8] = {0x33, 0x33, 0x33, 255, 0xCC, 0xCC, 0xCC, 255};
  std::vector<uint8_t> i4(32, 0xEE);
  ASSERT_TRUE(GXHostEncodeTexture(GX_TF_I4, pair, 2, 1, i4.data()));
  EXPECT_EQ(i4[0], 0x3C);
  // The buffer began as 0xEE, so a zero here shows that the unused part of the tile is cleared.
  EXPECT_EQ(i4[1], 0);

  // Intensity is the luma of the colour.
  EXPECT_EQ(EncodeOne(GX_TF_I8, {255, 0, 0, 255}, 32)[0], 77);
  EXPECT_EQ(EncodeOne(GX_TF_I8, {0, 255, 0, 255}, 32)[0], 149);
  EXPECT_EQ(EncodeOne(GX_TF_I8, {0, 0, 255, 255}, 32)[0], 29);
  EXPECT_EQ(EncodeOne(GX_TF_I8, {255, 255, 255, 255}, 32)[0], 255);
}

// A refused format leaves the output untouched, unlike the decoder, which paints magenta.
TEST(TexFmtEncode, RefusesWhatItCannotWrite) {
  const uint8_t rgba[4 * 4 * 4] = {};
  std::vector<uint8_t> out(64, 0xEE);
  for (uint32_t format : {uint32_t{GX_TF_C4}, uint32_t{GX_TF_C8}, uint32_t{GX_TF_C14X2}, uint32_t{GX_TF_CMPR}, 7u,
                          0x26u, 0xFFFFFFFFu}) {
    EXPECT_FALSE(GXHostEncodeTexture(format, rgba, 4, 4, out.data())) << format;
    EXPECT_EQ(out, std::vector<uint8_t>(64, 0xEE)) << format;
  }
  // An empty image in a known format counts as success.
  EXPECT_TRUE(GXHostEncodeTexture(GX_TF_RGBA8, rgba, 0, 4, out.data()));
  EXPECT_TRUE(GXHostEncodeTexture(GX_TF_RGBA8, rgba, 4, 0, out.data()));
  EXPECT_EQ(out, std::vector<uint8_t>(64, 0xEE)) << "empty images write nothing";
}

}  // namespace
