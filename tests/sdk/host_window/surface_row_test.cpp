#include "sdk/host/window/surface_row.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Thirteen pixels: one group of eight and a tail of five, each with its own
// channels (red 10 + i, green 100 + i, blue 200 + i, alpha 7, which no surface
// keeps).
std::vector<uint8_t> Picture() {
  std::vector<uint8_t> p;
  for (int i = 0; i < 13; ++i) p.insert(p.end(), {uint8_t(10 + i), uint8_t(100 + i), uint8_t(200 + i), 7});
  return p;
}

TEST(SurfaceRow, EveryPixelTakesItsChannelsWhereTheSurfaceKeepsThem) {
  struct Case {
    const char* name;
    HostPixelLayout layout;
    uint32_t first, last;  // pixels 0 and 12 worked out by hand
  } const cases[] = {
      // red 10 (0x0A), green 100 (0x64), blue 200 (0xC8); pixel 12: 0x16, 0x70, 0xD4
      {"xrgb", {16, 8, 0, 0}, 0x000A64C8u, 0x001670D4u},
      {"argb", {16, 8, 0, 0xFF000000u}, 0xFF0A64C8u, 0xFF1670D4u},
      {"xbgr", {0, 8, 16, 0}, 0x00C8640Au, 0x00D47016u},
      {"rgbx", {24, 16, 8, 0xFFu}, 0x0A64C8FFu, 0x1670D4FFu},
  };
  const std::vector<uint8_t> picture = Picture();
  for (const Case& c : cases) {
    std::vector<uint32_t> out(14, 0xDEADBEEFu);
    HostConvertRgbaRow(picture.data(), out.data(), 13, c.layout);
    EXPECT_EQ(out[0], c.first) << c.name;
    EXPECT_EQ(out[12], c.last) << c.name;
    EXPECT_EQ(out[13], 0xDEADBEEFu) << c.name << ": written past the row";
    // Every pixel between follows the same rule: its channels one up each.
    for (int i = 1; i < 12; ++i) {
      const uint32_t step = (1u << c.layout.redShift) + (1u << c.layout.greenShift) + (1u << c.layout.blueShift);
      EXPECT_EQ(out[size_t(i)], c.first + step * uint32_t(i)) << c.name << " pixel " << i;
    }
  }
}

}  // namespace
