/*
 * Packs row-major RGBA8 pixels into the tiled layout of a texture or copy format. The entry point
 * looks up which channels the format keeps and the tile shape it is stored in, then walks the
 * tiles in memory order, clearing each one before writing the pixels that fall inside the image.
 * Copy formats share the code of the texture format they are stored as and differ in the channels
 * picked.
 */
#include <cstring>

#include "sdk/gx/texfmt/texfmt.h"
#include "sdk/gx/texfmt/texfmt_layout.h"

using sdk::texfmt::Channel;
using sdk::texfmt::ChannelsOf;
using sdk::texfmt::kLuma;
using sdk::texfmt::LayoutOf;
using sdk::texfmt::Source;
using sdk::texfmt::StorageFormat;
using sdk::texfmt::TileLayout;

namespace {

uint8_t Pick(const uint8_t* p, Channel c) {
  // The weights add up to 256 and 128 rounds to nearest, so pure red gives 77. Luma has to be
  // handled first: the other channel values double as byte offsets into the pixel, and luma's
  // would point past it.
  if (c == kLuma) return static_cast<uint8_t>((77 * p[0] + 150 * p[1] + 29 * p[2] + 128) >> 8);
  return p[c];
}

void PutBe16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}

uint32_t ToRgb565(const uint8_t* p) { return ((p[0] >> 3) << 11) | ((p[1] >> 2) << 5) | (p[2] >> 3); }

uint32_t ToRgb5a3(const uint8_t* p) {
  // Alpha from 224 up becomes 7 and takes the opaque form, which spends the alpha bits on colour.
  // Alpha 200 becomes 6, which decodes as 219.
  const uint32_t a = p[3] >> 5;
  if (a == 7) return 0x8000 | ((p[0] >> 3) << 10) | ((p[1] >> 3) << 5) | (p[2] >> 3);
  return (a << 12) | ((p[0] >> 4) << 8) | ((p[1] >> 4) << 4) | (p[2] >> 4);
}

// Writes texel (tx, ty) of the tile from the source pixel p; `storage` is the
// texture format whose layout the tile has.
void PutTexel(uint32_t storage, const Source& s, const uint8_t* p, uint8_t* t,
              uint32_t tx, uint32_t ty) {
  switch (storage) {
    case GX_TF_I4: {
      // Two texels share this byte, so each write keeps the other's half.
      uint8_t& b = t[ty * 4 + tx / 2];
      const uint8_t v = Pick(p, s.main) >> 4;
      b = (tx & 1) ? static_cast<uint8_t>((b & 0xF0) | v) : static_cast<uint8_t>((b & 0x0F) | (v << 4));
      return;
    }
    case GX_TF_I8: t[ty * 8 + tx] = Pick(p, s.main); return;
    case GX_TF_IA4:
      t[ty * 8 + tx] = static_cast<uint8_t>((Pick(p, s.second) & 0xF0) | (Pick(p, s.main) >> 4));
      return;
    case GX_TF_IA8: {
      uint8_t* q = t + (ty * 4 + tx) * 2;
      q[0] = Pick(p, s.second);
      q[1] = Pick(p, s.main);
      return;
    }
    case GX_TF_RGB565: PutBe16(t + (ty * 4 + tx) * 2, ToRgb565(p)); return;
    case GX_TF_RGB5A3: PutBe16(t + (ty * 4 + tx) * 2, ToRgb5a3(p)); return;
    default: {  // GX_TF_RGBA8: AR pairs in the first half, GB pairs in the second
      const uint32_t i = (ty * 4 + tx) * 2;
      t[i] = p[3];
      t[i + 1] = p[0];
      t[32 + i] = p[1];
      t[32 + i + 1] = p[2];
      return;
    }
  }
}

}  // namespace

bool GXHostEncodeTexture(uint32_t format, const uint8_t* rgba, uint32_t width, uint32_t height,
                         void* dst) {
  Source s;
  TileLayout l;
  // Both lookups come before the test for an empty image, so an unencodable format returns false
  // even with a side of 0.
  if (!ChannelsOf(format, &s) || !LayoutOf(format, &l)) return false;
  if (width == 0 || height == 0) return true;
  if (GXHostTextureSize(format, width, height) == 0) return false;
  const uint32_t storage = StorageFormat(format);
  uint8_t* out = static_cast<uint8_t*>(dst);
  const uint32_t tilesX = (width + l.tileWidth - 1) / l.tileWidth;
  const uint32_t tilesY = (height + l.tileHeight - 1) / l.tileHeight;
  for (uint32_t ty = 0; ty < tilesY; ++ty) {
    for (uint32_t tx = 0; tx < tilesX; ++tx, out += l.tileBytes) {
      // Edge tiles get pixels for part of their area only; the rest keeps these zeros instead of
      // what dst held before.
      std::memset(out, 0, l.tileBytes);
      const uint32_t x0 = tx * l.tileWidth;
      const uint32_t y0 = ty * l.tileHeight;
      for (uint32_t y = 0; y < l.tileHeight && y0 + y < height; ++y) {
        const uint8_t* row = rgba + (static_cast<size_t>(y0 + y) * width + x0) * 4;
        for (uint32_t x = 0; x < l.tileWidth && x0 + x < width; ++x)
          PutTexel(storage, s, row + 4 * x, out, x, y);
      }
    }
  }
  return true;
}
