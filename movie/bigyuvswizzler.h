// YUV 4:2:0 planes to an RGBA8 texture. The colour terms come from three
// lookup tables of two bytes per entry, built once per display in single
// precision and truncated, and are combined the way the texture environment
// combines them: R = Y + 2(Va - 128), G = Y + 2(Ua + Vi - 128), B = Y + 2(Ui - 128),
// clamped to 0..255 (a: an entry's first byte, i: its second).
#pragma once

#include <cstdint>

struct tBigYUVSwizzler {
  uint8_t identity[256][2];
  uint8_t v[256][2];
  uint8_t u[256][2];
  // The combined terms, derived from the tables.
  int16_t rFromV[256];
  int16_t gFromU[256];
  int16_t gFromV[256];
  int16_t bFromU[256];
};

// Builds the tables into s.
void tBigYUVSwizzler_Build(tBigYUVSwizzler* s);

// The colour of one sample triple.
void tBigYUVSwizzler_Colour(const tBigYUVSwizzler* s, int y, int u, int v, uint8_t rgb[3]);

// Converts a width x height picture (multiples of 4) into the tiled RGBA8
// texture layout of the graphics processor (4x4 tiles of 64 bytes: alpha/red
// pairs, then green/blue pairs). Strides may be negative to read bottom-up
// planes from their last row.
void tBigYUVSwizzler_Convert(const tBigYUVSwizzler* s, const uint8_t* y, int yStride, const uint8_t* u,
                             const uint8_t* v, int cStride, int width, int height, uint8_t* texture);
