/*
 * Turns tiled console texture data into row-major RGBA8, either a whole level at a time or one
 * texel on request. Whole levels go from the bounded entry point, which settles bad formats and
 * sizes first, to a tile loop instantiated for each format, while the single-texel entry point
 * finds its tile from the layout table. Both end in the same per-texel routine, so they agree on
 * every format. Palette formats carry a small view of the caller's palette down to that routine.
 * Nothing is kept between calls.
 */
#include <cstring>

#include "sdk/gx/texfmt/texfmt.h"
#include "sdk/gx/texfmt/texfmt_layout.h"

using sdk::texfmt::LayoutOf;
using sdk::texfmt::TileLayout;

namespace {

struct Rgba {
  uint8_t r, g, b, a;
};

constexpr Rgba kTransparent = {0, 0, 0, 0};
constexpr Rgba kMagenta = {255, 0, 255, 255};

// Widening by replicating the top bits keeps 0 at 0 and the maximum at 255.
inline uint8_t Expand3(uint32_t v) { return static_cast<uint8_t>((v << 5) | (v << 2) | (v >> 1)); }
// The argument must already be masked to the field's width, as higher bits would mix into the
// result. For example 10 gives 0xAA, which is 170.
inline uint8_t Expand4(uint32_t v) { return static_cast<uint8_t>((v << 4) | v); }
inline uint8_t Expand5(uint32_t v) { return static_cast<uint8_t>((v << 3) | (v >> 2)); }
inline uint8_t Expand6(uint32_t v) { return static_cast<uint8_t>((v << 2) | (v >> 4)); }

// Built from single bytes, so neither the host's byte order nor the alignment of p matters.
inline uint16_t Be16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

inline Rgba FromRgb565(uint32_t v) {
  return {Expand5((v >> 11) & 31), Expand6((v >> 5) & 63), Expand5(v & 31), 255};
}

// Bit 15 chooses the form: set, three 5-bit fields and full alpha; clear, a 3-bit alpha above
// three 4-bit fields. For example 0x3F00 has alpha 3, widened to 96 + 12 + 1 = 109, and red 15,
// widened to 255.
inline Rgba FromRgb5a3(uint32_t v) {
  if (v & 0x8000) return {Expand5((v >> 10) & 31), Expand5((v >> 5) & 31), Expand5(v & 31), 255};
  return {Expand4((v >> 8) & 15), Expand4((v >> 4) & 15), Expand4(v & 15), Expand3((v >> 12) & 7)};
}

// The high byte is alpha and the low byte intensity, so 0x80FF is white at alpha 128.
inline Rgba FromIa8(uint32_t v) {
  const uint8_t i = static_cast<uint8_t>(v);
  return {i, i, i, static_cast<uint8_t>(v >> 8)};
}

// A view of the caller's palette, not a copy: data must stay readable for 2 * entries bytes while
// decoding runs.
struct Palette {
  const uint8_t* data;
  uint32_t format;
  uint32_t entries;

