// The graphics processor's texture formats: sizes, decoding and encoding.
//
// Texture data stays exactly as the console lays it out in memory: big-endian,
// cut into tiles of 32 bytes (RGBA8: 64, an AR half then a GB half) stored left
// to right, top to bottom, each tile's texels row by row. The rasteriser works on
// plain RGBA8 (4 bytes a texel, row-major), so these functions convert between
// the two. Every function bounds its reads by the tile-rounded size of the image,
// so a texture pointer at the end of a buffer never reads past it.
#pragma once

#include <cstdint>

// Texel formats, with the hardware's values.
enum GXTexFmt : uint32_t {
  GX_TF_I4 = 0x0,
  GX_TF_I8 = 0x1,
  GX_TF_IA4 = 0x2,
  GX_TF_IA8 = 0x3,
  GX_TF_RGB565 = 0x4,
  GX_TF_RGB5A3 = 0x5,
  GX_TF_RGBA8 = 0x6,
  GX_TF_C4 = 0x8,
  GX_TF_C8 = 0x9,
  GX_TF_C14X2 = 0xA,
  GX_TF_CMPR = 0xE,

  // Copy-only formats: what a frame-buffer copy writes when one channel (or two)
  // goes into an intensity-style layout. R4 is laid out as I4, RA4 as IA4, RA8 /
  // RG8 / GB8 as IA8 (second-named channel in the first byte, like IA8's alpha),
  // A8 / R8 / G8 / B8 as I8; the texture is then read back with that layout.
  GX_CTF_R4 = 0x20,
  GX_CTF_RA4 = 0x22,
  GX_CTF_RA8 = 0x23,
  GX_CTF_A8 = 0x27,
  GX_CTF_R8 = 0x28,
  GX_CTF_G8 = 0x29,
  GX_CTF_B8 = 0x2A,
  GX_CTF_RG8 = 0x2B,
  GX_CTF_GB8 = 0x2C,
};

// Palette entry formats (16-bit big-endian entries).
enum GXTlutFmt : uint32_t {
  GX_TL_IA8 = 0x0,
  GX_TL_RGB565 = 0x1,
  GX_TL_RGB5A3 = 0x2,
};

// Bytes of one level of width x height texels in the format, rounded up to whole
// tiles. 0 for an unknown format, a side of 0, or a size beyond 32 bits.
uint32_t GXHostTextureSize(uint32_t format, uint32_t width, uint32_t height);

// Offset of mip level `level` from the start of the texture data, and the bytes
// of levels 0 .. levels-1: levels follow each other without gaps, each one tile-
// rounded, level k being max(1, width >> k) by max(1, height >> k).
uint32_t GXHostMipLevelOffset(uint32_t format, uint32_t width, uint32_t height, uint32_t level);
uint32_t GXHostMipChainSize(uint32_t format, uint32_t width, uint32_t height, uint32_t levels);

// True for C4, C8 and C14X2, which read their colours from a palette.
bool GXHostIsPaletteFormat(uint32_t format);

// Decodes one level of a texture format (0 to 14) into width x height RGBA8
// texels, row-major. Intensity gives r = g = b = I (alpha 255 unless the format
// has alpha); narrow fields widen by bit replication. Palette formats look their
// index up in `tlut` (`tlutEntries` 16-bit big-endian entries of `tlutFormat`);
// an index at or beyond tlutEntries (or a null tlut) gives transparent black.
// Reads at most GXHostTextureSize(format, width, height) bytes of src. A side of
// 0 writes nothing. An unknown format or palette format fills the output with
// magenta and returns false; so does a size beyond 32 bits (without writing).
bool GXHostDecodeTexture(uint32_t format, const void* src, uint32_t width, uint32_t height,
                         const void* tlut, uint32_t tlutFormat, uint32_t tlutEntries,
                         uint8_t* rgbaOut);

// The same, for a texture whose data may be cut short: only the first srcBytes
// bytes of src are read; the texels of the missing part decode as if its bytes
// were 0. The sampler uses it where a texture runs into the end of memory.
bool GXHostDecodeTextureBounded(uint32_t format, const void* src, uint32_t srcBytes,
                                uint32_t width, uint32_t height, const void* tlut,
                                uint32_t tlutFormat, uint32_t tlutEntries, uint8_t* rgbaOut);

// Decodes the single texel (x, y) of a texture into rgbaOut[0..3], for samplers
// that fetch on demand. Coordinates outside the image give transparent black and
// false; so does an unknown format (with magenta).
bool GXHostDecodeTexel(uint32_t format, const void* src, uint32_t width, uint32_t height,
                       uint32_t x, uint32_t y, const void* tlut, uint32_t tlutFormat,
                       uint32_t tlutEntries, uint8_t* rgbaOut);

// Encodes width x height RGBA8 texels (row-major) into the tiled layout of the
// format, writing exactly GXHostTextureSize(format, width, height) bytes to dst;
// texels of partial tiles beyond the image are 0. Narrow fields keep the top
// bits of each channel. Intensity is the luma (77 R + 150 G + 29 B) / 256,
// rounded, so grey keeps its value. RGB5A3 writes opaque 5-5-5 when the alpha's
// top three bits are all set, else 4-4-4 with a 3-bit alpha. Encodable: I4, I8,
// IA4, IA8, RGB565, RGB5A3, RGBA8 and the GX_CTF_ formats. Any other format (the
// palette formats, CMPR, unknown) writes nothing and returns false; a side of 0
// writes nothing and returns true.
bool GXHostEncodeTexture(uint32_t format, const uint8_t* rgba, uint32_t width, uint32_t height,
                         void* dst);
