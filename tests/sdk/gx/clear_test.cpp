// The clear after a copy: every word of the copied rectangle set to the clear
// colour and depth where their updates are on and kept where they are off,
// nothing outside the rectangle touched, for row widths that end on and off a
// group of eight words, after display copies and after texture copies (which
// clear band by band where the filter reads no neighbouring row).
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
  enum Copy { kDisplay, kTexture, kHalfTexture, kFilteredTexture } copy = kDisplay;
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
  const uint8_t* tex = nullptr;
  if (c.copy == ClearCase::kDisplay) {
    GXSetDispCopySrc(uint16_t(c.left), uint16_t(c.top), uint16_t(c.width), uint16_t(c.height));
    GXSetDispCopyDst(uint16_t(c.width), uint16_t(c.height));
    GXSetDispCopyYScale(1.0f);
    GXCopyDisp(BankAlloc(640 * 480 * 2), GX_TRUE);
  } else {
    const uint8_t weights[7] = {8, 8, 10, 12, 10, 8, 8};
    GXSetCopyFilter(GX_FALSE, nullptr, c.copy == ClearCase::kFilteredTexture ? GX_TRUE : GX_FALSE, weights);
    const bool half = c.copy == ClearCase::kHalfTexture;
    GXSetTexCopySrc(uint16_t(c.left), uint16_t(c.top), uint16_t(c.width), uint16_t(c.height));
    GXSetTexCopyDst(uint16_t(half ? c.width / 2 : c.width), uint16_t(half ? c.height / 2 : c.height),
                    GX_TF_RGBA8, half ? GX_TRUE : GX_FALSE);
    tex = static_cast<const uint8_t*>(BankAlloc(640 * 480 * 4));
    GXCopyTex(const_cast<uint8_t*>(tex), GX_TRUE);
    GXSetCopyFilter(GX_FALSE, nullptr, GX_FALSE, weights);
  }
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
  // The full-size copy holds the colours from before the clear: RGBA8 tiles of
  // 4x4 texels, sixteen alpha-red pairs then sixteen green-blue pairs.
  if (c.copy == ClearCase::kTexture) {
    const int tilesX = (c.width + 3) / 4;
    int wrongTexels = 0;
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) {
        const uint8_t* t = tex + ((y / 4) * tilesX + x / 4) * 64 + ((y % 4) * 4 + x % 4) * 2;
        const uint32_t argb = uint32_t(t[0]) << 24 | uint32_t(t[1]) << 16 | uint32_t(t[32]) << 8 | t[33];
        wrongTexels += argb != before[size_t(c.top + y - y0) * size_t(x1 - x0) + size_t(c.left + x - x0)];
      }
    EXPECT_EQ(wrongTexels, 0);
  }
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
                      ClearCase{"WideBothKept", 17, 100, 602, 40, false, false, true, 4},
                      ClearCase{"TextureFullFrame", 0, 0, 640, 480, true, true, true, 4, ClearCase::kTexture},
                      // Four bands of eight rows over three threads, and the odd last row no band reads.
                      ClearCase{"HalfTextureOddRows", 6, 3, 30, 33, false, true, true, 3, ClearCase::kHalfTexture},
                      ClearCase{"TextureOneThread", 2, 1, 9, 5, true, false, false, 1, ClearCase::kTexture},
                      ClearCase{"FilteredTexture", 4, 20, 40, 30, true, true, true, 2,
                                ClearCase::kFilteredTexture}),
    [](const ::testing::TestParamInfo<ClearCase>& i) { return std::string(i.param.name); });

}  // namespace
