// A row of a picture's RGBA bytes as the pixels of a window's surface.
#pragma once

#include <cstdint>

// Where the surface's 32-bit pixel keeps each channel, and the bits it sets
// for alpha.
struct HostPixelLayout {
  uint8_t redShift, greenShift, blueShift;
  uint32_t alphaMask;
};

void HostConvertRgbaRow(const uint8_t* rgba, uint32_t* out, int count, const HostPixelLayout& layout);