  Rgba Lookup(uint32_t index) const {
    // This test has to come before the read, because indices come straight from texture data and
    // can reach 16383 in C14X2, whatever the palette's real length.
    if (data == nullptr || index >= entries) return kTransparent;
    const uint16_t v = Be16(data + 2 * index);
    switch (format) {
      case GX_TL_IA8: return FromIa8(v);
      case GX_TL_RGB565: return FromRgb565(v);
      // ValidPalette has already turned away formats above GX_TL_RGB5A3, so that is the one left
      // here.
      default: return FromRgb5a3(v);
    }
  }
};

// One sub-block colour of the compressed format, in the 3- or 4-colour mode its
// two end points select.
Rgba CmprColour(const uint8_t* block, uint32_t index) {
  const uint16_t v0 = Be16(block);
  const uint16_t v1 = Be16(block + 2);
  const Rgba c0 = FromRgb565(v0);
  const Rgba c1 = FromRgb565(v1);
  // The mode depends on the raw 16-bit end points, and equal ones select the 3-colour mode. Blends
  // work on the widened channels and round down. With v0 = 0xF800 (red) and v1 = 0x001F (blue),
  // index 2 gives red 170, blue 85 and index 3 the reverse; with the two swapped, index 2 gives
  // 127 of each and index 3 is transparent.
  switch (index) {
    case 0: return c0;
    case 1: return c1;
    case 2:
      if (v0 > v1)
        return {static_cast<uint8_t>((2 * c0.r + c1.r) / 3), static_cast<uint8_t>((2 * c0.g + c1.g) / 3),
                static_cast<uint8_t>((2 * c0.b + c1.b) / 3), 255};
      return {static_cast<uint8_t>((c0.r + c1.r) / 2), static_cast<uint8_t>((c0.g + c1.g) / 2),
              static_cast<uint8_t>((c0.b + c1.b) / 2), 255};
    default:
      if (v0 > v1)
        return {static_cast<uint8_t>((c0.r + 2 * c1.r) / 3), static_cast<uint8_t>((c0.g + 2 * c1.g) / 3),
                static_cast<uint8_t>((c0.b + 2 * c1.b) / 3), 255};
      return kTransparent;
  }
}

// Texel (tx, ty) of one tile; the format is known to have a layout.
inline __attribute__((always_inline)) Rgba TileTexel(uint32_t format, const uint8_t* t, uint32_t tx, uint32_t ty, const Palette& pal) {
  // DecodeTiles passes the format as a template constant, so inlining can reduce this switch to
  // one case per loop; GXHostDecodeTexel chooses at run time. tx and ty must lie inside the tile,
  // since nothing here checks them.
  switch (format) {
    case GX_TF_I4: {
      // Two texels share a byte, the even column in the high half: column 3 of row 1 is the low
      // half of byte 5.
      const uint8_t b = t[ty * 4 + tx / 2];
      const uint8_t i = Expand4((tx & 1) ? (b & 15) : (b >> 4));
      return {i, i, i, 255};
    }
    case GX_TF_I8: {
      const uint8_t i = t[ty * 8 + tx];
      return {i, i, i, 255};
    }
    case GX_TF_IA4: {
      // Alpha is the high half and intensity the low: 0x3C gives intensity 204 and alpha 51.
      const uint8_t b = t[ty * 8 + tx];
      const uint8_t i = Expand4(b & 15);
      return {i, i, i, Expand4(b >> 4)};
    }
    case GX_TF_IA8: return FromIa8(Be16(t + (ty * 4 + tx) * 2));
    case GX_TF_RGB565: return FromRgb565(Be16(t + (ty * 4 + tx) * 2));
    case GX_TF_RGB5A3: return FromRgb5a3(Be16(t + (ty * 4 + tx) * 2));
    case GX_TF_RGBA8: {
      // i is the texel's place within each 32-byte half. Column 1 of row 2 has i = 18, so alpha
      // and red are bytes 18 and 19, green and blue bytes 50 and 51.
      const uint32_t i = (ty * 4 + tx) * 2;
      return {t[i + 1], t[32 + i], t[32 + i + 1], t[i]};
    }
    case GX_TF_C4: {
      const uint8_t b = t[ty * 4 + tx / 2];
      return pal.Lookup((tx & 1) ? (b & 15) : (b >> 4));
    }
    case GX_TF_C8: return pal.Lookup(t[ty * 8 + tx]);
    // The index is the low 14 bits; the top two are dropped before the lookup.
    case GX_TF_C14X2: return pal.Lookup(Be16(t + (ty * 4 + tx) * 2) & 0x3FFF);
    default: {  // GX_TF_CMPR: four 4x4 sub-blocks of 8 bytes, 2-bit indices MSB first
      // Sub-blocks run left to right, then down, and each has two end points followed by one index
      // byte per row. Column 5 of row 2 falls in the sub-block at byte 8, in its index byte 6,
      // shifted down by 4.
      const uint8_t* block = t + ((ty / 4) * 2 + tx / 4) * 8;
      const uint32_t index = (block[4 + (ty & 3)] >> (6 - 2 * (tx & 3))) & 3;
      return CmprColour(block, index);
    }
  }
}

// Only the texture formats decode; copy formats are read back through the
// texture format of their layout.
bool Decodable(uint32_t format) {
  switch (format) {
    case GX_TF_I4: case GX_TF_I8: case GX_TF_IA4: case GX_TF_IA8: case GX_TF_RGB565:
    case GX_TF_RGB5A3: case GX_TF_RGBA8: case GX_TF_C4: case GX_TF_C8: case GX_TF_C14X2:
    case GX_TF_CMPR: return true;
    default: return false;
  }
}

// The palette format is ignored unless the texture format uses a palette, so callers may pass
// anything there for the others.
bool ValidPalette(uint32_t format, uint32_t tlutFormat) {
  return !GXHostIsPaletteFormat(format) || tlutFormat <= GX_TL_RGB5A3;
}

void Put(uint8_t* out, Rgba c) {
  out[0] = c.r;
  out[1] = c.g;
  out[2] = c.b;
  out[3] = c.a;
}

void Fill(uint8_t* out, size_t texels, Rgba c) {
  for (size_t i = 0; i < texels; ++i) Put(out + 4 * i, c);
}

// The tiles of one format (of its layout's tile size and bytes), so that each
// texel's decoding is known where it is inlined.
template <uint32_t kFormat, uint32_t kTileW, uint32_t kTileH, uint32_t kTileBytes>
void DecodeTiles(const uint8_t* bytes, uint32_t srcBytes, uint32_t width, uint32_t height, const Palette& pal,
                 uint8_t* rgbaOut) {
  const uint32_t tilesX = (width + kTileW - 1) / kTileW;
  const uint32_t tilesY = (height + kTileH - 1) / kTileH;
  // 64 bits wide, so adding a tile's bytes for the comparison below cannot wrap near the 32-bit
  // limit.
  uint64_t offset = 0;
  for (uint32_t ty = 0; ty < tilesY; ++ty) {
    for (uint32_t tx = 0; tx < tilesX; ++tx, offset += kTileBytes) {
      // A tile cut short by the end of the data decodes from a zero-padded copy.
      uint8_t padded[64];
      const uint8_t* tile = padded;
      if (offset + kTileBytes <= srcBytes) {
        tile = bytes + offset;
      } else {
        std::memset(padded, 0, sizeof padded);
        // With 40 source bytes and 32-byte tiles, the second tile copies 8 bytes and keeps 24
        // zeros. A tile starting at or past the end stays all zeros, and no address is formed
        // beyond the data.
        if (offset < srcBytes) std::memcpy(padded, bytes + offset, srcBytes - offset);
      }
      const uint32_t x0 = tx * kTileW;
      const uint32_t y0 = ty * kTileH;
      uint8_t* const corner = rgbaOut + (static_cast<size_t>(y0) * width + x0) * 4;
      // A tile wholly inside the image needs no clipping, so its loops have constant bounds. Tiles
      // over the right or bottom edge take the clipped loops below, which keep padding texels out
      // of the next row and off the end of the output.
      if (x0 + kTileW <= width && y0 + kTileH <= height) {
        for (uint32_t y = 0; y < kTileH; ++y)
          for (uint32_t x = 0; x < kTileW; ++x)
            Put(corner + (static_cast<size_t>(y) * width + x) * 4, TileTexel(kFormat, tile, x, y, pal));
        continue;
      }
      for (uint32_t y = 0; y < kTileH && y0 + y < height; ++y)
        for (uint32_t x = 0; x < kTileW && x0 + x < width; ++x)
          Put(corner + (static_cast<size_t>(y) * width + x) * 4, TileTexel(kFormat, tile, x, y, pal));
    }
  }
}

}  // namespace

