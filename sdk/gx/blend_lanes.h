// BlendAndWrite for eight pixels side by side: the same integer arithmetic
// per lane (blend factors, subtract, logic ops, destination alpha, update
// masks and the pixel format's quantisation), so the words are bit for bit
// those of a pixel at a time.
#pragma once

#include "sdk/gx/lanes.h"
#include "sdk/gx/state.h"

namespace sdk::gx {

// One blend factor of channel c for eight pixels; src and dst are the four
// channels of each side, 0 .. 255.
GX_LANE_INLINE LaneI BlendFactor(uint32_t f, const LaneI src[4], const LaneI dst[4], int c, bool isSrc) {
  switch (f) {
    case GX_BL_ZERO: return SplatI(0);
    case GX_BL_ONE: return SplatI(255);
    case GX_BL_SRCCLR: return isSrc ? dst[c] : src[c];  // the other colour
    case GX_BL_INVSRCCLR: return 255 - (isSrc ? dst[c] : src[c]);
    case GX_BL_SRCALPHA: return src[3];
    case GX_BL_INVSRCALPHA: return 255 - src[3];
    case GX_BL_DSTALPHA: return dst[3];
    default: return 255 - dst[3];
  }
}

GX_LANE_INLINE LaneI LogicLanes(uint32_t op, LaneI s, LaneI d) {
  switch (op) {
    case GX_LO_CLEAR: return SplatI(0);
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
    default: return SplatI(255);
  }
}

// The words the state writes for eight shaded colours (any value; the low
// byte counts) over the frame-buffer words dstWords.
GX_LANE_INLINE LaneU BlendLanes(const PixelState& st, const LaneI color[4], LaneU dstWords) {
  LaneI src[4], dst[4], out[4];
  GX_UNROLL
  for (int c = 0; c < 4; ++c) {
    src[c] = color[c] & 255;
    dst[c] = LaneI(dstWords >> (8 * c)) & 255;
  }
  switch (st.blendType) {
    case GX_BM_BLEND:
      GX_UNROLL
      for (int c = 0; c < 4; ++c) {
        LaneI sf = BlendFactor(st.blendSrc, src, dst, c, true);
        LaneI df = BlendFactor(st.blendDst, src, dst, c, false);
        sf += sf >> 7;
        df += df >> 7;
        const LaneI v = (src[c] * sf + dst[c] * df + 128) >> 8;
        out[c] = v > 255 ? SplatI(255) : v;
      }
      break;
    case GX_BM_SUBTRACT:
      GX_UNROLL
      for (int c = 0; c < 4; ++c) {
        const LaneI v = dst[c] - src[c];
        out[c] = v < 0 ? SplatI(0) : v;
      }
      break;
    case GX_BM_LOGIC:
      GX_UNROLL
      for (int c = 0; c < 4; ++c) out[c] = LogicLanes(st.logicOp, src[c], dst[c]) & 255;
      break;
    default:
      GX_UNROLL
      for (int c = 0; c < 4; ++c) out[c] = src[c];
      break;
  }
  if (st.dstAlphaEnable) out[3] = SplatI(st.dstAlpha);
  if (!st.colorUpdate) {
    out[0] = dst[0];
    out[1] = dst[1];
    out[2] = dst[2];
  }
  if (!st.alphaUpdate) out[3] = dst[3];
  // QuantizeColor: what the pixel format keeps.
  switch (st.pixelFmt) {
    case GX_PF_RGBA6_Z24:
      GX_UNROLL
      for (int c = 0; c < 4; ++c) out[c] = (out[c] & 0xFC) | out[c] >> 6;
      break;
    case GX_PF_RGB565_Z16:
      out[0] = (out[0] & 0xF8) | out[0] >> 5;
      out[1] = (out[1] & 0xFC) | out[1] >> 6;
      out[2] = (out[2] & 0xF8) | out[2] >> 5;
      out[3] = SplatI(255);
      break;
    default:
      out[3] = SplatI(255);  // no alpha kept: reads back opaque
      break;
  }
  return LaneU(out[0]) | LaneU(out[1]) << 8 | LaneU(out[2]) << 16 | LaneU(out[3]) << 24;
}

}  // namespace sdk::gx
