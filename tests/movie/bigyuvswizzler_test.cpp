// The colour conversion: truncated single-precision table entries combined as
// the texture environment combines them, worked out by hand.
#include "movie/bigyuvswizzler.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(YuvTables, EntriesAreTruncatedSinglePrecisionTerms) {
  tBigYUVSwizzler s;
  tBigYUVSwizzler_Build(&s);
  struct Case {
    int i;
    uint8_t v0, v1, u0, u1;
  } cases[] = {
      // c = 0: 128, 85.33 -> 85; 42.67 -> 42, 128
      {128, 128, 85, 42, 128},
      // c = -128: 0.701 * -128 + 128 = 38.27; -0.35705 * -128 + 85.33 = 131.04;
      // -0.17205 * -128 + 42.67 = 64.69; 0.886 * -128 + 128 = 14.59
      {0, 38, 131, 64, 14},
      // c = 127: 217.03; 39.98; 20.82; 240.52
      {255, 217, 39, 20, 240},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(s.identity[c.i][0], 255);
    EXPECT_EQ(s.identity[c.i][1], c.i);
    EXPECT_EQ(s.v[c.i][0], c.v0) << c.i;
    EXPECT_EQ(s.v[c.i][1], c.v1) << c.i;
    EXPECT_EQ(s.u[c.i][0], c.u0) << c.i;
    EXPECT_EQ(s.u[c.i][1], c.u1) << c.i;
  }
}

TEST(YuvColour, CombinesTheTableTerms) {
  tBigYUVSwizzler s;
  tBigYUVSwizzler_Build(&s);
  struct Case {
    int y, u, v;
    uint8_t r, g, b;
    const char* why;
  } cases[] = {
      {128, 128, 128, 128, 126, 128, "green terms 42 + 85 are one short of 128"},
      {255, 128, 255, 255, 161, 255, "R clamps: 255 + 2 * (217 - 128); G = 255 + 2 * (42 + 39 - 128)"},
      {16, 128, 128, 16, 14, 16, "dark grey keeps the green shortfall"},
      {100, 0, 255, 255, 50, 0, "B = 100 + 2 * (14 - 128) clamps at 0; G = 100 + 2 * (64 + 39 - 128)"},
  };
  for (const Case& c : cases) {
    uint8_t rgb[3];
    tBigYUVSwizzler_Colour(&s, c.y, c.u, c.v, rgb);
    EXPECT_EQ(rgb[0], c.r) << c.why;
    EXPECT_EQ(rgb[1], c.g) << c.why;
    EXPECT_EQ(rgb[2], c.b) << c.why;
  }
}

TEST(YuvConvert, WritesTheTiledTextureLayout) {
  tBigYUVSwizzler s;
  tBigYUVSwizzler_Build(&s);
  // 8x4: two tiles across. Y rises by one per column; U and V are grey except
  // the chroma sample of columns 6-7 of rows 0-1.
  std::vector<uint8_t> y(32), u(8, 128), v(8, 128);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 8; ++c) y[size_t(r * 8 + c)] = uint8_t(100 + c);
  u[3] = 0;
  std::vector<uint8_t> tex(8 * 4 * 4);
  tBigYUVSwizzler_Convert(&s, y.data(), 8, u.data(), v.data(), 4, 8, 4, tex.data());
  // Texel (5, 2) is in the second tile at (1, 2): AR at 64 + (2 * 4 + 1) * 2.
  const size_t t = 64 + (2 * 4 + 1) * 2;
  EXPECT_EQ(tex[t], 255);
  EXPECT_EQ(tex[t + 1], 105);
  EXPECT_EQ(tex[t + 32], 103);
  EXPECT_EQ(tex[t + 33], 105);
  // Texel (6, 0) takes U = 0: B = 106 + 2 * (14 - 128) clamps at 0, G = 106 + 2 * (64 + 85 - 128).
  const size_t q = 64 + (0 * 4 + 2) * 2;
  EXPECT_EQ(tex[q + 33], 0);
  EXPECT_EQ(tex[q + 32], 148);
}

}  // namespace
