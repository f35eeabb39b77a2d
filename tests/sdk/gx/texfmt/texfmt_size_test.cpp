/*
 * Pins the byte sizes and mip level offsets reported for tiled textures, and which formats use a
 * palette. A size of zero stands for no texture: an unknown format, an empty image or a total
 * beyond 32 bits.
 */
#include <gtest/gtest.h>

#include "sdk/gx/texfmt/texfmt.h"

namespace {

struct SizeCase {
  uint32_t format;
  uint32_t width;
  uint32_t height;
  uint32_t bytes;
  const char* why;
};

// Each side rounds up to a whole tile before multiplying, so 5x5 RGBA8 is 2 x 2 tiles of 64 bytes,
// or 256. The 65536 x 65536 case would need 2^34 bytes and must give zero, not a wrapped total.
TEST(TexFmtSize, RoundsUpToWholeTiles) {
  const SizeCase cases[] = {
      {GX_TF_I4, 8, 8, 32, "one 8x8 tile"},
      {GX_TF_I4, 9, 8, 64, "a ninth column starts a second tile"},
      {GX_TF_I4, 1, 1, 32, "a single texel still takes a tile"},
      {GX_TF_I8, 8, 4, 32, "one 8x4 tile"},
      {GX_TF_I8, 8, 5, 64, "a fifth row starts a second tile"},
      {GX_TF_IA4, 16, 4, 64, "two 8x4 tiles"},
      {GX_TF_IA8, 4, 4, 32, "one 4x4 tile"},
      {GX_TF_IA8, 5, 4, 64, "a fifth column starts a second tile"},
      {GX_TF_RGB565, 640, 480, 640 * 480 * 2, "aligned sizes are exact"},
      {GX_TF_RGB5A3, 4, 8, 64, "two 4x4 tiles"},
      {GX_TF_RGBA8, 3, 3, 64, "one tile of two 32-byte halves"},
      {GX_TF_RGBA8, 5, 5, 256, "four tiles"},
      {GX_TF_C4, 8, 8, 32, "index formats share the intensity layouts"},
      {GX_TF_C8, 8, 4, 32, ""},
      {GX_TF_C14X2, 4, 4, 32, ""},
      {GX_TF_CMPR, 8, 8, 32, "four 8-byte sub-blocks"},
      {GX_TF_CMPR, 4, 4, 32, "a lone sub-block still takes a tile"},
      {GX_TF_CMPR, 16, 8, 64, ""},
      {GX_CTF_R8, 512, 448, 512 * 448, "copy formats use their layout's tiles"},
      {GX_CTF_R4, 8, 8, 32, ""},
      {GX_CTF_RA8, 4, 4, 32, ""},
      {GX_CTF_GB8, 5, 4, 64, ""},
      {7, 8, 8, 0, "unknown format"},
      {0x26, 8, 8, 0, "unsupported copy format"},
      {GX_TF_I8, 0, 8, 0, "no columns"},
      {GX_TF_I8, 8, 0, 0, "no rows"},
      {GX_TF_RGBA8, 65536, 65536, 0, "beyond 32 bits"},
  };
  for (const SizeCase& c : cases)
    EXPECT_EQ(GXHostTextureSize(c.format, c.width, c.height), c.bytes)
        << "format " << c.format << " " << c.width << "x" << c.height << ": " << c.why;
}

TEST(TexFmtSize, MipLevelsFollowEachOtherTileRounded) {
  // 8x8 RGBA8: 256 bytes, then 4x4, 2x2 and 1x1 each one 64-byte tile.
  EXPECT_EQ(GXHostMipLevelOffset(GX_TF_RGBA8, 8, 8, 0), 0u);
  EXPECT_EQ(GXHostMipLevelOffset(GX_TF_RGBA8, 8, 8, 1), 256u);
  EXPECT_EQ(GXHostMipLevelOffset(GX_TF_RGBA8, 8, 8, 2), 320u);
  EXPECT_EQ(GXHostMipLevelOffset(GX_TF_RGBA8, 8, 8, 3), 384u);
  // The chain's size is where the next level would start: 384 + 64 = 448.
  EXPECT_EQ(GXHostMipChainSize(GX_TF_RGBA8, 8, 8, 4), 448u);
  // Sides shrink independently and stop at 1.
  EXPECT_EQ(GXHostMipChainSize(GX_TF_I8, 64, 4, 3), 256u + 128u + 64u);
  // Levels past 1 x 1 each stay one tile.
  EXPECT_EQ(GXHostMipChainSize(GX_TF_CMPR, 1, 1, 100), 3200u);
  // No levels means no bytes, and an unknown format gives zero here too.
  EXPECT_EQ(GXHostMipChainSize(GX_TF_I8, 8, 8, 0), 0u);
  EXPECT_EQ(GXHostMipChainSize(7, 8, 8, 2), 0u);
}

TEST(TexFmtSize, PaletteFormats) {
  // Running through codes 0 to 63 also catches a format wrongly reported as using a palette.
  for (uint32_t f = 0; f < 64; ++f)
    EXPECT_EQ(GXHostIsPaletteFormat(f), f == GX_TF_C4 || f == GX_TF_C8 || f == GX_TF_C14X2) << f;
}

}  // namespace