bool GXHostDecodeTextureBounded(uint32_t format, const void* src, uint32_t srcBytes,
                                uint32_t width, uint32_t height, const void* tlut,
                                uint32_t tlutFormat, uint32_t tlutEntries, uint8_t* rgbaOut) {
  if (width == 0 || height == 0) return Decodable(format) && ValidPalette(format, tlutFormat);
  // Both sides are nonzero here, so a size of 0 for a decodable format means it went beyond 32
  // bits. This must return before the magenta fill, which would write an output of that scale.
  if (GXHostTextureSize(format, width, height) == 0 && Decodable(format)) return false;
  if (!Decodable(format) || !ValidPalette(format, tlutFormat)) {
    Fill(rgbaOut, static_cast<size_t>(width) * height, kMagenta);
    return false;
  }
  const Palette pal = {static_cast<const uint8_t*>(tlut), tlutFormat, tlutEntries};
  const uint8_t* bytes = static_cast<const uint8_t*>(src);
  switch (format) {
    case GX_TF_I4: DecodeTiles<GX_TF_I4, 8, 8, 32>(bytes, srcBytes, width, height, pal, rgbaOut); break;
    case GX_TF_I8: DecodeTiles<GX_TF_I8, 8, 4, 32>(bytes, srcBytes, width, height, pal, rgbaOut); break;
    case GX_TF_IA4: DecodeTiles<GX_TF_IA4, 8, 4, 32>(bytes, srcBytes, width, height, pal, rgbaOut); break;
    case GX_TF_IA8: DecodeTiles<GX_TF_IA8, 4, 4, 32>(bytes, srcBytes, width, height, pal, rgbaOut); break;
    case GX_TF_RGB565: DecodeTiles<GX_TF_RGB565, 4, 4, 32>(bytes, srcBytes, width, height, pal, rgbaOut); break;
    case GX_TF_RGB5A3: DecodeTiles<GX_TF_RGB5A3, 4, 4, 32>(bytes, srcBytes, width, height, pal, rgbaOut); break;
    case GX_TF_RGBA8: DecodeTiles<GX_TF_RGBA8, 4, 4, 64>(bytes, srcBytes, width, height, pal, rgbaOut); break;
    case GX_TF_C4: DecodeTiles<GX_TF_C4, 8, 8, 32>(bytes, srcBytes, width, height, pal, rgbaOut); break;
    case GX_TF_C8: DecodeTiles<GX_TF_C8, 8, 4, 32>(bytes, srcBytes, width, height, pal, rgbaOut); break;
    case GX_TF_C14X2: DecodeTiles<GX_TF_C14X2, 4, 4, 32>(bytes, srcBytes, width, height, pal, rgbaOut); break;
    // CMPR is the one decodable format not named above.
    default: DecodeTiles<GX_TF_CMPR, 8, 8, 32>(bytes, srcBytes, width, height, pal, rgbaOut); break;
  }
  return true;
}

