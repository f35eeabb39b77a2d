/*
 * Decodes tiles built by hand with the host texture decoder and compares chosen texels with
 * colours worked out beforehand. The table tests pass DecodeCase rows to CheckCases, which checks
 * the source size, decodes the image through Decode and looks up each expected texel with At.
 * Later tests call the decoder directly to compare it with the single-texel fetch, to try refused
 * and empty images, and to decode a source that ends too early. The tests share no state, so their
 * order does not matter.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "sdk/gx/texfmt/texfmt.h"

namespace {

using Rgba = std::array<uint8_t, 4>;
using Bytes = std::vector<uint8_t>;

struct Texel {
  uint32_t x, y;
  Rgba rgba;
};

// A tile of `size` zero bytes with a few bytes set: {offset, value, ...}.
Bytes Tile(size_t size, std::initializer_list<std::pair<size_t, uint8_t>> set) {
  // Offsets go through at(), which throws when one lies beyond the tile, so a mistyped offset
  // stops the test instead of writing outside the buffer.
  Bytes b(size, 0);
  for (const auto& [at, v] : set) b.at(at) = v;
  return b;
}

// Decoded images are row-major, four bytes a texel, with no padding between rows. Texel (1, 1) of
// an image 4 wide starts at byte (1 * 4 + 1) * 4 = 20. The lookup is unchecked, so x and y must
// lie inside the image.
Rgba At(const std::vector<uint8_t>& rgba, uint32_t width, uint32_t x, uint32_t y) {
  const size_t i = (static_cast<size_t>(y) * width + x) * 4;
  return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
}

struct DecodeCase {
  const char* name;
  uint32_t format;
  uint32_t width, height;
  // Tiled bytes, which must number exactly what GXHostTextureSize gives for the format and size.
  Bytes src;
  // An empty palette is passed to the decoder as a null pointer.
  Bytes tlut;
  uint32_t tlutFormat;
  // Counted in entries, not bytes: the three-entry palettes below are six bytes long.
  uint32_t tlutEntries;
  // Only the texels listed here are compared; the rest of the image goes unchecked.
  std::vector<Texel> expect;
};

// Source and palette are copied into buffers of exactly their size, so a read
// past either shows up under the address sanitizer.
std::vector<uint8_t> Decode(const DecodeCase& c, bool* ok) {
  // The 0xEE fill makes a texel the decoder skipped stand out, since no case expects that value.
  std::vector<uint8_t> out(static_cast<size_t>(c.width) * c.height * 4, 0xEE);
  const std::vector<uint8_t> src(c.src);
  const std::vector<uint8_t> tlut(c.tlut);
  *ok = GXHostDecodeTexture(c.format, src.data(), c.width, c.height,
                            tlut.empty() ? nullptr : tlut.data(), c.tlutFormat, c.tlutEntries,
                            out.data());
  return out;
}

// A failed ASSERT leaves this function and skips the remaining cases, but the calling test would
// carry on after it. The callers therefore make this their last statement.
void CheckCases(const std::vector<DecodeCase>& cases) {
  for (const DecodeCase& c : cases) {
    // Checked before decoding, because a source shorter than the format needs would make the
    // decoder read past its end.
    ASSERT_EQ(c.src.size(), GXHostTextureSize(c.format, c.width, c.height)) << c.name;
    bool ok = false;
    const std::vector<uint8_t> out = Decode(c, &ok);
    EXPECT_TRUE(ok) << c.name;
    for (const Texel& t : c.expect)
      EXPECT_EQ(At(out, c.width, t.x, t.y), t.rgba) << c.name << " texel " << t.x << "," << t.y;
  }
}

// Narrow channels widen by repeating their own top bits. In 0x8410 red is 16 of 31, giving 16 << 3
// | 16 >> 2 = 132, and green is 32 of 63, giving 32 << 2 | 32 >> 4 = 130. In 0x3A5C the alpha bits
// 011 repeat as 01101101, which is 109.
TEST(TexFmtDecode, DirectColourFormatsFromHandMadeTiles) {
  // Byte offsets follow from the tile's own width: I8 texel (1, 1) is byte 8 + 1 = 9, while RGB565
  // texel (1, 1) is byte (4 + 1) * 2 = 10. Texels marked by no byte decode from zeros.
  CheckCases({
      {"I4: high nibble is the left texel, rows of 4 bytes", GX_TF_I4, 8, 8,
       Tile(32, {{0, 0x3C}, {4, 0xF0}, {31, 0x05}}), {}, 0, 0,
       {{0, 0, {0x33, 0x33, 0x33, 255}},
        {1, 0, {0xCC, 0xCC, 0xCC, 255}},
        {0, 1, {0xFF, 0xFF, 0xFF, 255}},
        {1, 1, {0, 0, 0, 255}},
        {6, 7, {0, 0, 0, 255}},
        {7, 7, {0x55, 0x55, 0x55, 255}}}},
      {"I8: one byte a texel, rows of 8", GX_TF_I8, 8, 4, Tile(32, {{0, 0x12}, {9, 0xAB}, {31, 0xFE}}),
       {}, 0, 0,
       {{0, 0, {0x12, 0x12, 0x12, 255}}, {1, 1, {0xAB, 0xAB, 0xAB, 255}}, {7, 3, {0xFE, 0xFE, 0xFE, 255}}}},
      {"IA4: alpha in the high nibble", GX_TF_IA4, 8, 4, Tile(32, {{0, 0x8F}, {10, 0x0A}}), {}, 0, 0,
       {{0, 0, {0xFF, 0xFF, 0xFF, 0x88}}, {2, 1, {0xAA, 0xAA, 0xAA, 0}}}},
      {"IA8: alpha byte first", GX_TF_IA8, 4, 4, Tile(32, {{0, 0x40}, {1, 0x90}, {30, 0xFF}, {31, 0x01}}),
       {}, 0, 0, {{0, 0, {0x90, 0x90, 0x90, 0x40}}, {3, 3, {0x01, 0x01, 0x01, 0xFF}}}},
      {"RGB565: big-endian, widened by replication", GX_TF_RGB565, 4, 4,
       Tile(32, {{0, 0xF8}, {1, 0x00}, {2, 0x07}, {3, 0xE0}, {10, 0x00}, {11, 0x1F}, {30, 0x84}, {31, 0x10}}),
       {}, 0, 0,
       {{0, 0, {255, 0, 0, 255}},
        {1, 0, {0, 255, 0, 255}},
        {1, 1, {0, 0, 255, 255}},
        {3, 3, {132, 130, 132, 255}}}},
      {"RGB5A3: top bit picks opaque 5-5-5 or 3-bit alpha with 4-4-4", GX_TF_RGB5A3, 4, 4,
       Tile(32, {{0, 0xFC}, {1, 0x00}, {2, 0x3A}, {3, 0x5C}, {4, 0x80}, {5, 0x01}, {6, 0x70}, {7, 0x00}}),
       {}, 0, 0,
       {{0, 0, {255, 0, 0, 255}},
        {1, 0, {0xAA, 0x55, 0xCC, 109}},
        {2, 0, {0, 0, 8, 255}},
        {3, 0, {0, 0, 0, 255}},
        {0, 1, {0, 0, 0, 0}}}},
      {"RGBA8: AR pairs, then GB pairs 32 bytes on", GX_TF_RGBA8, 4, 4,
       Tile(64, {{0, 0x11}, {1, 0x22}, {32, 0x33}, {33, 0x44}, {30, 0x80}, {31, 0x90}, {62, 0xA0}, {63, 0xB0}}),
       {}, 0, 0, {{0, 0, {0x22, 0x33, 0x44, 0x11}}, {3, 3, {0x90, 0xA0, 0xB0, 0x80}}}},
  });
}

// An index at or past the entry count must give transparent black, whatever the palette format,
// rather than a read beyond the palette.
TEST(TexFmtDecode, PaletteFormatsWithEachPaletteFormat) {
  // Palettes of three entries; index 3 and above lie beyond them.
  const Bytes ia8 = {0x00, 0x00, 0xFF, 0x40, 0x80, 0x20};
  // Red, green and blue at indices 0, 1 and 2. Bytes left at zero in the C8 tile therefore show as
  // red, not black.
  const Bytes rgb565 = {0xF8, 0x00, 0x07, 0xE0, 0x00, 0x1F};
  // Entry 0 is opaque black, so a valid index 0 can be told from an index out of range, which
  // comes out transparent.
  const Bytes rgb5a3 = {0x80, 0x00, 0x3A, 0x5C, 0xFC, 0x00};
  // In the C14X2 tile 0xC002 keeps its low 14 bits and becomes index 2, 0x4000 becomes index 0,
  // and 0x3FFF is index 16383, far past the three entries.
  CheckCases({
      {"C4 with IA8 entries", GX_TF_C4, 8, 8, Tile(32, {{0, 0x12}, {1, 0x3F}, {4, 0x20}}), ia8, GX_TL_IA8, 3,
       {{0, 0, {0x40, 0x40, 0x40, 0xFF}},
        {1, 0, {0x20, 0x20, 0x20, 0x80}},
        {2, 0, {0, 0, 0, 0}},
        {3, 0, {0, 0, 0, 0}},
        {0, 1, {0x20, 0x20, 0x20, 0x80}},
        {1, 1, {0, 0, 0, 0}}}},
      {"C8 with RGB565 entries", GX_TF_C8, 8, 4, Tile(32, {{0, 2}, {1, 1}, {8, 0xFF}, {31, 3}}), rgb565,
       GX_TL_RGB565, 3,
       {{0, 0, {0, 0, 255, 255}},
        {1, 0, {0, 255, 0, 255}},
        {2, 0, {255, 0, 0, 255}},
        {0, 1, {0, 0, 0, 0}},
        {7, 3, {0, 0, 0, 0}}}},
      {"C14X2 with RGB5A3 entries, top two bits ignored", GX_TF_C14X2, 4, 4,
       Tile(32, {{0, 0xC0}, {1, 0x02}, {2, 0x00}, {3, 0x01}, {4, 0x3F}, {5, 0xFF}, {6, 0x40}, {7, 0x00}}),
       rgb5a3, GX_TL_RGB5A3, 3,
       {{0, 0, {255, 0, 0, 255}},
        {1, 0, {0xAA, 0x55, 0xCC, 109}},
        {2, 0, {0, 0, 0, 0}},
        {3, 0, {0, 0, 0, 255}}}},
      {"C8 without a palette is transparent", GX_TF_C8, 8, 4, Tile(32, {{0, 0}, {1, 1}}), {}, GX_TL_RGB565, 0,
       {{0, 0, {0, 0, 0, 0}}, {1, 0, {0, 0, 0, 0}}}},
  });
}

// An 8-byte sub-block holds two big-endian RGB565 colours, then one byte of 2-bit indices per row
// with the leftmost texel in the top bits. The byte 0x1B is 00 01 10 11, so it shows indices 0 to
// 3 in order.
TEST(TexFmtDecode, CompressedBlocksInBothColourModes) {
  // The mode comes from comparing the two 16-bit colours, not from a flag. With c0 greater, index
  // 2 is two thirds of c0 and one third of c1: red 2 * 255 / 3 = 170. Otherwise index 2 is the
  // midpoint, 255 / 2 cut down to 127, and index 3 is transparent.
  CheckCases({
      // c0 = red > c1 = blue: four colours, indices 0, 1, 2, 3 across row 0.
      {"CMPR four-colour mode", GX_TF_CMPR, 4, 4, Tile(32, {{0, 0xF8}, {2, 0x00}, {3, 0x1F}, {4, 0x1B}, {7, 0xFF}}),
       {}, 0, 0,
       {{0, 0, {255, 0, 0, 255}},
        {1, 0, {0, 0, 255, 255}},
        {2, 0, {170, 0, 85, 255}},
        {3, 0, {85, 0, 170, 255}},
        {0, 1, {255, 0, 0, 255}},
        {3, 3, {85, 0, 170, 255}}}},
      // c0 = blue < c1 = red: three colours and transparent index 3.
      {"CMPR three-colour mode", GX_TF_CMPR, 4, 4, Tile(32, {{1, 0x1F}, {2, 0xF8}, {4, 0x1B}}), {}, 0, 0,
       {{0, 0, {0, 0, 255, 255}},
        {1, 0, {255, 0, 0, 255}},
        {2, 0, {127, 0, 127, 255}},
        {3, 0, {0, 0, 0, 0}}}},
      {"CMPR equal end points use the three-colour mode", GX_TF_CMPR, 4, 4,
       Tile(32, {{0, 0xFF}, {1, 0xFF}, {2, 0xFF}, {3, 0xFF}, {4, 0x03}}), {}, 0, 0,
       {{0, 0, {255, 255, 255, 255}}, {3, 0, {0, 0, 0, 0}}}},
      // Sub-blocks run top-left, top-right, bottom-left, bottom-right.
      {"CMPR sub-block order", GX_TF_CMPR, 8, 8,
       Tile(32, {{0, 0xF8}, {8, 0x07}, {9, 0xE0}, {17, 0x1F}, {24, 0xFF}, {25, 0xFF}}), {}, 0, 0,
       {{0, 0, {255, 0, 0, 255}},
        {4, 0, {0, 255, 0, 255}},
        {0, 4, {0, 0, 255, 255}},
        {7, 7, {255, 255, 255, 255}}}},
      // The stand-in for a missing texture: colours 0x0000 and 0x0001, indices 0.
      {"CMPR black fallback square", GX_TF_CMPR, 8, 8,
       Tile(32, {{3, 0x01}, {11, 0x01}, {19, 0x01}, {27, 0x01}}), {}, 0, 0,
       {{0, 0, {0, 0, 0, 255}}, {5, 2, {0, 0, 0, 255}}, {7, 7, {0, 0, 0, 255}}}},
  });
}

TEST(TexFmtDecode, TilesRunLeftToRightThenDown) {
  // 16x8 I8 is 2x2 tiles of 8x4; each tile holds its own number.
  Bytes src(128);
  // Bytes 0 to 31 hold 0x10, 32 to 63 hold 0x20, and so on up to 0x40, so a texel's value tells
  // which tile it was read from.
  for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint8_t>(0x10 * (i / 32 + 1));
  src[32 + 8 * 3 + 7] = 0x99;  // last texel of the second tile
  // A partial tile keeps its full row length. In the 3x3 image texel (2, 2) is 2 * 4 + 2 = 10,
  // with alpha and red at byte 20 and green and blue at 32 + 20 = 52. The 10x5 image rounds up to
  // four tiles; the last starts at byte 96, so its texel 1 is byte 97.
  CheckCases({
      {"I8 16x8", GX_TF_I8, 16, 8, src, {}, 0, 0,
       {{0, 0, {0x10, 0x10, 0x10, 255}},
        {8, 0, {0x20, 0x20, 0x20, 255}},
        {15, 3, {0x99, 0x99, 0x99, 255}},
        {0, 4, {0x30, 0x30, 0x30, 255}},
        {8, 4, {0x40, 0x40, 0x40, 255}},
        {15, 7, {0x40, 0x40, 0x40, 255}}}},
      // 3x3 RGBA8 lies in one tile; texel (2, 2) is tile texel 10.
      {"RGBA8 3x3 partial tile", GX_TF_RGBA8, 3, 3, Tile(64, {{20, 0xA1}, {21, 0xA2}, {52, 0xA3}, {53, 0xA4}}), {},
       0, 0, {{2, 2, {0xA2, 0xA3, 0xA4, 0xA1}}, {2, 1, {0, 0, 0, 0}}}},
      // 10x5 I8: texel (9, 4) is texel 1 of tile 3.
      {"I8 10x5 partial tiles", GX_TF_I8, 10, 5, Tile(128, {{97, 0x77}}), {}, 0, 0,
       {{9, 4, {0x77, 0x77, 0x77, 255}}, {8, 4, {0, 0, 0, 255}}}},
  });
}

TEST(TexFmtDecode, EveryFormatReadsOnlyItsTiles) {
  // Odd sizes with partial tiles: the source buffer is exactly the tile-rounded
  // size, so any read past it is caught by the sanitizer; the texel fetch must
  // agree with the full decode.
  const Bytes palette(2 * 16384, 0x5A);
  const uint32_t formats[] = {GX_TF_I4, GX_TF_I8, GX_TF_IA4, GX_TF_IA8, GX_TF_RGB565, GX_TF_RGB5A3,
                              GX_TF_RGBA8, GX_TF_C4, GX_TF_C8, GX_TF_C14X2, GX_TF_CMPR};
  // A single texel, then two sizes that are a multiple of neither 4 nor 8 on either side, so they
  // leave partial tiles in both directions for each format.
  const uint32_t sizes[][2] = {{1, 1}, {13, 7}, {9, 17}};
  for (uint32_t f : formats) {
    for (const auto& s : sizes) {
      const uint32_t w = s[0], h = s[1];
      std::vector<uint8_t> src(GXHostTextureSize(f, w, h));
      // The factor 151 is odd, so the pattern runs through all 256 byte values before it repeats,
      // and neighbouring texels rarely agree by accident.
      for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint8_t>(i * 151 + 7);
      std::vector<uint8_t> out(static_cast<size_t>(w) * h * 4);
      ASSERT_TRUE(GXHostDecodeTexture(f, src.data(), w, h, palette.data(), GX_TL_RGB5A3, 16384, out.data()));
      for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
          Rgba texel;
          // Fetches the texel on its own from the same tiled source, giving a second path to the
          // value the full decode produced.
          ASSERT_TRUE(GXHostDecodeTexel(f, src.data(), w, h, x, y, palette.data(), GX_TL_RGB5A3, 16384,
                                        texel.data()));
          ASSERT_EQ(texel, At(out, w, x, y)) << "format " << f << " " << w << "x" << h << " at " << x << "," << y;
        }
    }
  }
}

TEST(TexFmtDecode, FailuresAreReportedAndSafe) {
  const Bytes src(64, 0x12);
  const Bytes tlut(32, 0xFF);
  std::vector<uint8_t> out(4 * 4 * 4, 0xEE);
  // The decoder fills the image with opaque magenta when it does not know the texture or palette
  // format, besides returning false.
  const Rgba magenta = {255, 0, 255, 255};

  // The list includes a copy format: the encoder accepts it, but the decoder has no such source
  // format.
  for (uint32_t format : {7u, 15u, uint32_t{GX_CTF_R8}, 0xFFFFFFFFu}) {
    // Refilled on each pass, otherwise magenta left by the previous format would satisfy the
    // checks.
    std::fill(out.begin(), out.end(), 0xEE);
    EXPECT_FALSE(GXHostDecodeTexture(format, src.data(), 4, 4, nullptr, 0, 0, out.data())) << format;
    EXPECT_EQ(At(out, 4, 0, 0), magenta) << format;
    EXPECT_EQ(At(out, 4, 3, 3), magenta) << format;
  }

  std::fill(out.begin(), out.end(), 0xEE);
  EXPECT_FALSE(GXHostDecodeTexture(GX_TF_C4, src.data(), 4, 4, tlut.data(), 3, 16, out.data()))
      << "palette format 3 does not exist";
  EXPECT_EQ(At(out, 4, 2, 2), magenta);

  std::fill(out.begin(), out.end(), 0xEE);
  EXPECT_TRUE(GXHostDecodeTexture(GX_TF_I8, src.data(), 0, 4, nullptr, 0, 0, out.data()));
  EXPECT_TRUE(GXHostDecodeTexture(GX_TF_I8, src.data(), 4, 0, nullptr, 0, 0, out.data()));
  // An unknown format is still a failure when the image is empty, but there is no texel to paint
  // magenta.
  EXPECT_FALSE(GXHostDecodeTexture(7, src.data(), 0, 0, nullptr, 0, 0, out.data()));
  EXPECT_EQ(out, std::vector<uint8_t>(out.size(), 0xEE)) << "empty images write nothing";

  // Too large for 32-bit sizes: refused before any write.
  EXPECT_FALSE(GXHostDecodeTexture(GX_TF_RGBA8, src.data(), 65536, 65536, nullptr, 0, 0, out.data()));
  // The image would need 65536 * 65536 * 4 = 2^34 bytes while out holds 64, so this refusal must
  // not paint magenta as an unknown format does.
  EXPECT_EQ(out, std::vector<uint8_t>(out.size(), 0xEE));

  Rgba texel;
  // Column 4 lies just outside an image 4 wide. Out-of-range coordinates give transparent black,
  // whereas the unknown format below gives magenta.
  EXPECT_FALSE(GXHostDecodeTexel(GX_TF_I8, src.data(), 4, 4, 4, 0, nullptr, 0, 0, texel.data()));
  EXPECT_EQ(texel, (Rgba{0, 0, 0, 0}));
  EXPECT_FALSE(GXHostDecodeTexel(7, src.data(), 4, 4, 0, 0, nullptr, 0, 0, texel.data()));
  EXPECT_EQ(texel, magenta);
}

// The byte count after the source pointer is where reading must stop. Missing bytes count as zero,
// which I8 shows as opaque black because it stores no alpha, and RGBA8 as transparent black.
TEST(TexFmtDecode, BoundedDecodeTreatsMissingBytesAsZero) {
  // 16x8 I8 cut after 40 bytes: the first tile and the first row of the second.
  const std::vector<uint8_t> src(40, 0x66);
  std::vector<uint8_t> out(16 * 8 * 4, 0xEE);
  ASSERT_TRUE(GXHostDecodeTextureBounded(GX_TF_I8, src.data(), 40, 16, 8, nullptr, 0, 0, out.data()));
  EXPECT_EQ(At(out, 16, 7, 3), (Rgba{0x66, 0x66, 0x66, 255}));
  // Texel (15, 0) is byte 32 + 7 = 39, the last one present. Texel (8, 1), checked next, is byte
  // 40, the first one missing.
  EXPECT_EQ(At(out, 16, 15, 0), (Rgba{0x66, 0x66, 0x66, 255}));
  EXPECT_EQ(At(out, 16, 8, 1), (Rgba{0, 0, 0, 255}));
  EXPECT_EQ(At(out, 16, 15, 7), (Rgba{0, 0, 0, 255}));
  // Nothing at all to read.
  ASSERT_TRUE(GXHostDecodeTextureBounded(GX_TF_RGBA8, nullptr, 0, 4, 4, nullptr, 0, 0, out.data()));
  // The buffer still has room for 16x8, but this image is 4 wide, so the lookup uses a width of 4.
  EXPECT_EQ(At(out, 4, 3, 3), (Rgba{0, 0, 0, 0}));
}

}  // namespace
