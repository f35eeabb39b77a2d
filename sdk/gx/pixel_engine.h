// Pixel engine: the embedded frame buffer and what happens to a shaded pixel
// there (alpha compare, depth test and update, fog, blending and logic ops,
// update masks), plus its pixel counters.
#pragma once

#include <cmath>
#include <cstdint>

#include "sdk/gx/state.h"

namespace sdk::gx {

// The embedded frame buffer at the largest size the render modes use.
struct Efb {
  static constexpr int32_t kWidth = 640;
  static constexpr int32_t kHeight = 528;
  uint32_t color[kWidth * kHeight];  // bytes r, g, b, a in memory order
  uint32_t depth[kWidth * kHeight];  // 24-bit
};
Efb& TheEfb();
// Black and the far depth, as after a clear (GXInit does it).
void ResetEfb();

struct PixelCounters {
  uint64_t topIn = 0, topOut = 0, bottomIn = 0, bottomOut = 0, clearIn = 0, copyClocks = 0;
  uint64_t shaded = 0;
  void Add(const PixelCounters& o) {
    topIn += o.topIn; topOut += o.topOut; bottomIn += o.bottomIn; bottomOut += o.bottomOut;
    clearIn += o.clearIn; copyClocks += o.copyClocks; shaded += o.shaded;
  }
};

inline bool DepthTest(uint32_t func, uint32_t z, uint32_t dst) {
  switch (func) {
    case GX_NEVER: return false;
    case GX_LESS: return z < dst;
    case GX_EQUAL: return z == dst;
    case GX_LEQUAL: return z <= dst;
    case GX_GREATER: return z > dst;
    case GX_NEQUAL: return z != dst;
    case GX_GEQUAL: return z >= dst;
    default: return true;
  }
}

inline bool AlphaCompare1(uint32_t func, uint32_t a, uint32_t ref) { return DepthTest(func, a, ref); }

inline bool AlphaTest(const PixelState& st, uint32_t a) {
  const bool p0 = AlphaCompare1(st.alphaComp0, a, st.alphaRef0);
  const bool p1 = AlphaCompare1(st.alphaComp1, a, st.alphaRef1);
  switch (st.alphaOp) {
    case GX_AOP_AND: return p0 && p1;
    case GX_AOP_OR: return p0 || p1;
    case GX_AOP_XOR: return p0 != p1;
    default: return p0 == p1;
  }
}

// Fog factor 0..256 for a pixel at depth z (24-bit) and column x.
int32_t FogFactor(const PixelState& st, uint32_t z, int32_t x);
void ApplyFog(const PixelState& st, uint32_t z, int32_t x, uint8_t color[4]);

// Blends (or logic-combines) src into the frame buffer word, honouring the
// update masks and the pixel format; writes the result back.
void BlendAndWrite(const PixelState& st, const uint8_t src[4], uint32_t* dst);

// The value a pixel format keeps of a colour.
uint32_t QuantizeColor(uint32_t pixelFmt, uint32_t rgba);

// How a draw state writes its pixels, chosen once per state: the common cases
// skip the general blender.
enum class WriteMode : uint8_t {
  kGeneral,     // BlendAndWrite
  kOpaqueCopy,  // no blending, colour written, format without alpha
  kAlphaBlend,  // source alpha over inverse source alpha, colour written, format without alpha
  kKeepColor,   // colour not written, format without alpha: the word stays, read back opaque
};
WriteMode ChooseWriteMode(const PixelState& st);

inline void WritePixel(const PixelState& st, WriteMode mode, const uint8_t src[4], uint32_t* dst) {
  if (mode == WriteMode::kKeepColor) {
    *dst |= 0xFF000000u;
    return;
  }
  if (mode == WriteMode::kOpaqueCopy) {
    *dst = (uint32_t(src[0]) | uint32_t(src[1]) << 8 | uint32_t(src[2]) << 16) | 0xFF000000u;
    return;
  }
  if (mode == WriteMode::kAlphaBlend) {
    const uint32_t d = *dst;
    uint32_t sf = src[3], df = 255 - sf;
    sf += sf >> 7;
    df += df >> 7;
    uint32_t word = 0xFF000000u;
    for (int c = 0; c < 3; ++c) {
      const uint32_t v = (src[c] * sf + ((d >> (8 * c)) & 255) * df + 128) >> 8;
      word |= (v > 255 ? 255 : v) << (8 * c);
    }
    *dst = word;
    return;
  }
  BlendAndWrite(st, src, dst);
}

}  // namespace sdk::gx