// Passing the full tile-rounded size makes every tile count as present, so src must hold all of
// it.
bool GXHostDecodeTexture(uint32_t format, const void* src, uint32_t width, uint32_t height,
                         const void* tlut, uint32_t tlutFormat, uint32_t tlutEntries,
                         uint8_t* rgbaOut) {
  return GXHostDecodeTextureBounded(format, src, GXHostTextureSize(format, width, height), width,
                                    height, tlut, tlutFormat, tlutEntries, rgbaOut);
}

bool GXHostDecodeTexel(uint32_t format, const void* src, uint32_t width, uint32_t height,
                       uint32_t x, uint32_t y, const void* tlut, uint32_t tlutFormat,
                       uint32_t tlutEntries, uint8_t* rgbaOut) {
  // Formats are tested before coordinates, so a bad format gives magenta even outside the image.
  // It also means LayoutOf below cannot fail, as every decodable format has a layout.
  if (!Decodable(format) || !ValidPalette(format, tlutFormat)) {
    Put(rgbaOut, kMagenta);
    return false;
  }
  if (x >= width || y >= height) {
    Put(rgbaOut, kTransparent);
    return false;
  }
  TileLayout l;
  LayoutOf(format, &l);
  const uint64_t tilesX = (width + l.tileWidth - 1) / l.tileWidth;
  // Tiles are counted row by row. In an I8 image 20 wide there are 3 tiles across, so texel (9, 5)
  // is in tile 1 * 3 + 1 = 4, at byte 128, as its texel (1, 1).
  const uint64_t tile = (y / l.tileHeight) * tilesX + x / l.tileWidth;
  const uint8_t* t = static_cast<const uint8_t*>(src) + tile * l.tileBytes;
  const Palette pal = {static_cast<const uint8_t*>(tlut), tlutFormat, tlutEntries};
  Put(rgbaOut, TileTexel(format, t, x % l.tileWidth, y % l.tileHeight, pal));
  return true;
}
