// YUV 4:2:0 planes to an RGBA8 texture. The colour terms come from three
// lookup tables of two bytes per entry, built once per display in single
// precision and truncated, and are combined the way the texture environment
// combines them: R = Y + 2(Va - 128), G = Y + 2(Ua + Vi - 128), B = Y + 2(Ui - 128),
// clamped to 0..255 (a: an entry's first byte, i: its second).
//
// The console read the 8-bit planes in place through offset maps and did the
// sums in the texture environment; here the processor converts them once per
// draw into a picture texture of the Y texture's size, which then serves any
// geometry drawn after the set-up: the movie's own screen quad or a model.
#pragma once

#include <cstdint>

#include "sdk/gx/gx.h"

struct tBigYUVSwizzler {
  uint8_t identity[256][2];
  uint8_t v[256][2];
  uint8_t u[256][2];
  // The combined terms, derived from the tables.
  int16_t rFromV[256];
  int16_t gFromU[256];
  int16_t gFromV[256];
  int16_t bFromU[256];
  // The converted picture (tiled RGBA8, 32-byte aligned) and its texture.
  uint8_t* picture;
  uint16_t width, height;
  GXTexObj pictureObj;
};

// A swizzler for planes bound as the three 8-bit textures: Y, and V and U at
// half its width and height. Null, with a line on the print channel, when the
// sizes do not fit (Y's a multiple of 4 up to 1024 texels, the chroma textures
// exactly half) or the movie's memory runs out.
tBigYUVSwizzler* NEW_tBigYUVSwizzlerTexture(const GXTexObj* y, const GXTexObj* v, const GXTexObj* u);
void DELETE_tBigYUVSwizzler(tBigYUVSwizzler* s);
// Converts the planes the three textures name into the picture and sets the
// graphics processor up to draw it: texture map 0 from the vertices' first
// texture coordinate, one stage of the picture times the rasterised colour.
// Geometry drawn next (position, colour, one coordinate pair) shows the movie.
// False (nothing set up) when the textures are not the sizes the swizzler was
// made for.
bool tBigYUVSwizzler_DrawSetup(tBigYUVSwizzler* s, const GXTexObj* y, const GXTexObj* v, const GXTexObj* u);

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
