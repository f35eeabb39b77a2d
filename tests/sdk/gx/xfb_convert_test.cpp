// The scan-out's YUV 4:2:2 to RGBA8 conversion against the pair-by-pair
// definition, over random frames of widths that do and do not fill whole
// lane groups, odd ones included, at strides wider than the picture.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "sdk/vi/vi.h"

namespace {

uint8_t Clamp(int32_t v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); }

// Pixel x of a row: its own Y and the U and V of its pair.
void Definition(const uint8_t* row, uint32_t x, uint8_t out[4]) {
  const uint8_t* pair = row + 4 * (x / 2);
  const int32_t c = 298 * (pair[x % 2 ? 2 : 0] - 16), u = pair[1] - 128, v = pair[3] - 128;
  out[0] = Clamp((c + 409 * v + 128) >> 8);
  out[1] = Clamp((c - 100 * u - 208 * v + 128) >> 8);
  out[2] = Clamp((c + 516 * u + 128) >> 8);
  out[3] = 255;
}

TEST(XfbConvert, MatchesThePairDefinitionOverRandomFrames) {
  struct Size { uint32_t width, stride, height; };
  const Size sizes[] = {{640, 640, 48}, {608, 608, 20}, {37, 48, 9}, {16, 16, 3}, {30, 32, 7}, {2, 16, 2}};
  std::mt19937 rng(73);
  for (const Size& s : sizes) {
    std::vector<uint8_t> xfb(size_t(s.stride) * s.height * 2);
    for (uint8_t& b : xfb) b = uint8_t(rng());
    std::vector<uint8_t> rgba(size_t(s.width) * s.height * 4 + 64, 0xA5);
    VIHostConvertXfb(xfb.data(), s.stride, s.width, s.height, rgba.data());
    int wrong = 0;
    for (uint32_t y = 0; y < s.height; ++y)
      for (uint32_t x = 0; x < s.width; ++x) {
        uint8_t want[4];
        Definition(xfb.data() + size_t(y) * s.stride * 2, x, want);
        for (int k = 0; k < 4; ++k) wrong += rgba[(size_t(y) * s.width + x) * 4 + k] != want[k];
      }
    EXPECT_EQ(wrong, 0) << s.width << " x " << s.height;
    int past = 0;  // nothing written after the picture
    for (size_t i = size_t(s.width) * s.height * 4; i < rgba.size(); ++i) past += rgba[i] != 0xA5;
    EXPECT_EQ(past, 0) << s.width << " x " << s.height;
  }
}

}  // namespace
