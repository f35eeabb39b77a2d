/*
 * Combines a shaded colour with the frame buffer word under it and works out fog. BlendAndWrite is
 * the general path: it reads the old word, blends or applies a logic op, restores masked channels
 * and ends in QuantizeColor, so a stored word already holds what the pixel format keeps.
 * ChooseWriteMode picks shortcuts for WritePixel, which must store the same word as the general
 * path would.
 */
#include "sdk/gx/pixel_engine.h"

#include <cstring>

namespace sdk::gx {
namespace {

Efb gEfb;

// Gives a weight of 0 to 255 for channel c. isSrc matters only to the two colour factors, whose
// codes mean the destination's colour when weighing the source and the reverse otherwise.
inline uint32_t Factor(uint32_t f, const uint8_t src[4], const uint8_t dst[4], int c, bool isSrc) {
  switch (f) {
    case GX_BL_ZERO: return 0;
    case GX_BL_ONE: return 255;
    case GX_BL_SRCCLR: return isSrc ? dst[c] : src[c];  // the other colour
    case GX_BL_INVSRCCLR: return 255 - (isSrc ? dst[c] : src[c]);
    case GX_BL_SRCALPHA: return src[3];
    case GX_BL_INVSRCALPHA: return 255 - src[3];
    case GX_BL_DSTALPHA: return dst[3];
    default: return 255 - dst[3];
  }
}

// The operators work on promoted ints; returning uint8_t drops the high bits that ~ sets.
inline uint8_t Logic(uint32_t op, uint8_t s, uint8_t d) {
  switch (op) {
    case GX_LO_CLEAR: return 0;
    case GX_LO_AND: return s & d;
    case GX_LO_REVAND: return s & ~d;
    case GX_LO_COPY: return s;
    case GX_LO_INVAND: return ~s & d;
    case GX_LO_NOOP: return d;
    case GX_LO_XOR: return s ^ d;
    case GX_LO_OR: return s | d;
    case GX_LO_NOR: return ~(s | d);
    case GX_LO_EQUIV: return ~(s ^ d);
    case GX_LO_INV: return ~d;
    case GX_LO_REVOR: return s | ~d;
    case GX_LO_INVCOPY: return ~s;
    case GX_LO_INVOR: return ~s | d;
    case GX_LO_NAND: return ~(s & d);
    default: return 255;
  }
}

}  // namespace

Efb& TheEfb() { return gEfb; }

void ResetEfb() {
  for (uint32_t& c : gEfb.color) c = 0xFF000000u;
  for (uint32_t& d : gEfb.depth) d = 0xFFFFFFu;
}

uint32_t QuantizeColor(uint32_t pixelFmt, uint32_t rgba) {
  uint8_t c[4];
  std::memcpy(c, &rgba, 4);
  switch (pixelFmt) {
    case GX_PF_RGBA6_Z24:
      // The top bits refill the dropped low ones, so 255 stays 255 and 128 becomes 130. Quantizing
      // a second time changes nothing.
      for (int i = 0; i < 4; ++i) c[i] = uint8_t((c[i] & 0xFC) | (c[i] >> 6));
      break;
    case GX_PF_RGB565_Z16:
      c[0] = uint8_t((c[0] & 0xF8) | (c[0] >> 5));
      c[1] = uint8_t((c[1] & 0xFC) | (c[1] >> 6));
      c[2] = uint8_t((c[2] & 0xF8) | (c[2] >> 5));
      c[3] = 255;
      break;
    default:
      c[3] = 255;  // no alpha kept: reads back opaque
      break;
  }
  uint32_t out;
  std::memcpy(&out, c, 4);
  return out;
}

int32_t FogFactor(const PixelState& st, uint32_t z, int32_t x) {
  const uint32_t type = st.fogType;
  if (type == GX_FOG_NONE) return 0;
  const float zf = float(z) / 16777215.0f;
  float fog;
  const float range = st.fogEnd - st.fogStart;
  // An empty fog range would divide by zero below, so it means no fog.
  if (range == 0.0f) return 0;
  if (type < GX_FOG_ORTHO_LIN) {
    // Eye depth from the non-linear depth value, then the linear ramp.
    const float n = st.fogNear, f = st.fogFar;
    if (f == n) return 0;
    // Undoes the perspective depth: zf 0 gives the near plane and 1 the far plane. With near 1 and
    // far 100, zf 0.5 gives 100 / 50.5, about 1.98.
    const float denom = f - zf * (f - n);
    float eye = denom != 0.0f ? (f * n) / denom : f;
    if (st.fogRangeAdj) {
      int32_t dx = x - int32_t(st.fogCenter);
      if (dx < 0) dx = -dx;
      // One table entry serves 32 columns on either side of the centre, and 256 in it means a
      // factor of 1. A pixel 100 columns away uses entry 3; from 288 on, entry 9.
      const uint32_t i = uint32_t(dx) >> 5;
      eye *= float(st.fogTable[i > 9 ? 9 : i]) / 256.0f;
    }
    fog = (eye - st.fogStart) / range;
  } else {
    const float eye = st.fogNear + zf * (st.fogFar - st.fogNear);
    fog = (eye - st.fogStart) / range;
  }
  fog = fog < 0.0f ? 0.0f : (fog > 1.0f ? 1.0f : fog);
  // The low three bits pick the curve for both projections. At full fog, case 4 gives 1 - 1/256,
  // hence a factor of 255, not 256.
  switch (type & 7) {
    case 4: fog = 1.0f - std::exp2(-8.0f * fog); break;
    case 5: fog = 1.0f - std::exp2(-8.0f * fog * fog); break;
    case 6: fog = std::exp2(-8.0f * (1.0f - fog)); break;
    case 7: fog = std::exp2(-8.0f * (1.0f - fog) * (1.0f - fog)); break;
    default: break;
  }
  return int32_t(fog * 256.0f + 0.5f);
}

void ApplyFog(const PixelState& st, uint32_t z, int32_t x, uint8_t color[4]) {
  const int32_t f = FogFactor(st, z, x);
  if (f == 0) return;
  // Alpha is left alone. The weights add up to 256, so a factor of 256 yields exactly the fog
  // colour.
  for (int c = 0; c < 3; ++c)
    color[c] = uint8_t((int32_t(color[c]) * (256 - f) + int32_t(st.fogColor[c]) * f + 128) >> 8);
}

void BlendAndWrite(const PixelState& st, const uint8_t src[4], uint32_t* dstWord) {
  uint8_t dst[4];
  std::memcpy(dst, dstWord, 4);
  uint8_t out[4];
  switch (st.blendType) {
    case GX_BM_BLEND:
      for (int c = 0; c < 4; ++c) {
        uint32_t sf = Factor(st.blendSrc, src, dst, c, true);
        uint32_t df = Factor(st.blendDst, src, dst, c, false);
        // Stretches 255 to 256 so that full weight keeps a channel exact. Source 200 at alpha 128
        // over 100 has weights 129 and 127, giving 150. Weights such as one plus one can pass 255,
        // hence the clamp.
        sf += sf >> 7;
        df += df >> 7;
        const uint32_t v = (src[c] * sf + dst[c] * df + 128) >> 8;
        out[c] = uint8_t(v > 255 ? 255 : v);
      }
      break;
    case GX_BM_SUBTRACT:
      for (int c = 0; c < 4; ++c) {
        const int32_t v = int32_t(dst[c]) - int32_t(src[c]);
        out[c] = uint8_t(v < 0 ? 0 : v);
      }
      break;
    case GX_BM_LOGIC:
      for (int c = 0; c < 4; ++c) out[c] = Logic(st.logicOp, src[c], dst[c]);
      break;
    default:
      std::memcpy(out, src, 4);
      break;
  }
  // The constant alpha goes in before the masks, so a disabled alpha update still keeps the old
  // alpha.
  if (st.dstAlphaEnable) out[3] = st.dstAlpha;
  if (!st.colorUpdate) { out[0] = dst[0]; out[1] = dst[1]; out[2] = dst[2]; }
  if (!st.alphaUpdate) out[3] = dst[3];
  uint32_t word;
  std::memcpy(&word, out, 4);
  *dstWord = QuantizeColor(st.pixelFmt, word);
}

WriteMode ChooseWriteMode(const PixelState& st) {
  // Formats other than these two keep no alpha (it reads back opaque), so the
  // alpha update, the destination alpha and the blended alpha are never seen.
  const bool noAlpha = st.pixelFmt != GX_PF_RGBA6_Z24 && st.pixelFmt != GX_PF_RGB565_Z16;
  if (!noAlpha) return WriteMode::kGeneral;
  // Blending and the alpha update change only what the format does not keep.
  if (!st.colorUpdate) return WriteMode::kKeepColor;
  // Must match the default case of BlendAndWrite's switch, which copies the source.
  const bool plain = st.blendType != GX_BM_BLEND && st.blendType != GX_BM_SUBTRACT &&
                     st.blendType != GX_BM_LOGIC;
  if (plain) return WriteMode::kOpaqueCopy;
  if (st.blendType == GX_BM_BLEND && st.blendSrc == GX_BL_SRCALPHA &&
      st.blendDst == GX_BL_INVSRCALPHA)
    return WriteMode::kAlphaBlend;
  return WriteMode::kGeneral;
}

}  // namespace sdk::gx
