/*
 * Holds the tile geometry of the formats and works out from it how many bytes a level or a mip
 * chain takes. Copy formats are first mapped to the texture format they are stored as, so one
 * table serves both. Sizes are summed in 64 bits and narrowed at the end, where 0 stands for
 * failure. The decoder and encoder take their tile shapes or size checks from here.
 */
#include "sdk/gx/texfmt/texfmt_layout.h"

#include "sdk/gx/texfmt/texfmt.h"

namespace sdk::texfmt {

uint32_t StorageFormat(uint32_t format) {
  switch (format) {
    case GX_CTF_R4: return GX_TF_I4;
    case GX_CTF_RA4: return GX_TF_IA4;
    case GX_CTF_RA8:
    case GX_CTF_RG8:
    case GX_CTF_GB8: return GX_TF_IA8;
    case GX_CTF_A8:
    case GX_CTF_R8:
    case GX_CTF_G8:
    case GX_CTF_B8: return GX_TF_I8;
    default: return format;
  }
}

// Each shape is the texel size times the tile area: 8 x 8 at 4 bits, 8 x 4 at 8 bits and 4 x 4 at
// 16 bits all make 32 bytes, and 4 x 4 at 32 bits makes 64. On failure out is left as it was.
bool LayoutOf(uint32_t format, TileLayout* out) {
  switch (StorageFormat(format)) {
    case GX_TF_I4:
    case GX_TF_C4:
    case GX_TF_CMPR: *out = {8, 8, 32}; return true;
    case GX_TF_I8:
    case GX_TF_IA4:
    case GX_TF_C8: *out = {8, 4, 32}; return true;
    case GX_TF_IA8:
    case GX_TF_RGB565:
    case GX_TF_RGB5A3:
    case GX_TF_C14X2: *out = {4, 4, 32}; return true;
    case GX_TF_RGBA8: *out = {4, 4, 64}; return true;
    default: return false;
  }
}

bool ChannelsOf(uint32_t format, Source* out) {
  switch (format) {
    case GX_TF_I4:
    case GX_TF_I8:
    case GX_TF_IA4:
    case GX_TF_IA8: *out = {kLuma, kA}; return true;
    case GX_TF_RGB565:  // the colour formats read every channel themselves
    case GX_TF_RGB5A3:
    case GX_TF_RGBA8:
    case GX_CTF_R4:
    case GX_CTF_R8:
    case GX_CTF_RA4:
    case GX_CTF_RA8: *out = {kR, kA}; return true;
    case GX_CTF_A8: *out = {kA, kA}; return true;
    case GX_CTF_G8: *out = {kG, kA}; return true;
    case GX_CTF_B8: *out = {kB, kA}; return true;
    case GX_CTF_RG8: *out = {kR, kG}; return true;
    case GX_CTF_GB8: *out = {kG, kB}; return true;
    default: return false;
  }
}

}  // namespace sdk::texfmt

using sdk::texfmt::LayoutOf;
using sdk::texfmt::TileLayout;

namespace {

// Partial tiles count whole: a 10 x 9 I4 image takes 2 x 2 tiles, 128 bytes.
uint64_t LevelSize64(const TileLayout& l, uint64_t width, uint64_t height) {
  const uint64_t tilesX = (width + l.tileWidth - 1) / l.tileWidth;
  const uint64_t tilesY = (height + l.tileHeight - 1) / l.tileHeight;
  return tilesX * tilesY * l.tileBytes;
}

uint32_t LevelSide(uint32_t side, uint32_t level) {
  // Shifting a 32-bit value by 32 or more is undefined in C++, so such levels go straight to the
  // minimum side of 1.
  const uint32_t s = level >= 32 ? 0 : side >> level;
  return s == 0 ? 1 : s;
}

// Bytes of the first `levels` levels, or UINT64_MAX when a side is 0 or the
// format is unknown.
uint64_t ChainSize64(uint32_t format, uint32_t width, uint32_t height, uint32_t levels) {
  TileLayout l;
  if (!LayoutOf(format, &l) || width == 0 || height == 0) return UINT64_MAX;
  uint64_t total = 0;
  for (uint32_t k = 0; k < levels; ++k) {
    total += LevelSize64(l, LevelSide(width, k), LevelSide(height, k));
    // Past 1 x 1 every level is one tile; no need to walk a silly level count.
    if (LevelSide(width, k) == 1 && LevelSide(height, k) == 1) {
      // An I8 texture of 4 x 4 with 10 levels reaches 1 x 1 at k = 2 with 96 bytes counted, then
      // adds 7 * 32 for a total of 320.
      total += static_cast<uint64_t>(levels - k - 1) * l.tileBytes;
      break;
    }
  }
  return total;
}

// Too large a value becomes 0 rather than the maximum, and so does the UINT64_MAX that ChainSize64
// returns for bad input.
uint32_t Clamp32(uint64_t v) { return v > UINT32_MAX ? 0 : static_cast<uint32_t>(v); }

}  // namespace

uint32_t GXHostTextureSize(uint32_t format, uint32_t width, uint32_t height) {
  TileLayout l;
  if (!LayoutOf(format, &l) || width == 0 || height == 0) return 0;
  return Clamp32(LevelSize64(l, width, height));
}

// A level starts where the levels before it end. For a 16 x 16 I8 texture, level 2 lies at 256 +
// 64 = 320, and level 0 sums nothing and gives 0.
uint32_t GXHostMipLevelOffset(uint32_t format, uint32_t width, uint32_t height, uint32_t level) {
  return Clamp32(ChainSize64(format, width, height, level));
}

uint32_t GXHostMipChainSize(uint32_t format, uint32_t width, uint32_t height, uint32_t levels) {
  return Clamp32(ChainSize64(format, width, height, levels));
}

bool GXHostIsPaletteFormat(uint32_t format) {
  return format == GX_TF_C4 || format == GX_TF_C8 || format == GX_TF_C14X2;
}
