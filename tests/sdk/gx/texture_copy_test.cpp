// Frame-buffer copies into textures against their definition worked pixel by
// pixel: the vertical filter over the rows above, at and below (the
// rectangle's edge rows repeated), at half size the rounded mean of each 2 x 2
// block of filtered pixels, then the texture encoder's conversion and tiling
// of that picture. Rectangles of whole and partial tiles, every encodable
// format, one thread and several, with the copy cut into bands or not.
#include <cstring>
#include <random>
#include <vector>

#include "gx_test_support.h"
#include "sdk/gx/texfmt/texfmt.h"

namespace {

using namespace gxtest;

struct TexCopyCase {
  const char* name;
  int left, top, width, height;
  bool half;
  uint32_t format;
  uint32_t threads;
  const uint8_t* vfilter;  // null: no vertical filter
};

constexpr uint8_t kStandard[7] = {8, 8, 10, 12, 10, 8, 8};
constexpr uint8_t kBlur[7] = {9, 9, 9, 10, 9, 9, 9};
// Weights adding up to more than 64, so that sums reach the clamp.
constexpr uint8_t kHeavy[7] = {30, 30, 30, 30, 30, 30, 30};

class TextureCopy : public GxTest, public ::testing::WithParamInterface<TexCopyCase> {
 protected:
  uint32_t Threads() const override { return GetParam().threads; }
};

int Clamp255(int v) { return v > 255 ? 255 : v; }

TEST_P(TextureCopy, MatchesThePixelByPixelDefinition) {
  const TexCopyCase& c = GetParam();
  constexpr int kW = 640, kH = 528;
  std::mt19937 rng(11);
  // Frame-buffer words as the processor keeps them: bytes r, g, b, a.
  std::vector<uint32_t> efb(kW * kH), argb(kW * kH);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      // Saturated channels too, so the filter's clamp is reached.
      const uint32_t r = rng() % 4 == 0 ? 255 : rng() & 255;
      const uint32_t a = rng() % 3 == 0 ? 255 : rng() & 255;
      const uint32_t gb = rng() & 0xFFFF;
      argb[y * kW + x] = a << 24 | r << 16 | gb;
      GXPokeARGB(uint16_t(x), uint16_t(y), argb[y * kW + x]);
      efb[y * kW + x] = r | (gb >> 8) << 8 | (gb & 255) << 16 | a << 24;
    }
  // The rectangle inside the frame buffer.
  int left = c.left, top = c.top, width = c.width, height = c.height;
  if (left + width > kW) width = kW - left;
  if (top + height > kH) height = kH - top;
  const int outW = c.half ? width / 2 : width, outH = c.half ? height / 2 : height;
  const int w0 = c.vfilter ? c.vfilter[0] + c.vfilter[1] : 0;
  const int w1 = c.vfilter ? c.vfilter[2] + c.vfilter[3] + c.vfilter[4] : 64;
  const int w2 = c.vfilter ? c.vfilter[5] + c.vfilter[6] : 0;
  auto filtered = [&](int x, int y, int k) {
    const int ya = y > top ? y - 1 : top, yb = y < top + height - 1 ? y + 1 : top + height - 1;
    auto at = [&](int row) { return int(efb[row * kW + x] >> (8 * k)) & 255; };
    return Clamp255((at(ya) * w0 + at(y) * w1 + at(yb) * w2 + 32) >> 6);
  };
  std::vector<uint8_t> picture(size_t(outW) * outH * 4);
  for (int y = 0; y < outH; ++y)
    for (int x = 0; x < outW; ++x)
      for (int k = 0; k < 4; ++k) {
        int v;
        if (c.half) {
          const int sx = left + 2 * x, sy = top + 2 * y;
          v = (filtered(sx, sy, k) + filtered(sx + 1, sy, k) + filtered(sx, sy + 1, k) +
               filtered(sx + 1, sy + 1, k) + 2) >> 2;
        } else {
          v = filtered(left + x, top + y, k);
        }
        picture[(size_t(y) * outW + x) * 4 + k] = uint8_t(v);
      }
  const uint32_t bytes = GXHostTextureSize(c.format, uint32_t(outW), uint32_t(outH));
  ASSERT_GT(bytes, 0u);
  std::vector<uint8_t> want(bytes);
  ASSERT_TRUE(GXHostEncodeTexture(c.format, picture.data(), uint32_t(outW), uint32_t(outH), want.data()));

