// The clear after a copy: every word of the copied rectangle set to the clear
// colour and depth where their updates are on and kept where they are off,
// nothing outside the rectangle touched, for row widths that end on and off a
// group of eight words.
#include <random>
#include <vector>

#include "gx_test_support.h"

namespace {

using namespace gxtest;

struct ClearCase {
  const char* name;
  int left, top, width, height;
  bool color, alpha, z;
  uint32_t threads;
};

class CopyClear : public GxTest, public ::testing::WithParamInterface<ClearCase> {
 protected:
  uint32_t Threads() const override { return GetParam().threads; }
};

TEST_P(CopyClear, SetsWhatTheUpdatesAllowInsideTheRectangleOnly) {
  const ClearCase& c = GetParam();
  // A format that keeps alpha, so that the alpha update is seen.
  GXSetPixelFmt(GX_PF_RGBA6_Z24, GX_ZC_LINEAR);
  std::mt19937 rng(7);
  const int x0 = c.left > 0 ? c.left - 1 : 0, y0 = c.top > 0 ? c.top - 1 : 0;
  const int x1 = c.left + c.width < 640 ? c.left + c.width + 1 : 640;
  const int y1 = c.top + c.height < 480 ? c.top + c.height + 1 : 480;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      GXPokeARGB(uint16_t(x), uint16_t(y), rng());
      GXPokeZ(uint16_t(x), uint16_t(y), rng() & 0xFFFFFF);
    }
  std::vector<uint32_t> before, beforeZ;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      uint32_t z = 0;
      GXPeekZ(uint16_t(x), uint16_t(y), &z);
      before.push_back(Pixel(x, y));
      beforeZ.push_back(z);
    }
  // Channels whose six-bit form is themselves: the stored clear is exact.
  GXSetCopyClear(GXColor{0x41, 0x82, 0xC3, 0x00}, 0x345678);
  const uint32_t clearArgb = 0x004182C3u;
  GXSetColorUpdate(c.color ? GX_TRUE : GX_FALSE);
  GXSetAlphaUpdate(c.alpha ? GX_TRUE : GX_FALSE);
  GXSetZMode(GX_TRUE, GX_LEQUAL, c.z ? GX_TRUE : GX_FALSE);
  GXSetDispCopySrc(uint16_t(c.left), uint16_t(c.top), uint16_t(c.width), uint16_t(c.height));
  GXSetDispCopyDst(uint16_t(c.width), uint16_t(c.height));
  GXSetDispCopyYScale(1.0f);
  auto* xfb = static_cast<uint8_t*>(BankAlloc(640 * 480 * 2));
  GXCopyDisp(xfb, GX_TRUE);
  GXDrawDone();

  const uint32_t keep = (c.color ? 0u : 0x00FFFFFFu) | (c.alpha ? 0u : 0xFF000000u);
  int wrong = 0, wrongZ = 0;
  size_t i = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x, ++i) {
      const bool inside = x >= c.left && x < c.left + c.width && y >= c.top && y < c.top + c.height;
      const uint32_t want = inside ? (before[i] & keep) | (clearArgb & ~keep) : before[i];
      const uint32_t wantZ = inside && c.z ? 0x345678u : beforeZ[i];
      uint32_t z = 0;
      GXPeekZ(uint16_t(x), uint16_t(y), &z);
      wrong += Pixel(x, y) != want;
      wrongZ += z != wantZ;
    }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(wrongZ, 0);
  GXSetColorUpdate(GX_TRUE);
  GXSetAlphaUpdate(GX_TRUE);
  GXSetPixelFmt(GX_PF_RGB8_Z24, GX_ZC_LINEAR);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CopyClear,
    ::testing::Values(ClearCase{"FullFrameAllUpdates", 0, 0, 640, 480, true, true, true, 4},
                      ClearCase{"OnePixel", 5, 9, 1, 1, true, true, true, 1},
                      // Widths a word short of, at, and past a group of eight.
                      ClearCase{"SevenWideColourKept", 3, 4, 7, 5, false, true, true, 2},
                      ClearCase{"EightWideAlphaKept", 8, 2, 8, 3, true, false, false, 1},
                      ClearCase{"OddWidthDepthKept", 1, 470, 26, 10, true, true, false, 3},
                      ClearCase{"WideBothKept", 17, 100, 602, 40, false, false, true, 4}),
    [](const ::testing::TestParamInfo<ClearCase>& i) { return std::string(i.param.name); });

}  // namespace
