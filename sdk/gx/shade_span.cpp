#include "sdk/gx/shade_span.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "sdk/gx/blend_lanes.h"

namespace sdk::gx {
namespace {

constexpr LaneI kLaneIndex = {0, 1, 2, 3, 4, 5, 6, 7};
// The centres x + i + 0.5 of a chunk's columns from column x. Columns of the
// frame buffer and their centres are exact in a float, so stepping them by a
// chunk is exact too, and each pixel's offset from a plane's origin is
// rounded once, as from the centre worked out anew.
GX_LANE_INLINE LaneF CentresFrom(int32_t x) { return ToFloat(x + kLaneIndex) + 0.5f; }

// Two lane operations in the forms the AVX2 build of the span loops gives
// them: the compiler builds the generic forms from compares and blends,
// where one instruction each does the same. Written in assembly, as the
// gathers of the texture sampler are, so that they are built only where
// kAvx2 holds.
// a < b ? a : b, or with kMax a > b ? a : b, of lanes of floats, ints or
// doubles: what the minimum and maximum instructions give, not a number and
// signed zeros included.
template <bool kAvx2, bool kMax, class V> GX_LANE_INLINE V Extreme(V a, V b) {
#if defined(__x86_64__) && (defined(__AVX2__) || !defined(__clang__))
  if constexpr (kAvx2) {
    V r;
    if constexpr (std::is_same_v<V, LaneF> && !kMax) asm("vminps %2, %1, %0" : "=x"(r) : "x"(a), "x"(b));
    else if constexpr (std::is_same_v<V, LaneI> && kMax) asm("vpmaxsd %2, %1, %0" : "=x"(r) : "x"(a), "x"(b));
    else if constexpr (std::is_same_v<V, HalfD> && !kMax) asm("vminpd %2, %1, %0" : "=x"(r) : "x"(a), "x"(b));
    else if constexpr (std::is_same_v<V, HalfD> && kMax) asm("vmaxpd %2, %1, %0" : "=x"(r) : "x"(a), "x"(b));
    else static_assert(!kAvx2, "no single instruction for these lanes");
    return r;
  }
#endif
  if constexpr (kMax) return a > b ? a : b;
  else return a < b ? a : b;
}
// LaneBits in one instruction.
template <bool kAvx2> GX_LANE_INLINE uint32_t Bits(LaneI mask) {
#if defined(__x86_64__) && (defined(__AVX2__) || !defined(__clang__))
  if constexpr (kAvx2) {
    uint32_t r;
    asm("vmovmskps %1, %0" : "=r"(r) : "x"(mask));
    return r;
  }
#endif
  return LaneBits(mask);
}

// A plane's value c + a * fx + b * fy along one row, its row's term b * fy
// worked out once and the sum taken in that order. Held in locals, the
// plane's terms stay in registers across the row's frame-buffer stores,
// which could otherwise alias the planes and force them to be read again.
struct RowPlane {
  LaneF a, c, by;
};
GX_LANE_INLINE RowPlane PlaneOfRow(float a, float b, float c, float fy) {
  return {SplatF(a), SplatF(c), SplatF(b * fy)};
}
GX_LANE_INLINE RowPlane PlaneOfRow(const float* p, float fy) { return PlaneOfRow(p[0], p[1], p[2], fy); }
// Channel k of a lit colour's planes (the colour's four a, then b, then c).
GX_LANE_INLINE RowPlane LitPlaneOfRow(const float* p, int k, float fy) { return PlaneOfRow(p[k], p[4 + k], p[8 + k], fy); }
GX_LANE_INLINE LaneF At(const RowPlane& p, LaneF fx) { return p.c + p.a * fx + p.by; }
GX_LANE_INLINE LaneF Eval(const float* p, LaneF fx, float fy) { return At(PlaneOfRow(p, fy), fx); }
GX_LANE_INLINE LaneF Reciprocal(LaneF v) { return v != 0.0f ? 1.0f / v : SplatF(0.0f); }

// A lit colour channel at eight pixels, from its plane along the row and the
// pixels' w; `clamp` false where every pixel that counts lies in 0..255
// already (LitInside).
template <bool kAvx2>
GX_LANE_INLINE LaneI LitLanes(const RowPlane& p, LaneF fx, LaneF w, bool clamp = true) {
  const LaneF v = At(p, fx) * w;
  if (!clamp) return ToInt(v + 0.5f);
  // Rounded after the top clamp, so that it fits an int; not-a-number passes
  // the clamp and converts to the least int, which reads as 0 like anything at
  // or below it.
  const LaneI rounded = ToInt(Extreme<kAvx2, false>(SplatF(255.0f), v) + 0.5f);
  return Extreme<kAvx2, true>(rounded, SplatI(0));
}
// Whether the four channels of each lit colour in mask (planes from p, 12
// floats a colour) lie in 0..255 at every pixel of columns [xl, xr], with one
// w for the whole span. Each step of the sum rounds monotonically and w is
// one value, so a channel runs one way along the row and its end pixels bound
// the rest; with finite ends nothing in between overflows or is not a number.
inline bool LitInside(const float* p, uint32_t mask, float x0, int32_t xl, int32_t xr, float fy, float w) {
  const float fl = float(xl) + 0.5f - x0, fr = float(xr) + 0.5f - x0;
  for (uint32_t c = 0; mask >> c; ++c) {
    if (!(mask & (1u << c))) continue;
    const float* q = p + c * 12;
    for (int k = 0; k < 4; ++k) {
      const float a = (q[8 + k] + q[k] * fl + q[4 + k] * fy) * w;
      const float b = (q[8 + k] + q[k] * fr + q[4 + k] * fy) * w;
      if (!(a >= 0.0f && a < 255.0f && b >= 0.0f && b < 255.0f)) return false;
    }
  }
  return true;
}

// LitInside under perspective, where a channel is its plane over 1 / w's:
// whether every pixel of columns [xl, xr] gives what the clamp would. The
// exact quotient of two planes runs one way where the lower one keeps its
// sign, so its values at the end columns bound the rest; each pixel's sums,
// reciprocal and product stray from it by at most `err` (each rounding is
// within 2^-24 of its result, 4 of them bounded by the sum of the terms'
// sizes). Ends within [-0.5, 255] and err below 0.25 leave every pixel within
// (-1.5, 255.5), where rounding gives 0..255 unclamped.
inline bool LitInsidePerspective(const float* oow, const float* p, uint32_t mask, float x0, int32_t xl,
                                 int32_t xr, float fy) {
  const float fl = float(xl) + 0.5f - x0, fr = float(xr) + 0.5f - x0;
  constexpr double kU = 4.0 / 16777216.0;
  const double f = std::max(__builtin_fabs(double(fl)), __builtin_fabs(double(fr)));
  const float oby = oow[1] * fy;
  const float dl = oow[2] + oow[0] * fl + oby, dr = oow[2] + oow[0] * fr + oby;
  const double dLow = std::min(__builtin_fabs(double(dl)), __builtin_fabs(double(dr)));
  const double dErr = kU * (__builtin_fabs(double(oow[0])) * f + __builtin_fabs(double(oow[2])) +
                            __builtin_fabs(double(oby)));
  // The lower plane keeps its sign: each end is further from 0 than either
  // end's error, so no pixel's is 0 or across it; and it stays far above the
  // values too small for relative errors.
  if (!((dl > 0.0f) == (dr > 0.0f) && dLow > 3.0 * dErr && dLow > 0x1p-100)) return false;
  const float wl = 1.0f / dl, wr = 1.0f / dr;
  const double below = dLow - 2.0 * dErr;
  for (uint32_t c = 0; mask >> c; ++c) {
    if (!(mask & (1u << c))) continue;
    const float* q = p + c * 12;
    for (int k = 0; k < 4; ++k) {
      const float by = q[4 + k] * fy;
      const float a = (q[8 + k] + q[k] * fl + by) * wl, b = (q[8 + k] + q[k] * fr + by) * wr;
      const double nErr =
          kU * (__builtin_fabs(double(q[k])) * f + __builtin_fabs(double(q[8 + k])) + __builtin_fabs(double(by)));
      // And what a sum too small for relative errors may lose, over that 1 / w.
      const double err = (nErr + 256.0 * dErr) / below + 256.0 * kU + 0x1p-40;
      if (!(a >= -0.5f && a <= 255.0f && b >= -0.5f && b <= 255.0f && err < 0.25)) return false;
    }
  }
  return true;
}

// Interpolated values of eight pixels (perspective-correct colours and
// coordinates); only what the plan's environment reads is worked out.
// w is the reciprocal of the interpolated 1 / w at the eight pixels.
template <bool kAvx2>
GX_LANE_INLINE void Interpolate(const TriangleRecord& t, uint32_t colorMask, uint32_t coordMask,
                 uint32_t derivMask, LaneF fx, float fy, LaneF w, TevLaneInputs& in,
                 bool clampLit = true) {
  const float* oowP = t.planes;
  const float* colP = t.planes + 3;
  const float* texP = colP + t.numColors * 12;
  for (uint32_t c = 0; c < t.numColors; ++c) {
    if (!(colorMask & (1u << c))) continue;
    const float* p = colP + c * 12;
    GX_UNROLL
    for (int k = 0; k < 4; ++k) in.ras[c][k] = LitLanes<kAvx2>(LitPlaneOfRow(p, k, fy), fx, w, clampLit);
  }
  for (uint32_t i = 0; i < t.numTex; ++i) {
    if (!(coordMask & (1u << i))) continue;
    const float* ps = texP + i * 9;
    const float* pt = ps + 3;
    const float* pq = ps + 6;
    const bool projective = t.projective & (1u << i);
    LaneF s = Eval(ps, fx, fy) * w, tt = Eval(pt, fx, fy) * w;
    if (!(derivMask & (1u << i))) {
      if (projective) {
        const LaneF iq = Reciprocal(Eval(pq, fx, fy) * w);
        s *= iq;
        tt *= iq;
      }
      in.s[i] = s;
      in.t[i] = tt;
      continue;
    }
    // d(value)/dx of a perspective-interpolated value.
    LaneF dsdx = (ps[0] - s * oowP[0]) * w, dsdy = (ps[1] - s * oowP[1]) * w;
    LaneF dtdx = (pt[0] - tt * oowP[0]) * w, dtdy = (pt[1] - tt * oowP[1]) * w;
    if (projective) {
      const LaneF q = Eval(pq, fx, fy) * w;
      const LaneF dqdx = (pq[0] - q * oowP[0]) * w, dqdy = (pq[1] - q * oowP[1]) * w;
      const LaneF iq = Reciprocal(q);
      s *= iq;
      tt *= iq;
      dsdx = (dsdx - s * dqdx) * iq;
      dsdy = (dsdy - s * dqdy) * iq;
      dtdx = (dtdx - tt * dqdx) * iq;
      dtdy = (dtdy - tt * dqdy) * iq;
    }
    in.s[i] = s;
    in.t[i] = tt;
    in.dsdx[i] = dsdx;
    in.dsdy[i] = dsdy;
    in.dtdx[i] = dtdx;
    in.dtdy[i] = dtdy;
  }
}

// 24-bit depth of eight pixels from the triangle's depth plane, in two
// halves of four doubles; `clamp` false where every pixel that counts lies
// inside the range already (DepthInside).
constexpr double kDepthTop = 16777215.0;
// The depth plane along one row, as RowPlane: zc + za * fx + zb * fy.
struct RowDepth {
  HalfD a, c, by;
};
GX_LANE_INLINE RowDepth DepthOfRow(const TriangleRecord& t, float fy) {
  return {SplatHalfD(t.za), SplatHalfD(t.zc), SplatHalfD(t.zb * double(fy))};
}
// Four floats widened to doubles: one instruction in the AVX2 build, where the
// generic conversion is built from pairs.
template <bool kAvx2> GX_LANE_INLINE HalfD Widen(HalfF v) {
#if defined(__x86_64__) && (defined(__AVX2__) || !defined(__clang__))
  if constexpr (kAvx2) {
    HalfD r;
    asm("vcvtps2pd %1, %0" : "=x"(r) : "x"(v));
    return r;
  }
#endif
  return __builtin_convertvector(v, HalfD);
}
template <bool kAvx2> GX_LANE_INLINE HalfI DepthHalf(const RowDepth& d, HalfF fx, bool clamp) {
  const HalfD fxd = Widen<kAvx2>(fx);
  HalfD z = d.c + d.a * fxd + d.by;
  if (clamp) {
    // In the forms of the processor's max and min: not a number and anything
    // below zero give 0 (0.5 truncates to it as well).
    z = Extreme<kAvx2, true>(z, HalfD{});
    z = Extreme<kAvx2, false>(z, SplatHalfD(kDepthTop));
  }
  return __builtin_convertvector(z + 0.5, HalfI);
}
template <bool kAvx2> GX_LANE_INLINE LaneU Depth(const RowDepth& d, LaneF fx, bool clamp = true) {
  const HalfI lo = DepthHalf<kAvx2>(d, __builtin_shufflevector(fx, fx, 0, 1, 2, 3), clamp);
  const HalfI hi = DepthHalf<kAvx2>(d, __builtin_shufflevector(fx, fx, 4, 5, 6, 7), clamp);
  return LaneU(__builtin_shufflevector(lo, hi, 0, 1, 2, 3, 4, 5, 6, 7));
}
// Whether the depth of every pixel of columns [xl, xr] lies strictly inside
// 0..2^24-1. Each step of the plane's sum rounds monotonically, so the depth
// runs one way along the row and the end pixels bound the rest; with finite
// ends nothing in between overflows or is not a number.
inline bool DepthInside(const TriangleRecord& t, int32_t xl, int32_t xr, float fy) {
  auto at = [&](int32_t x) {
    const float fx = float(x) + 0.5f - t.x0;
    return t.zc + t.za * double(fx) + t.zb * double(fy);
  };
  const double a = at(xl), b = at(xr);
  return a > 0.0 && a < kDepthTop && b > 0.0 && b < kDepthTop;
}

template <bool kAvx2> GX_LANE_INLINE uint32_t DepthPasses(uint32_t func, LaneU z, LaneU dst) {
  switch (func) {
    case GX_NEVER: return 0;
    case GX_LESS: return Bits<kAvx2>(z < dst);
    case GX_EQUAL: return Bits<kAvx2>(z == dst);
    case GX_LEQUAL: return Bits<kAvx2>(z <= dst);
    case GX_GREATER: return Bits<kAvx2>(z > dst);
    case GX_NEQUAL: return Bits<kAvx2>(z != dst);
    case GX_GEQUAL: return Bits<kAvx2>(z >= dst);
    default: return 0xFFu;
  }
}

// The alpha compare of eight pixels, from the plan's table of what each
// alpha gives: bit i set for each lane that passes.
template <bool kAvx2> GX_LANE_INLINE uint32_t AlphaPasses(const PixelPlan& plan, LaneI alpha) {
  const LaneU a = LaneU(alpha & 255);
#if defined(__clang__)
  LaneU words;
  for (int i = 0; i < kLanes; ++i) words[i] = plan.alphaPass[a[i] >> 5];
#else
  LaneU table;
  std::memcpy(&table, plan.alphaPass, sizeof table);
  const LaneU words = __builtin_shuffle(table, a >> 5);
#endif
  // Each lane's bit moved to the top, where LaneBits reads it.
  return Bits<kAvx2>(LaneI(words << (31 - (a & 31))));
}

GX_LANE_INLINE LaneI ClampLanes(LaneI v, int32_t lo, int32_t hi) {
  const LaneI low = v < lo ? SplatI(lo) : v;
  return low > hi ? SplatI(hi) : low;
}

inline uint32_t Count(uint32_t bits) { return uint32_t(__builtin_popcount(bits)); }

// The environment of a state that has no compiled program, a pixel at a time.
GX_LANE_INLINE void RunTevEachLane(const PixelState& st, const TevLaneInputs& in, uint32_t live, LaneI color[4]) {
  TevInputs one;
  for (uint32_t bits = live; bits; bits &= bits - 1) {
    const int32_t i = __builtin_ctz(bits);
    for (int c = 0; c < 2; ++c)
      for (int k = 0; k < 4; ++k) one.ras[c][k] = in.ras[c][k][i];
    for (int j = 0; j < 8; ++j) {
      one.s[j] = in.s[j][i];
      one.t[j] = in.t[j][i];
      one.dsdx[j] = in.dsdx[j][i];
      one.dsdy[j] = in.dsdy[j][i];
      one.dtdx[j] = in.dtdx[j][i];
      one.dtdy[j] = in.dtdy[j][i];
    }
    uint8_t out[4];
    RunTev(st, one, out);
    for (int c = 0; c < 4; ++c) color[c][i] = out[c];
  }
}

// Colours blended by their alpha a (0..255) over dst, written opaque: red
// and blue side by side in the halves of src02, green in the low half of src1
// (the old alpha shares dst1 and the opaque top byte covers it). The factors
// a + a / 128 and (255 - a) + (255 - a) / 128 sum to 256, so a channel's sum
// is (src - dst) sf + 256 dst + 128, at most 255 * 256 + 128: it fits 16
// bits, needs no clamp, and the products may wrap modulo 65536 on the way.
GX_LANE_INLINE LaneU AlphaBlendWords(Lane16 src02, Lane16 src1, LaneU a, LaneU dst) {
  const LaneU sf = a + (a >> 7);
  const Lane16 sf2 = Lane16(sf | sf << 16);
  const Lane16 dst02 = Lane16(dst & 0x00FF00FFu), dst1 = Lane16(dst >> 8 & 0x00FF00FFu);
  const LaneU v02 = LaneU(((src02 - dst02) * sf2 + (dst02 << 8) + 128) >> 8);
  const LaneU v1 = LaneU(((src1 - dst1) * sf2 + (dst1 << 8) + 128) >> 8);
  return v02 | v1 << 8 | 0xFF000000u;
}

// The words a draw state writes for eight shaded pixels over what is there.
GX_LANE_INLINE LaneU Blend(const PixelState& st, WriteMode mode, const LaneI color[4], LaneU dst) {
  if (mode == WriteMode::kOpaqueCopy) {
    return LaneU(color[0]) | LaneU(color[1]) << 8 | LaneU(color[2]) << 16 | 0xFF000000u;
  }
  if (mode == WriteMode::kKeepColor) return dst | 0xFF000000u;
  if (mode == WriteMode::kAlphaBlend) {
    return AlphaBlendWords(Lane16(LaneU(color[0]) | LaneU(color[2]) << 16), Lane16(LaneU(color[1])),
                           LaneU(color[3]), dst);
  }
  return BlendLanes(st, color, dst);
}

// Eight words of a frame-buffer row from column x, of which the first n are
// the span's. Lanes past the span but inside the row are read and written back
// unchanged (the row is this thread's); past the row's end nothing is touched.
GX_LANE_INLINE LaneU LoadRow(const uint32_t* row, int32_t x, int32_t n) {
  LaneU v = {};
  if (x + kLanes <= Efb::kWidth) std::memcpy(&v, row + x, sizeof v);
  else std::memcpy(&v, row + x, size_t(n) * 4);
  return v;
}
GX_LANE_INLINE void StoreRow(uint32_t* row, int32_t x, int32_t n, uint32_t live, LaneU value,
                             LaneU old) {
  if (live == 0xFFu && x + kLanes <= Efb::kWidth) {
    std::memcpy(row + x, &value, sizeof value);
    return;
  }
  const LaneU merged = LaneMask(live) ? value : old;
  if (x + kLanes <= Efb::kWidth) std::memcpy(row + x, &merged, sizeof merged);
  else std::memcpy(row + x, &merged, size_t(n) * 4);
}

// The words `words` makes of eight words of a row from column x, of which
// the first n are the span's, stored as StoreRow stores them: a whole chunk
// inside the row is read and written whole.
template <class Words>
GX_LANE_INLINE void BlendRow(uint32_t* row, int32_t x, int32_t n, const Words& words) {
  if (n == kLanes && x + kLanes <= Efb::kWidth) {
    LaneU old;
    std::memcpy(&old, row + x, sizeof old);
    const LaneU value = words(old);
    std::memcpy(row + x, &value, sizeof value);
    return;
  }
  const LaneU old = LoadRow(row, x, n);
  StoreRow(row, x, n, (1u << n) - 1, words(old), old);
}

// Columns [x, xr] of a row given the same word and depth: a constant colour
// copied (or the word kept, read back opaque) and a depth written or left.
GX_LANE_INLINE void FillRow(uint32_t* colorRow, uint32_t* depthRow, int32_t x, int32_t xr,
                            WriteMode mode, bool zWrite, uint32_t z, const LaneI color[4]) {
  const int32_t n = xr - x + 1;
  if (zWrite) FillWords(depthRow + x, n, z, 0);
  if (mode == WriteMode::kKeepColor) {
    FillWords(colorRow + x, n, 0xFF000000u, 0x00FFFFFFu);
    return;
  }
  FillWords(colorRow + x, n,
            uint32_t(color[0][0]) | uint32_t(color[1][0]) << 8 | uint32_t(color[2][0]) << 16 | 0xFF000000u, 0);
}

// A kind of span: the flags its chunks would test that the kind fixes, and
// their values. A chunk loop built for a kind takes each fixed flag as the
// kind gives it (Is) and tests the others as the span has them, so the builds
// for the commonest kinds test nothing per chunk that their kind fixes.
struct SpanKind {
  uint32_t known, value;
  constexpr bool Matches(uint32_t flags) const { return (flags & known) == value; }
};
constexpr SpanKind kAnySpan = {0u, 0u};
template <SpanKind K> GX_LANE_INLINE constexpr bool Is(uint32_t flag, bool value) {
  return (K.known & flag) != 0 ? (K.value & flag) != 0 : value;
}

// A texel or value (0..255) times a factor (0..256), rounded, in 1/256: the product
// and its rounding fit 16 bits, so each word's low half takes them whole and
// its high half (0 times 0, plus 128) gives 0.
GX_LANE_INLINE LaneI ScaledTexel(LaneI texel, LaneI factor) {
  return LaneI((Lane16(texel) * Lane16(factor) + 128) >> 8);
}

// The opaque words of grey values (0..255 a lane): the value in each colour
// byte. In the AVX2 build one byte shuffle spreads it (the lane's second byte
// is 0, and the top byte is set after).
template <bool kGather> GX_LANE_INLINE LaneU GreyWords(LaneI v) {
  if constexpr (kGather) {
    typedef uint8_t Bytes32 __attribute__((vector_size(32)));
    const Bytes32 b = Bytes32(v);
    return LaneU(__builtin_shufflevector(b, b, 0, 0, 0, 1, 4, 4, 4, 5, 8, 8, 8, 9, 12, 12, 12, 13, 16, 16, 16, 17,
                                         20, 20, 20, 21, 24, 24, 24, 25, 28, 28, 28, 29)) |
           0xFF000000u;
  }
  return LaneU(v) | LaneU(v) << 8 | LaneU(v) << 16 | 0xFF000000u;
}

// Floor of eight values within 2^30, as whole numbers.
template <bool kGather> GX_LANE_INLINE LaneI FloorWithin(LaneF v) {
#if defined(__x86_64__) && (defined(__AVX2__) || !defined(__clang__))
  if constexpr (kGather) {
    LaneF f;
    asm("vroundps $9, %1, %0" : "=x"(f) : "x"(v));  // towards minus infinity, no inexact signal
    return ToInt(f);
  }
#endif
  LaneI whole = ToInt(v);
  return whole + (ToFloat(whole) > v);  // truncated upwards: one less
}

// What a textured row's chunks test: its kind, as flags.
constexpr uint32_t kRowNear = 1u << 0;  // s read in fixed point, running one way
constexpr uint32_t kRowCopied = 1u << 1, kRowScaled = 1u << 2, kRowOpaque = 1u << 3, kRowAlphaBlend = 1u << 4;
constexpr uint32_t kRowHeld = 1u << 5;  // the column blend holds every column of the span
constexpr uint32_t kRowGrey = 1u << 6;  // the texture's red, green and blue are one

// What ShadeTriangleSpan gives for a span of a plan with texturedRow whose texture
// t and lit colours are the same at every pixel: the stage's few operations
// on the samples picked from the rows' column blend, blended and written in
// one loop. The texel-space t (bound) and the lit colours are the span's.
template <bool kGather>
GX_LANE_INLINE void TexturedRow(const TriangleRecord& t, const PixelPlan& plan, SpanScratch& scratch,
                                float fy, LaneF w, float T, int32_t xl, int32_t xr,
                                uint32_t* colorRow) {
  using P = TevProgram;
  const PixelState& st = *t.state;
  const P::Stage& ps = plan.tev.stage[0];
  const DecodedTexture& tex = *ps.tex;
  const TexObjState& obj = *ps.obj;
  RowBlend& rows = scratch.tev.rows[0];
  const float* ps_ = t.planes + 3 + t.numColors * 12 + ps.coord * 9;
  // The stage's inputs other than the texel, and the shape of its
  // operation, are the same for every span of the triangle (its lit colours
  // and 1 / w do not change): worked out at its first span.
  SpanScratch::RowStage& rs = scratch.rowStage;
  enum Shape : uint8_t { kTexTimesC, kBTimesTex, kTexPassed, kOther };
  if (!scratch.tri.rowStageReady) {
    scratch.tri.rowStageReady = true;
    // The registers' starting values, the constants and the lit colour.
    LaneI* val = rs.val;
    const LaneI* v = scratch.tev.v;
    for (int c = 0; c < 4; ++c)
      for (int k = 1; k < 4; ++k) {
        const uint32_t off = ps.in[k][c], slot = off / 4, ch = off % 4;
        uint8_t& s = rs.src[c][k - 1];  // by channel: the b, c and d inputs, as indices into val
        if (slot == P::kTex) {
          s = uint8_t(ps.texSwap[ch]);
          continue;
        }
        s = uint8_t(4 + c * 3 + (k - 1));
        if (slot == P::kRas) val[s] = ps.ras < 2 ? scratch.in.ras[ps.ras][ps.rasSwap[ch]] : SplatI(0);
        else if (slot < 4) val[s] = SplatI(plan.tev.reg[slot][ch]);
        else val[s] = v[off];
      }
    // Each channel's operation on its own texel channel, with the other
    // operand fixed along the span, takes few steps: the texel times a fixed c
    // (widened to 0..256 once), a fixed b times the texel, or the texel passed.
    rs.shaped = true;
    for (int c = 0; c < 4; ++c) {
      const P::Stage::Form form = c < 3 ? ps.colorForm : ps.alphaForm;
      const uint8_t b = rs.src[c][0], cc = rs.src[c][1], d = rs.src[c][2];
      rs.shape[c] = kOther;
      if (form == P::Stage::kModulate && b == c && cc >= 4) {
        rs.shape[c] = kTexTimesC;
        const LaneI k = val[cc] & 255;
        rs.fixed[c] = k + (k >> 7);
      } else if (form == P::Stage::kModulate && b >= 4 && cc == c) {
        rs.shape[c] = kBTimesTex;
        rs.fixed[c] = val[b] & 255;
      } else if (form != P::Stage::kModulate && d == c) {
        rs.shape[c] = kTexPassed;
      }
      rs.shaped = rs.shaped && rs.shape[c] != kOther;
    }
    // Texels times fixed factors alone (a passed texel is times 256, a clamp
    // that holds 0..255 does nothing) give 0..255 in three steps a channel.
    rs.scaled = rs.shaped;
    for (int c = 0; c < 4; ++c) {
      const P::Stage::Form form = c < 3 ? ps.colorForm : ps.alphaForm;
      rs.factor[c] = rs.shape[c] == kTexTimesC ? rs.fixed[c] : SplatI(256);
      rs.scaled = rs.scaled && (rs.shape[c] == kTexTimesC ||
                                (rs.shape[c] == kTexPassed &&
                                 (form != P::Stage::kPass || (ps.lo[c] <= 0 && ps.hi[c] >= 255))));
    }
    // Factors of 256 alone (texels passed, or times a constant of 255) give
    // the texels themselves.
    const LaneI other = (rs.factor[0] != 256) | (rs.factor[1] != 256) | (rs.factor[2] != 256) |
                        (rs.factor[3] != 256);
    rs.copied = rs.scaled && LaneBits(other) == 0;
  }
  const bool shaped = rs.shaped, scaled = rs.scaled, copied = rs.copied;
  // Kept local: the row's stores would otherwise force them from memory.
  LaneI val[4 + 12], fixed[4], factor[4];
  uint8_t src[4][3];
  Shape shape[4];
  if (!shaped) std::memcpy(val, rs.val, sizeof val);  // read by the unshaped forms alone
  std::memcpy(src, rs.src, sizeof src);
  std::memcpy(fixed, rs.fixed, sizeof fixed);
  std::memcpy(factor, rs.factor, sizeof factor);
  for (int c = 0; c < 4; ++c) shape[c] = Shape(rs.shape[c]);
  const Lane16 factor02 = Lane16(LaneU(factor[0]) | LaneU(factor[2]) << 16), factor1 = Lane16(LaneU(factor[1]));
  const Footprint row = BilinearFootprint(SplatF(0.0f), SplatF(T));
  const int32_t y0 = row.y0[0], wv = row.wv[0];
  // With finite planes every step of s rounds monotonically and none gives a
  // non-number, so s runs one way along the span and the least and greatest
  // columns of a chunk are those of its end lanes.
  const float pl = std::max({__builtin_fabsf(ps_[0]), __builtin_fabsf(ps_[1]), __builtin_fabsf(ps_[2])});
  const bool oneWay = pl < 1e30f && __builtin_fabsf(w[0]) < 1e30f && __builtin_fabsf(t.x0) < 1e6f &&
                      __builtin_fabsf(fy) < 1e6f;
  // s at the first lane of the first chunk and the last lane of the last, as
  // the lanes work it out: where s runs one way and both lie within 2^22,
  // every s does, so none needs bounding and each footprint is read from s
  // in 24.8 fixed point (floor(256 u) holds the column and the weight).
  auto sAt = [&](int32_t x) { return (ps_[2] + ps_[0] * (float(x) + 0.5f - t.x0) + ps_[1] * fy) * w[0] * ps.width; };
  constexpr float kNear = 4194304.0f;
  const int32_t xLast = xl + (xr - xl) / kLanes * kLanes + kLanes - 1;
  const bool near = oneWay && __builtin_fabsf(sAt(xl)) < kNear && __builtin_fabsf(sAt(xLast)) < kNear;
  const RowPlane sRow = PlaneOfRow(ps_, fy);
  const LaneF width = SplatF(ps.width);
  const float x0 = t.x0;
  const WriteMode write = plan.write;
  const bool outInRange = plan.tev.outInRange;
  const P::Stage::Form forms[4] = {ps.colorForm, ps.colorForm, ps.colorForm, ps.alphaForm};
  int32_t lo4[4], hi4[4];
  for (int c = 0; c < 4; ++c) {
    lo4[c] = ps.lo[c];
    hi4[c] = ps.hi[c];
  }
  // A span read in fixed point has its columns' range from its end lanes:
  // they are blended at once, and no chunk comes back for more.
  bool spanHeld = false;
  // Grey texels copied opaque read channel 0 alone, so the blend they start
  // leaves the others out.
  const bool grey = tex.grey, greyWords = grey && copied && write == WriteMode::kOpaqueCopy;
  if (near) {
    auto column = [&](int32_t x) {
      const float u = (sAt(x) - 0.5f) * 256.0f;
      const int32_t whole = int32_t(u);
      return (whole - (float(whole) > u ? 1 : 0)) >> 8;
    };
    const int32_t first = column(xl), last = column(xLast);
    spanHeld = HoldRowColumns(tex, obj, T, y0, wv, std::min(first, last), std::max(first, last) + 1, last < first,
                              rows, false, !greyWords);
  }
  bool held = spanHeld;  // the column blend is this span's texture and t
  // The chunks of the span, built for a kind K.
  auto chunks = [&]<SpanKind K>() __attribute__((always_inline)) {
    const bool cNear = Is<K>(kRowNear, near), cOneWay = Is<K>(kRowNear, near) || oneWay;
    const bool cCopied = Is<K>(kRowCopied, copied), cScaled = Is<K>(kRowScaled, scaled);
    // Scaled texels are shaped: kinds that know the one know the other, and
    // what the unshaped forms alone read is dropped from their chunks.
    const bool cShaped = cScaled || shaped;
    const WriteMode cWrite = Is<K>(kRowOpaque, write == WriteMode::kOpaqueCopy)   ? WriteMode::kOpaqueCopy
                             : Is<K>(kRowAlphaBlend, write == WriteMode::kAlphaBlend) ? WriteMode::kAlphaBlend
                                                                                  : write;
    // Grey texels copied opaque: the words need the first channel alone.
    const bool cGreyWords = Is<K>(kRowGrey, grey) && cCopied && cWrite == WriteMode::kOpaqueCopy;
    // The blend's columns, where it holds the whole span and so does not change along it.
    const RowColumns spanColumns = ColumnsOf(rows);
    LaneF centres = CentresFrom(xl);
    for (int32_t x = xl; x <= xr; x += kLanes, centres += float(kLanes)) {
      const int32_t n = std::min(kLanes, xr - x + 1);
      const LaneF fx = centres - x0;
      LaneF S = At(sRow, fx) * w * width;
      Footprint f;
      if (cNear) {
        const LaneI whole = FloorWithin<kGather>((S - 0.5f) * 256.0f);
        f = {whole >> 8, row.y0, whole & 255, row.wv};
      } else {
        S = BoundCoordLanes(S);
        f = BilinearFootprint(S, SplatF(T));
      }
      int32_t lo, hi;
      if (cOneWay) {
        lo = std::min(f.x0[0], f.x0[kLanes - 1]);
        hi = std::max(f.x0[0], f.x0[kLanes - 1]);
      } else {
        FootprintColumns(f, &lo, &hi);
      }
      ++hi;
      LaneI texel[4];
      if (Is<K>(kRowHeld, spanHeld) || (held && lo >= rows.lo && hi <= rows.hi) ||
          HoldRowColumns(tex, obj, T, y0, wv, lo, hi, f.x0[kLanes - 1] < f.x0[0], rows, true, !cGreyWords)) {
        held = true;
        const RowColumns columns = Is<K>(kRowHeld, spanHeld) ? spanColumns : ColumnsOf(rows);
        if (cGreyWords) {
          PickRowLanes<kGather, 1>(columns, f, lo, hi, texel);
          texel[1] = texel[2] = texel[0];
        } else {
          PickRowLanes<kGather>(columns, f, lo, hi, texel);
        }
      } else {
        // Too wide for the blend: sampled the general way.
        SampleLevel0Lanes<kGather>(tex, obj, true, S, SplatF(T), texel);
      }
      if (cScaled && !cCopied && cWrite == WriteMode::kAlphaBlend) {
        // Scaled texels are at most 255 * 256 + 128 before the shift: red and
        // blue are scaled side by side in 16-bit halves, as the blend takes them.
        const Lane16 t02 = Lane16(LaneU(texel[0]) | LaneU(texel[2]) << 16), t1 = Lane16(LaneU(texel[1]));
        const Lane16 s02 = (t02 * factor02 + 128) >> 8, s1 = (t1 * factor1 + 128) >> 8;
        const LaneU a = LaneU(ScaledTexel(texel[3], factor[3]));
        BlendRow(colorRow, x, n, [&](LaneU old) __attribute__((always_inline)) {
          return AlphaBlendWords(s02, s1, a, old);
        });
        continue;
      }
      LaneI color[4];
      if (!cShaped) std::memcpy(val, texel, sizeof texel);
      GX_UNROLL
      for (int c = 0; c < 4; ++c) {
        const P::Stage::Form form = forms[c];
        LaneI r;
        if (cCopied) {
          color[c] = texel[c];
          continue;
        }
        if (cScaled) {
          color[c] = ScaledTexel(texel[c], factor[c]);
          continue;
        }
        if (cShaped) {
          // Texels are 0..255 already.
          const LaneI v = texel[c];
          if (shape[c] == kTexTimesC) r = ScaledTexel(v, fixed[c]);
          else if (shape[c] == kBTimesTex) r = ScaledTexel(fixed[c], v + (v >> 7));
          else r = form == P::Stage::kPass ? ClampLanes(v, lo4[c], hi4[c]) : v;
        } else if (form == P::Stage::kModulate) {
          const LaneI b = val[src[c][0]] & 255, cc = val[src[c][1]] & 255;
          r = (b * (cc + (cc >> 7)) + 128) >> 8;
        } else {
          r = val[src[c][2]];
          if (form == P::Stage::kPass) r = ClampLanes(r, lo4[c], hi4[c]);
        }
        color[c] = outInRange ? r : ClampLanes(r, 0, 255);
      }
      if (cWrite == WriteMode::kOpaqueCopy && n == kLanes && x + kLanes <= Efb::kWidth) {
        // Grey texels copied: their channels are one.
        const LaneU word = cGreyWords ? GreyWords<kGather>(color[0]) : Blend(st, cWrite, color, LaneU{});
        std::memcpy(colorRow + x, &word, sizeof word);
        continue;
      }
      BlendRow(colorRow, x, n,
               [&](LaneU old) __attribute__((always_inline)) { return Blend(st, cWrite, color, old); });
    }
  };
  // The commonest: texels copied and written opaque (grey ones apart),
  // texels scaled by constants and blended by their alpha, and texels copied
  // and blended, each read in fixed point from columns blended for the whole
  // span.
  const uint32_t flags = (near ? kRowNear : 0u) | (copied ? kRowCopied : 0u) | (scaled ? kRowScaled : 0u) |
                         (write == WriteMode::kOpaqueCopy ? kRowOpaque : 0u) |
                         (write == WriteMode::kAlphaBlend ? kRowAlphaBlend : 0u) | (spanHeld ? kRowHeld : 0u) |
                         (grey ? kRowGrey : 0u);
  constexpr uint32_t kAll = kRowNear | kRowCopied | kRowScaled | kRowOpaque | kRowAlphaBlend | kRowHeld;
  constexpr SpanKind kGreyCopiedOpaque = {kAll | kRowGrey,
                                          kRowNear | kRowCopied | kRowScaled | kRowOpaque | kRowHeld | kRowGrey};
  constexpr SpanKind kCopiedOpaque = {kAll, kRowNear | kRowCopied | kRowScaled | kRowOpaque | kRowHeld};
  constexpr SpanKind kScaledBlended = {kAll, kRowNear | kRowScaled | kRowAlphaBlend | kRowHeld};
  constexpr SpanKind kCopiedBlended = {kAll, kRowNear | kRowCopied | kRowScaled | kRowAlphaBlend | kRowHeld};
  if (kGreyCopiedOpaque.Matches(flags)) chunks.template operator()<kGreyCopiedOpaque>();
  else if (kCopiedOpaque.Matches(flags)) chunks.template operator()<kCopiedOpaque>();
  else if (kScaledBlended.Matches(flags)) chunks.template operator()<kScaledBlended>();
  else if (kCopiedBlended.Matches(flags)) chunks.template operator()<kCopiedBlended>();
  else chunks.template operator()<kAnySpan>();
}

#if defined(__x86_64__) && !defined(__AVX2__) && !defined(__clang__)
void TexturedRowAny(const TriangleRecord& t, const PixelPlan& plan, SpanScratch& scratch, float fy,
                    LaneF w, float T, int32_t xl, int32_t xr, uint32_t* colorRow) {
  TexturedRow<false>(t, plan, scratch, fy, w, T, xl, xr, colorRow);
}
__attribute__((target("arch=x86-64-v3"))) void TexturedRowAvx2(
    const TriangleRecord& t, const PixelPlan& plan, SpanScratch& scratch, float fy, LaneF w, float T,
    int32_t xl, int32_t xr, uint32_t* colorRow) {
  TexturedRow<true>(t, plan, scratch, fy, w, T, xl, xr, colorRow);
}
TexturedRowFn PickTexturedRow() {
  return __builtin_cpu_supports("x86-64-v3") ? TexturedRowAvx2 : TexturedRowAny;
}
#else
void TexturedRowBuilt(const TriangleRecord& t, const PixelPlan& plan, SpanScratch& scratch, float fy,
                      LaneF w, float T, int32_t xl, int32_t xr, uint32_t* colorRow) {
#if defined(__AVX2__)
  TexturedRow<true>(t, plan, scratch, fy, w, T, xl, xr, colorRow);
#else
  TexturedRow<false>(t, plan, scratch, fy, w, T, xl, xr, colorRow);
#endif
}
TexturedRowFn PickTexturedRow() { return TexturedRowBuilt; }
#endif

}  // namespace

void PlanPixels(const PixelState& st, PixelPlan* plan) {
  CompileTev(st, &plan->tev);
  plan->write = ChooseWriteMode(st);
  std::memset(plan->alphaPass, 0, sizeof plan->alphaPass);
  for (uint32_t a = 0; a < 256; ++a)
    if (AlphaTest(st, a)) plan->alphaPass[a >> 5] |= 1u << (a & 31);
  plan->alphaAlways = true;
  for (uint32_t w : plan->alphaPass) plan->alphaAlways = plan->alphaAlways && w == 0xFFFFFFFFu;
  using Stage = TevProgram::Stage;
  const TevProgram& tev = plan->tev;
  const Stage& s0 = tev.stage[0];
  plan->texturedRow = !tev.general && !tev.direct && tev.numStages == 1 && s0.tex != nullptr &&
                      !s0.lod && s0.linear && s0.colorOut == 0 && s0.alphaOut == 0 &&
                      s0.colorForm != Stage::kGeneral && s0.alphaForm != Stage::kGeneral &&
                      s0.colorForm != Stage::kScaled && s0.alphaForm != Stage::kScaled &&
                      plan->alphaAlways && st.fogType == GX_FOG_NONE &&
                      (!st.zEnable || (st.zFunc == GX_ALWAYS && !st.zUpdate)) &&
                      plan->write != WriteMode::kKeepColor;
  plan->texturedRowFn = PickTexturedRow();
}

void PrepareSpans(const PixelPlan& plan, SpanScratch* scratch) {
  // Inputs nothing interpolates read as zero: those the last plan's
  // triangles may have written are zeroed again.
  TevLaneInputs& in = scratch->in;
  for (uint32_t c = 0; c < 2; ++c)
    if (scratch->inColors & (1u << c)) std::memset(in.ras[c], 0, sizeof in.ras[c]);
  for (uint32_t i = 0; i < 8; ++i) {
    if (scratch->inCoords & (1u << i)) in.s[i] = in.t[i] = LaneF{};
    if (scratch->inDerivs & (1u << i)) in.dsdx[i] = in.dsdy[i] = in.dtdx[i] = in.dtdy[i] = LaneF{};
  }
  // What the plan's triangles may interpolate (PrepareTriangle's masks, for
  // any triangle).
  const bool general = plan.tev.general;
  scratch->inColors = general ? 3u : plan.tev.rasUsed;
  scratch->inCoords = general ? 0xFFu : plan.tev.coordsUsed;
  scratch->inDerivs = general ? 0xFFu : plan.tev.derivUsed;
  if (!plan.tev.general) PrepareTevLanes(plan.tev, &scratch->tev);
  scratch->constant.valid = false;
}

// n pixels that all reach and pass the depth test, early or late, and are shaded.
inline void CountAllPassed(PixelCounters& counts, bool early, uint64_t n) {
  if (early) {
    counts.topIn += n;
    counts.topOut += n;
  } else {
    counts.bottomIn += n;
    counts.bottomOut += n;
  }
  counts.shaded += n;
}

// What a span's chunks test: its kind, as flags.
constexpr uint32_t kFillable = 1u << 0, kColorUnused = 1u << 1, kAlphaAlways = 1u << 2, kFog = 1u << 3;
constexpr uint32_t kDepthRead = 1u << 4, kFlatDepth = 1u << 5, kEarly = 1u << 6, kLate = 1u << 7;
constexpr uint32_t kZEnable = 1u << 8, kZWrite = 1u << 9, kAffine = 1u << 10, kDirect = 1u << 11;
constexpr uint32_t kLitClamp = 1u << 12, kOpaque = 1u << 13, kLequal = 1u << 14, kConstantTev = 1u << 15;
constexpr uint32_t kAllLit = 1u << 16;  // a copied lit colour's four channels all lit (none constant)
constexpr uint32_t kBlended = 1u << 17;  // blended by source alpha
// The commonest shaded spans: lit colours copied under perspective, and one
// colour over a flat depth, each with an alpha compare and a depth test that
// passes less or equal and writes, opaque.
constexpr uint32_t kTestedOpaque = kFillable | kColorUnused | kAlphaAlways | kFog | kDepthRead | kFlatDepth |
                                   kEarly | kLate | kZEnable | kZWrite | kOpaque | kLequal | kDirect;
constexpr SpanKind kLitSpan = {kTestedOpaque | kAffine | kLitClamp | kAllLit,
                               kDepthRead | kLate | kZEnable | kZWrite | kOpaque | kLequal | kDirect |
                                   kLitClamp | kAllLit};
constexpr SpanKind kUnclampedLitSpan = {kLitSpan.known, kLitSpan.value & ~kLitClamp};
// Perspective spans wider than this many columns are looked at for whether
// their lit colours need the clamp. The look costs about what the clamps of
// forty chunks do, and it saves them only where it passes: narrower spans
// are clamped.
constexpr int32_t kLitBoundSpan = 40 * kLanes;
constexpr SpanKind kConstantSpan = {kTestedOpaque | kConstantTev,
                                    kDepthRead | kFlatDepth | kLate | kZEnable | kZWrite | kOpaque | kLequal |
                                        kConstantTev};
// Textured spans under perspective (the environment run on every chunk),
// with an alpha compare and the same depth test, opaque.
constexpr SpanKind kTexturedSpan = {kTestedOpaque | kAffine | kConstantTev | kLitClamp,
                                    kDepthRead | kLate | kZEnable | kZWrite | kOpaque | kLequal | kLitClamp};
// And the commonest blended ones: lit colours copied and a constant colour,
// each over a flat depth that is neither read nor written.
constexpr uint32_t kTestedBlended = kTestedOpaque | kBlended;
constexpr SpanKind kBlendedLitSpan = {kTestedBlended | kAffine | kAllLit,
                                      kAlphaAlways | kFlatDepth | kLate | kZEnable | kAffine | kDirect | kAllLit |
                                          kBlended};
constexpr SpanKind kBlendedConstantSpan = {kTestedBlended | kConstantTev,
                                           kAlphaAlways | kFlatDepth | kLate | kZEnable | kConstantTev | kBlended};

void PrepareTriangle(const TriangleRecord& t, const PixelPlan& plan, SpanScratch* scratch) {
  const PixelState& st = *t.state;
  TriangleSpans& ts = scratch->tri;
  ts.zEnable = st.zEnable != 0;
  ts.early = ts.zEnable && st.zCompLoc;
  ts.late = ts.zEnable && !st.zCompLoc;
  ts.zWrite = ts.zEnable && st.zUpdate;
  ts.fog = st.fogType != GX_FOG_NONE;
  // The stored depth is read where the test compares with it or a write
  // merges with it; a test that always passes and writes nothing needs neither.
  ts.depthRead = ts.zEnable && (st.zFunc != GX_ALWAYS || ts.zWrite);
  // A state that keeps the colour and tests no alpha writes words that do not
  // depend on the shaded colour: only the depth work is done.
  ts.colorUnused = plan.write == WriteMode::kKeepColor && plan.alphaAlways;
  ts.general = plan.tev.general && !ts.colorUnused;
  ts.colorMask = ts.general ? 3u : plan.tev.rasUsed;
  ts.coordMask = ts.general ? 0xFFu : plan.tev.coordsUsed;
  ts.derivMask = ts.general ? 0xFFu : plan.tev.derivUsed;
  ts.interpolate = !ts.colorUnused && ((ts.colorMask & ((1u << t.numColors) - 1)) != 0 ||
                                       (ts.coordMask & ((1u << t.numTex) - 1)) != 0);
  // Where 1 / w does not change over the triangle (no perspective), its
  // reciprocal is the same at every pixel; colours that do not change either
  // are the same in every lane and chunk, so they are worked out once. Both
  // hold bit for bit: the planes' zero slopes add nothing to the sums.
  const float* oowP = t.planes;
  ts.affine = oowP[0] == 0.0f && oowP[1] == 0.0f;
  ts.flatColors = ts.affine;
  for (uint32_t c = 0; c < t.numColors && ts.flatColors; ++c) {
    if (!(ts.colorMask & (1u << c))) continue;
    const float* p = t.planes + 3 + c * 12;
    for (int k = 0; k < 8; ++k) ts.flatColors = ts.flatColors && p[k] == 0.0f;
  }
  // With colours that do not change and no texture, the environment gives
  // the same colour at every pixel: it runs for the first chunk only, and not
  // at all when the last triangle had the same colours and 1 / w (as the
  // other triangles of a draw mostly do).
  ts.constantTev = !ts.general && !ts.colorUnused && ts.flatColors && plan.tev.coordsUsed == 0;
  ts.haveConstant = false;
  SpanScratch::ConstantColor& memo = scratch->constant;
  std::memset(ts.key, 0, sizeof ts.key);
  ts.keyed = ts.constantTev && (ts.colorMask >> t.numColors) == 0;
  if (ts.keyed) {
    ts.key[0] = oowP[2];
    for (uint32_t c = 0; c < t.numColors; ++c)
      if (ts.colorMask & (1u << c))
        std::memcpy(ts.key + 1 + c * 4, t.planes + 3 + c * 12 + 8, 4 * sizeof(float));
    if (memo.valid && std::memcmp(ts.key, memo.key, sizeof ts.key) == 0) {
      std::memcpy(ts.constant, memo.color, sizeof ts.constant);
      ts.haveConstant = true;
    }
  }
  // A depth plane without slopes gives one depth for the whole span.
  ts.flatDepth = t.za == 0.0 && t.zb == 0.0;
  ts.texturedRow = false;
  ts.rowStageReady = false;
  if (plan.texturedRow && ts.affine && ts.flatColors) {
    const uint32_t tc = plan.tev.stage[0].coord;
    const float* pt = t.planes + 3 + t.numColors * 12 + tc * 9 + 3;
    ts.texturedRow = tc < t.numTex && !(t.projective & (1u << tc)) && pt[0] == 0.0f;
  }
  // A lone stage that copies one lit colour channel by channel (or
  // constants) gives the interpolated channels straight as the colour.
  const TevProgram& tev = plan.tev;
  ts.directLit = -1;
  if (!ts.general && !ts.colorUnused && !ts.constantTev && tev.direct && ts.coordMask == 0) {
    for (int c = 0; c < 4; ++c) {
      const uint32_t src = tev.directSource[c];
      if (src >= 8) continue;
      if (src % 4 != uint32_t(c) || (ts.directLit >= 0 && int32_t(src / 4) != ts.directLit)) {
        ts.directLit = -2;
        break;
      }
      ts.directLit = int32_t(src / 4);
    }
    if (ts.directLit >= int32_t(t.numColors)) ts.directLit = -2;  // reads as zero: the general way
  }
  // Sloped lit colours of an affine span of more than a chunk are looked at
  // once a span for whether they need clamping.
  ts.litMask = ts.directLit >= 0 ? 1u << ts.directLit : ts.colorMask & ((1u << t.numColors) - 1);
  ts.litSloped = ts.affine && !ts.flatColors && ts.litMask != 0;
  ts.litPerspective = !ts.affine && ts.litMask != 0;
  // A span whose pixels all get one colour (or none) and one depth, with a
  // depth test that cannot fail, writes the same as its first chunk over the
  // rest of its row: once that chunk is shaded, the rest is filled whole.
  ts.fillable = !ts.fog && (!ts.zEnable || st.zFunc == GX_ALWAYS) && (ts.flatDepth || !ts.zWrite) &&
                (ts.colorUnused || (ts.constantTev && (plan.write == WriteMode::kOpaqueCopy ||
                                                       plan.write == WriteMode::kKeepColor)));
  // The span kind's flags but the clamp, which can differ from span to span.
  bool allLit = ts.directLit >= 0;
  for (int c = 0; c < 4; ++c) allLit = allLit && tev.directSource[c] < 8;
  auto flag = [](bool value, uint32_t f) { return value ? f : 0u; };
  ts.kind = flag(ts.fillable, kFillable) | flag(ts.colorUnused, kColorUnused) | flag(plan.alphaAlways, kAlphaAlways) |
            flag(ts.fog, kFog) | flag(ts.depthRead, kDepthRead) | flag(ts.flatDepth, kFlatDepth) |
            flag(ts.early, kEarly) | flag(ts.late, kLate) | flag(ts.zEnable, kZEnable) | flag(ts.zWrite, kZWrite) |
            flag(ts.affine, kAffine) | flag(ts.directLit >= 0, kDirect) |
            flag(plan.write == WriteMode::kOpaqueCopy, kOpaque) | flag(st.zFunc == GX_LEQUAL, kLequal) |
            flag(ts.constantTev, kConstantTev) | flag(allLit, kAllLit) |
            flag(plan.write == WriteMode::kAlphaBlend, kBlended);
}

namespace {

// ShadeTriangleSpans, built for processors with AVX2 (kAvx2) or any.
template <bool kAvx2>
GX_LANE_INLINE void ShadeSpans(const TriangleRecord& t, const PixelPlan& plan, SpanScratch& scratch,
                               const RowSpan* spans, uint32_t count, PixelCounters& total) {
  const PixelState& st = *t.state;
  Efb& efb = TheEfb();
  TriangleSpans& ts = scratch.tri;
  const bool zEnable = ts.zEnable, early = ts.early, late = ts.late, zWrite = ts.zWrite, fog = ts.fog;
  const bool depthRead = ts.depthRead, colorUnused = ts.colorUnused, general = ts.general;
  const uint32_t colorMask = ts.colorMask, coordMask = ts.coordMask, derivMask = ts.derivMask;
  const bool interpolate = ts.interpolate, affine = ts.affine, flatColors = ts.flatColors;
  const bool constantTev = ts.constantTev, keyed = ts.keyed, flatDepth = ts.flatDepth;
  TevLaneInputs& in = scratch.in;
  const float* oowP = t.planes;
  SpanScratch::ConstantColor& memo = scratch.constant;
  const TevProgram& tev = plan.tev;
  const int32_t directLit = ts.directLit;
  const float* const litP = t.planes + 3 + (directLit > 0 ? directLit : 0) * 12;
  const bool fillable = ts.fillable;
  const float x0 = t.x0;
  const uint32_t zFunc = st.zFunc;
  const WriteMode write = plan.write;
  const bool alphaAlways = plan.alphaAlways;
  // A copied lit colour: which channels are lit, and the others' constants.
  bool litChannel[4] = {};
  LaneI directValue[4];
  if (directLit >= 0) {
    for (int c = 0; c < 4; ++c) {
      litChannel[c] = tev.directSource[c] < 8;
      directValue[c] = SplatI(tev.directValue[c]);
    }
  }
  // Counted locally: stores to the frame buffer would otherwise force them
  // through memory on every pixel.
  PixelCounters counts;
  for (uint32_t span = 0; span < count; ++span) {
    const int32_t y = spans[span].y, xl = spans[span].xl, xr = spans[span].xr;
    const float fy = float(y) + 0.5f - t.y0;
    uint32_t* const colorRow = efb.color + uint32_t(y) * Efb::kWidth;
    uint32_t* const depthRow = efb.depth + uint32_t(y) * Efb::kWidth;
    // A span that is one word and one depth throughout, with its colour (if
    // any) known already, is filled whole.
    if (ts.fillable && (colorUnused || ts.haveConstant) &&
        (colorUnused || plan.alphaAlways || AlphaPasses<kAvx2>(plan, ts.constant[3]) != 0)) {
      const uint32_t z = zWrite ? Depth<kAvx2>(DepthOfRow(t, fy), SplatF(0.0f))[0] : 0u;
      FillRow(colorRow, depthRow, xl, xr, plan.write, zWrite, z, ts.constant);
      CountAllPassed(counts, early, uint64_t(xr - xl + 1));
      continue;
    }
    uint32_t chunkColors = colorMask;  // the colours each chunk interpolates
    bool haveConstant = ts.haveConstant;
    LaneI constant[4];
    if (haveConstant) std::memcpy(constant, ts.constant, sizeof constant);
    const LaneU zFlat = flatDepth && (zEnable || fog) ? Depth<kAvx2>(DepthOfRow(t, fy), SplatF(0.0f)) : LaneU{};
    // The clamp costs a short span less than looking whether it needs it.
    const bool zClamp = flatDepth || !(depthRead || fog) || xr - xl < 2 * kLanes || !DepthInside(t, xl, xr, fy);
    const LaneF wAffine = affine ? Reciprocal(SplatF(oowP[2]) + oowP[0] * SplatF(0.0f) + oowP[1] * fy)
                                 : SplatF(0.0f);
    if (ts.texturedRow) {
      // The lit colours, the same at every pixel, and the texture's t.
      const TevProgram::Stage& s0 = plan.tev.stage[0];
      const float* pt = t.planes + 3 + t.numColors * 12 + s0.coord * 9 + 3;
      const LaneF fx = CentresFrom(xl) - t.x0;
      if (colorMask != 0 && !ts.rowStageReady) Interpolate<kAvx2>(t, colorMask, 0, 0, fx, fy, wAffine, in);
      const float T = BoundCoordLanes(Eval(pt, fx, fy) * wAffine * s0.height)[0];
      plan.texturedRowFn(t, plan, scratch, fy, wAffine, T, xl, xr, colorRow);
      CountAllPassed(counts, early, uint64_t(xr - xl + 1));
      continue;
    }
    // Looked at only where the span is long enough to repay it.
    const float* const colP = t.planes + 3;
    const bool litClamp =
        ts.litSloped        ? xr - xl < kLanes || !LitInside(colP, ts.litMask, x0, xl, xr, fy, wAffine[0])
        : ts.litPerspective ? xr - xl < kLitBoundSpan || !LitInsidePerspective(oowP, colP, ts.litMask, x0, xl, xr, fy)
                            : true;
    const RowDepth rowDepth = DepthOfRow(t, fy);
    const RowPlane rowOow = PlaneOfRow(oowP, fy);
    // The alpha compare of the constant colour, the same for every chunk.
    uint32_t constantPass = 0xFFu;
    if (haveConstant && !alphaAlways) constantPass = AlphaPasses<kAvx2>(plan, constant[3]);
    // The chunks of the span, built for a kind K.
    auto chunks = [&]<SpanKind K>() __attribute__((always_inline)) {
      const bool cFillable = Is<K>(kFillable, fillable), cColorUnused = Is<K>(kColorUnused, colorUnused);
      const bool cAlphaAlways = Is<K>(kAlphaAlways, alphaAlways), cFog = Is<K>(kFog, fog);
      const bool cDepthRead = Is<K>(kDepthRead, depthRead), cFlatDepth = Is<K>(kFlatDepth, flatDepth);
      const bool cEarly = Is<K>(kEarly, early), cLate = Is<K>(kLate, late), cZEnable = Is<K>(kZEnable, zEnable);
      const bool cZWrite = Is<K>(kZWrite, zWrite), cAffine = Is<K>(kAffine, affine);
      const bool cDirect = Is<K>(kDirect, directLit >= 0), cLitClamp = Is<K>(kLitClamp, litClamp);
      const bool cOpaque = Is<K>(kOpaque, write == WriteMode::kOpaqueCopy);
      const WriteMode cWrite = cOpaque                                   ? WriteMode::kOpaqueCopy
                               : Is<K>(kBlended, write == WriteMode::kAlphaBlend) ? WriteMode::kAlphaBlend
                                                                          : write;
      const bool cLequal = Is<K>(kLequal, zFunc == GX_LEQUAL);
      const bool cConstantTev = Is<K>(kConstantTev, constantTev);
      // The lit planes as the loop's own values: read from an array, they are
      // copied to fresh stack slots on every chunk.
      auto litPlane = [&](int c) { return cDirect ? LitPlaneOfRow(litP, c, fy) : RowPlane{}; };
      const RowPlane lit0 = litPlane(0), lit1 = litPlane(1), lit2 = litPlane(2), lit3 = litPlane(3);
      LaneF centres = CentresFrom(xl);
      for (int32_t x = xl; x <= xr; x += kLanes, centres += float(kLanes)) {
        if (cFillable && x != xl && (cColorUnused || haveConstant) &&
            (cAlphaAlways || cColorUnused || constantPass != 0)) {
          FillRow(colorRow, depthRow, x, xr, write, cZWrite, zFlat[0], constant);
          CountAllPassed(counts, cEarly, uint64_t(xr - x + 1));
          break;
        }
        const int32_t n = std::min(kLanes, xr - x + 1);
        uint32_t live = (1u << n) - 1;
        const LaneF fx = centres - x0;
        const LaneU z = !(cDepthRead || cFog) ? LaneU{} : (cFlatDepth ? zFlat : Depth<kAvx2>(rowDepth, fx, zClamp));
        const LaneU depth = cDepthRead ? LoadRow(depthRow, x, n) : LaneU{};
        // The depth test, before or after texturing: counts the pixels going in
        // and out and writes the depth of those that pass; false when none does.
        auto depthTest = [&](uint64_t& entered, uint64_t& passed) __attribute__((always_inline)) {
          entered += Count(live);
          live &= cLequal ? Bits<kAvx2>(z <= depth) : DepthPasses<kAvx2>(zFunc, z, depth);
          passed += Count(live);
          if (live != 0 && cZWrite) StoreRow(depthRow, x, n, live, z, depth);
          return live != 0;
        };
        if (cEarly && !depthTest(counts.topIn, counts.topOut)) continue;
        LaneI color[4];
        bool constantColor = false;
        if (cDirect) {
          const LaneF w = cAffine ? wAffine : Reciprocal(At(rowOow, fx));
          GX_UNROLL
          for (int c = 0; c < 4; ++c)
            color[c] = Is<K>(kAllLit, litChannel[c])
                           ? LitLanes<kAvx2>(c == 0 ? lit0 : c == 1 ? lit1 : c == 2 ? lit2 : lit3, fx, w, cLitClamp)
                           : directValue[c];
        } else if (interpolate && !haveConstant) {
          const LaneF w = cAffine ? wAffine : Reciprocal(At(rowOow, fx));
          Interpolate<kAvx2>(t, chunkColors, coordMask, derivMask, fx, fy, w, in, cLitClamp);
          if (flatColors) chunkColors = 0;
        }
        if (cColorUnused || cDirect) {
          // Read by nothing, or given already.
        } else if (general) {
          RunTevEachLane(st, in, live, color);
        } else if (!cConstantTev || !haveConstant) {
          RunTevLanes(plan.tev, scratch.tev, in, live, color);
          if (cConstantTev) {
            GX_UNROLL
            for (int c = 0; c < 4; ++c) constant[c] = color[c];
            haveConstant = true;
            if (!cAlphaAlways) constantPass = AlphaPasses<kAvx2>(plan, constant[3]);
            if (keyed) {
              // Later spans of the triangle find it here, as they would in the memo.
              std::memcpy(ts.constant, color, sizeof ts.constant);
              ts.haveConstant = true;
              std::memcpy(memo.key, ts.key, sizeof ts.key);
              std::memcpy(memo.color, color, sizeof memo.color);
              memo.valid = true;
            }
          }
        } else {
          GX_UNROLL
          for (int c = 0; c < 4; ++c) color[c] = constant[c];
          constantColor = true;
        }
        if (!cAlphaAlways) {
          live &= constantColor ? constantPass : AlphaPasses<kAvx2>(plan, color[3]);
          if (live == 0) continue;
        }
        if (cLate) {
          if (!depthTest(counts.bottomIn, counts.bottomOut)) continue;
        } else if (!cZEnable) {
          counts.bottomIn += Count(live);
          counts.bottomOut += Count(live);
        }
        if (cFog && !cColorUnused) {
          for (uint32_t bits = live; bits; bits &= bits - 1) {
            const int32_t i = __builtin_ctz(bits);
            uint8_t c4[4] = {uint8_t(color[0][i]), uint8_t(color[1][i]), uint8_t(color[2][i]),
                             uint8_t(color[3][i])};
            ApplyFog(st, z[i], x + i, c4);
            for (int c = 0; c < 4; ++c) color[c][i] = c4[c];
          }
        }
        counts.shaded += Count(live);
        if (cOpaque && live == 0xFFu && x + kLanes <= Efb::kWidth) {
          // Eight opaque pixels replace what is there without reading it.
          const LaneU word = Blend(st, WriteMode::kOpaqueCopy, color, LaneU{});
          std::memcpy(colorRow + x, &word, sizeof word);
          continue;
        }
        const LaneU old = LoadRow(colorRow, x, n);
        StoreRow(colorRow, x, n, live, Blend(st, cWrite, color, old), old);
      }
    };
    const uint32_t flags = ts.kind | (litClamp ? kLitClamp : 0u);
    if (kLitSpan.Matches(flags)) chunks.template operator()<kLitSpan>();
    else if (kUnclampedLitSpan.Matches(flags)) chunks.template operator()<kUnclampedLitSpan>();
    else if (kConstantSpan.Matches(flags)) chunks.template operator()<kConstantSpan>();
    else if (kTexturedSpan.Matches(flags)) chunks.template operator()<kTexturedSpan>();
    else if (kBlendedLitSpan.Matches(flags)) chunks.template operator()<kBlendedLitSpan>();
    else if (kBlendedConstantSpan.Matches(flags)) chunks.template operator()<kBlendedConstantSpan>();
    else chunks.template operator()<kAnySpan>();
  }
  total.Add(counts);
}

#if defined(__x86_64__) && !defined(__AVX2__) && !defined(__clang__)
void ShadeSpansAny(const TriangleRecord& t, const PixelPlan& plan, SpanScratch& scratch, const RowSpan* spans,
                   uint32_t count, PixelCounters& total) {
  ShadeSpans<false>(t, plan, scratch, spans, count, total);
}
__attribute__((target("arch=x86-64-v3"))) void ShadeSpansAvx2(const TriangleRecord& t, const PixelPlan& plan,
                                                              SpanScratch& scratch, const RowSpan* spans,
                                                              uint32_t count, PixelCounters& total) {
  ShadeSpans<true>(t, plan, scratch, spans, count, total);
}
#endif

}  // namespace

void ShadeTriangleSpans(const TriangleRecord& t, const PixelPlan& plan, SpanScratch& scratch, const RowSpan* spans,
                        uint32_t count, PixelCounters& total) {
#if defined(__x86_64__) && !defined(__AVX2__) && !defined(__clang__)
  if (__builtin_cpu_supports("x86-64-v3")) ShadeSpansAvx2(t, plan, scratch, spans, count, total);
  else ShadeSpansAny(t, plan, scratch, spans, count, total);
#elif defined(__AVX2__)
  ShadeSpans<true>(t, plan, scratch, spans, count, total);
#else
  ShadeSpans<false>(t, plan, scratch, spans, count, total);
#endif
}

void ShadeTriangleSpan(const TriangleRecord& t, const PixelPlan& plan, SpanScratch& scratch, int32_t y, int32_t xl,
                       int32_t xr, PixelCounters& total) {
  const RowSpan span = {y, xl, xr};
  ShadeTriangleSpans(t, plan, scratch, &span, 1, total);
}

}  // namespace sdk::gx
