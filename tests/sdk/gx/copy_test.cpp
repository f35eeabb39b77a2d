// The display copy against its definition worked pixel by pixel: the vertical
// filter over the rows above, at and below (edge rows repeated), gamma, then
// studio-range YUV 4:2:2 with each pair's chroma from its mean colour; and the
// clear that follows it, over the copied rectangle only.
#include <cmath>
#include <random>
#include <vector>

#include "gx_test_support.h"

namespace {

using namespace gxtest;

struct CopyCase {
  const char* name;
  int left, top, width, height;
  bool vf;
  GXGamma gamma;
  uint32_t threads;
  // The filter's seven weights; null: above 16, at 32, below 16 of 64.
  const uint8_t* vfilter = nullptr;
};

// Weights that add up to more than 64, so that sums reach the clamp: 210 in
// all (the 16-bit path of the copy), and 441 (beyond it).
constexpr uint8_t kHeavy[7] = {30, 30, 30, 30, 30, 30, 30};
constexpr uint8_t kHeaviest[7] = {63, 63, 63, 63, 63, 63, 63};

class DisplayCopy : public GxTest, public ::testing::WithParamInterface<CopyCase> {
 protected:
  uint32_t Threads() const override { return GetParam().threads; }
};

int Clamp255(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

TEST_P(DisplayCopy, MatchesThePixelByPixelDefinition) {
  const CopyCase& c = GetParam();
  std::mt19937 rng(7);
  std::vector<uint32_t> efb(640 * 480);
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      // Saturated values too, so the filter's clamp is reached.
      const uint32_t r = rng() % 4 == 0 ? 255 : rng() & 255;
      const uint32_t argb = 0xFF000000u | r << 16 | (rng() & 0xFFFF);
      GXPokeARGB(uint16_t(x), uint16_t(y), argb);
      efb[y * 640 + x] = argb;
    }
  const uint8_t standard[7] = {8, 8, 10, 12, 10, 8, 8};
  const uint8_t* vfilter = c.vfilter ? c.vfilter : standard;
  const int w0 = c.vf ? vfilter[0] + vfilter[1] : 0, w1 = c.vf ? vfilter[2] + vfilter[3] + vfilter[4] : 64;
  const int w2 = c.vf ? vfilter[5] + vfilter[6] : 0;
  GXSetCopyFilter(GX_FALSE, nullptr, c.vf ? GX_TRUE : GX_FALSE, vfilter);
  GXSetDispCopyGamma(c.gamma);
  GXSetDispCopySrc(uint16_t(c.left), uint16_t(c.top), uint16_t(c.width), uint16_t(c.height));
  GXSetDispCopyDst(uint16_t(c.width), uint16_t(c.height));
  GXSetDispCopyYScale(1.0f);
  GXSetCopyClear(GXColor{10, 20, 30, 255}, 0x123456);
  GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);  // the clear writes depth only with updates on
  auto* xfb = static_cast<uint8_t*>(BankAlloc(640 * 480 * 2));
  GXCopyDisp(xfb, GX_TRUE);
  GXDrawDone();

  const double g = c.gamma == GX_GM_1_7 ? 1.7 : (c.gamma == GX_GM_2_2 ? 2.2 : 1.0);
  auto channel = [&](int x, int y, int shift) {
    const int ya = y > c.top ? y - 1 : c.top, yb = y < c.top + c.height - 1 ? y + 1 : c.top + c.height - 1;
    auto at = [&](int row) { return int(efb[row * 640 + x] >> shift) & 255; };
    const int v = Clamp255((at(ya) * w0 + at(y) * w1 + at(yb) * w2 + 32) >> 6);
    return g == 1.0 ? v : int(std::lround(255.0 * std::pow(v / 255.0, 1.0 / g)));
  };
  int wrong = 0;
  for (int j = 0; j < c.height; ++j) {
    for (int p = 0; p < c.width / 2; ++p) {
      int rgb[2][3];
      for (int k = 0; k < 2; ++k)
        for (int ch = 0; ch < 3; ++ch) rgb[k][ch] = channel(c.left + 2 * p + k, c.top + j, 16 - 8 * ch);
      const int m[3] = {(rgb[0][0] + rgb[1][0] + 1) >> 1, (rgb[0][1] + rgb[1][1] + 1) >> 1,
                        (rgb[0][2] + rgb[1][2] + 1) >> 1};
      const int want[4] = {((66 * rgb[0][0] + 129 * rgb[0][1] + 25 * rgb[0][2] + 128) >> 8) + 16,
                           ((-38 * m[0] - 74 * m[1] + 112 * m[2] + 128) >> 8) + 128,
                           ((66 * rgb[1][0] + 129 * rgb[1][1] + 25 * rgb[1][2] + 128) >> 8) + 16,
                           ((112 * m[0] - 94 * m[1] - 18 * m[2] + 128) >> 8) + 128};
      const uint8_t* got = xfb + j * c.width * 2 + p * 4;
      for (int k = 0; k < 4; ++k) wrong += got[k] != want[k];
    }
  }
  EXPECT_EQ(wrong, 0);
  // Cleared inside the rectangle (every pixel, so no piece of the clear is
  // left out), untouched outside it.
  int uncleared = 0;
  for (int y = c.top; y < c.top + c.height; ++y)
    for (int x = c.left; x < c.left + c.width; ++x) {
      uint32_t z = 0;
      GXPeekZ(uint16_t(x), uint16_t(y), &z);
      uncleared += z != 0x123456u || (Pixel(x, y) & 0xFFFFFFu) != 0x0A141Eu;
    }
  EXPECT_EQ(uncleared, 0);
  if (c.left > 0) {
    EXPECT_EQ(Pixel(c.left - 1, c.top), efb[c.top * 640 + c.left - 1]);
  }
  if (c.top + c.height < 480) {
    EXPECT_EQ(Pixel(c.left, c.top + c.height), efb[(c.top + c.height) * 640 + c.left]);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DisplayCopy,
    ::testing::Values(CopyCase{"FullFrameFilteredOneThread", 0, 0, 640, 480, true, GX_GM_1_0, 1},
                      CopyCase{"FullFrameFilteredFourThreads", 0, 0, 640, 480, true, GX_GM_1_0, 4},
                      // A piece of a row or two per thread, the clear's right behind the copy's.
                      CopyCase{"StripFifteenThreads", 0, 100, 640, 30, true, GX_GM_1_0, 15},
                      CopyCase{"UnfilteredGamma17", 0, 0, 640, 480, false, GX_GM_1_7, 3},
                      // 22 pixels: two groups of eight and a remainder of six.
                      CopyCase{"OffsetNarrowGamma22", 3, 5, 22, 7, true, GX_GM_2_2, 2},
                      CopyCase{"SingleRow", 10, 479, 40, 1, true, GX_GM_1_0, 4},
                      CopyCase{"HeavyFilterClamps", 1, 2, 600, 50, true, GX_GM_1_0, 2, kHeavy},
                      CopyCase{"HeaviestFilterClamps", 0, 0, 640, 40, true, GX_GM_1_0, 1, kHeaviest}),
    [](const ::testing::TestParamInfo<CopyCase>& i) { return std::string(i.param.name); });

}  // namespace