  // Every byte of the texture is written, and none past it.
  auto* dst = static_cast<uint8_t*>(BankAlloc(bytes + 32));
  std::memset(dst, 0xA5, bytes + 32);
  GXSetCopyFilter(GX_FALSE, nullptr, c.vfilter ? GX_TRUE : GX_FALSE, c.vfilter);
  GXSetTexCopySrc(uint16_t(c.left), uint16_t(c.top), uint16_t(c.width), uint16_t(c.height));
  GXSetTexCopyDst(uint16_t(outW), uint16_t(outH), GXTexFmt(c.format), c.half ? GX_TRUE : GX_FALSE);
  GXCopyTex(dst, GX_FALSE);
  Finish();
  uint32_t wrong = 0;
  for (uint32_t i = 0; i < bytes; ++i) wrong += dst[i] != want[i];
  EXPECT_EQ(wrong, 0u) << "of " << bytes << " bytes";
  uint32_t after = 0;
  for (uint32_t i = bytes; i < bytes + 32; ++i) after += dst[i] != 0xA5;
  EXPECT_EQ(after, 0u);
  // The copy leaves the frame buffer as it was.
  EXPECT_EQ(Pixel(left, top), argb[top * kW + left]);
  EXPECT_EQ(Pixel(left + width - 1, top + height - 1), argb[(top + height - 1) * kW + left + width - 1]);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TextureCopy,
    ::testing::Values(
        TexCopyCase{"FullFrameHalfRgba8FourThreads", 0, 0, 640, 480, true, GX_TF_RGBA8, 4, kStandard},
        TexCopyCase{"FullFrameRgb565Unfiltered", 0, 0, 640, 480, false, GX_TF_RGB565, 3, nullptr},
        TexCopyCase{"FullFrameRgb5a3BlurTwoThreads", 0, 0, 640, 480, false, GX_TF_RGB5A3, 2, kBlur},
        TexCopyCase{"PartialTilesRgba8HeavyFilter", 3, 5, 37, 21, false, GX_TF_RGBA8, 1, kHeavy},
        TexCopyCase{"PartialTilesHalfI4", 7, 2, 27, 23, true, GX_TF_I4, 4, kStandard},
        TexCopyCase{"WideBandsI8Heavy", 16, 40, 600, 300, false, GX_TF_I8, 4, kHeavy},
        TexCopyCase{"HalfIa4", 1, 1, 333, 201, true, GX_TF_IA4, 4, kBlur},
        TexCopyCase{"Ia8", 64, 64, 129, 97, false, GX_TF_IA8, 2, kStandard},
        TexCopyCase{"R4OddWidth", 5, 9, 301, 131, false, GX_CTF_R4, 4, nullptr},
        TexCopyCase{"HalfRa4", 0, 0, 256, 256, true, GX_CTF_RA4, 4, kStandard},
        TexCopyCase{"Ra8", 100, 50, 250, 150, false, GX_CTF_RA8, 4, kHeavy},
        TexCopyCase{"A8", 2, 3, 200, 180, false, GX_CTF_A8, 4, kStandard},
        TexCopyCase{"R8", 2, 3, 200, 180, false, GX_CTF_R8, 1, kStandard},
        TexCopyCase{"G8Half", 2, 3, 400, 300, true, GX_CTF_G8, 4, nullptr},
        TexCopyCase{"B8", 31, 17, 250, 250, false, GX_CTF_B8, 2, kBlur},
        TexCopyCase{"Rg8", 0, 0, 640, 480, false, GX_CTF_RG8, 4, kStandard},
        TexCopyCase{"Gb8Half", 0, 0, 640, 480, true, GX_CTF_GB8, 4, kHeavy},
        // Past the frame buffer's right and bottom edges: the copy takes what is inside.
        TexCopyCase{"ClampedAtTheEdges", 600, 500, 80, 60, false, GX_TF_RGBA8, 4, kStandard}),
    [](const ::testing::TestParamInfo<TexCopyCase>& i) { return std::string(i.param.name); });

}  // namespace
