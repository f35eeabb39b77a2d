// Texture sampler: the decoded-texture cache (each texture decoded once per
// upload through texfmt, not per sample) and filtered sampling in texel space.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#include "sdk/gx/lanes.h"
#include "sdk/gx/state.h"

namespace sdk::gx {

struct DecodedLevel {
  uint32_t width = 0, height = 0;
  const uint32_t* texels = nullptr;  // RGBA8 bytes in memory order, row-major
};

struct DecodedTexture {
  uint32_t numLevels = 0;
  DecodedLevel level[11];
  uint32_t widthMask = 0, heightMask = 0;  // size - 1 when a power of two, else 0
  bool grey = false;  // every texel's red, green and blue are one value
  std::vector<uint32_t> storage;
  uint64_t sourceHash = 0;
  uint32_t generation = 0;
  uint32_t image = 0, bytes = 0;  // source range, for copy invalidation
  // A texture copy's own decode: the process's quiet mark over the copy
  // (OSHostQuietMark; 0 when it was not quiet) and the cache's count of the
  // processor's other writes then. While both still hold, nothing has written
  // its source since, and it stands without a content check.
  uint64_t quietMark = 0, writesAt = 0;
};

// Formats whose texels decode with red, green and blue equal (intensities).
inline bool GreyFormat(uint32_t format) {
  return format == GX_TF_I4 || format == GX_TF_I8 || format == GX_TF_IA4 || format == GX_TF_IA8;
}

// The palette memory: what GXLoadTlut copied, per slot.
struct TlutSlot {
  std::vector<uint8_t> data;
  uint32_t format = 0;
  uint32_t entries = 0;
  uint64_t hash = 0;
};

class TextureCache {
 public:
  // Decoded texture for a loaded texture object, decoding or re-validating it
  // when needed. Never null: undecodable data gives a small magenta texture.
  const DecodedTexture* Resolve(const TexObjState& obj, const TlutSlot* tluts);
  // Textures stay valid while a batch that uses them is pending; invalidation
  // marks them for a content check on their next use.
  void InvalidateAll() { ++generation_; }
  // A copy wrote [addr, addr + size): cached textures there must be decoded again.
  void InvalidateRange(uint32_t addr, uint32_t size);
  // A copy wrote `decoded` (one level, its image, bytes, texels and source
  // hash filled in) as a texture of this format: it stands for decoding those
  // bytes, still checked against them at its first use, as an entry is after
  // InvalidateAll, unless its quiet mark still holds. (Defined beside the
  // texture copy.)
  void Adopt(uint32_t format, std::unique_ptr<DecodedTexture> decoded);
  // The processor wrote memory other than through a texture copy (a display
  // copy): no copy's decode stands unchecked any more.
  void NoteOtherWrite() { ++writes_; }
  // Frees textures that were replaced, once no batch can refer to them
  // (their storage kept for texture copies to decode into; defined beside them).
  void ReleaseRetired();
  uint64_t decodes() const { return decodes_; }

 private:
  struct Key {
    uint32_t image, format, width, height, levels;
    uint64_t tlutHash;
    bool operator==(const Key& o) const {
      return image == o.image && format == o.format && width == o.width && height == o.height &&
             levels == o.levels && tlutHash == o.tlutHash;
    }
  };
  struct KeyHash {
    size_t operator()(const Key& k) const {
      uint64_t h = k.image * 0x9E3779B97F4A7C15ull ^ (uint64_t(k.format) << 40) ^
                   (uint64_t(k.width) << 20) ^ k.height ^ (uint64_t(k.levels) << 56) ^ k.tlutHash;
      return size_t(h ^ (h >> 31));
    }
  };
  std::unordered_map<Key, std::unique_ptr<DecodedTexture>, KeyHash> map_;
  std::vector<std::unique_ptr<DecodedTexture>> retired_;
  uint32_t generation_ = 1;
  uint64_t decodes_ = 0;
  uint64_t writes_ = 0;
};

uint64_t HashBytes(const uint8_t* p, uint32_t n);

// HashBytes of n bytes that come in pieces, in order, each but the last a
// whole number of 32-byte blocks (a texture copy hashes its bands as they
// are done). The eight-byte words go round four sums, so that four multiplies
// are under way at once rather than each waiting for the one before.
class ByteHash {
 public:
  explicit ByteHash(uint32_t n)
      : h_{0x243F6A8885A308D3ull ^ n, 0x13198A2E03707344ull, 0xA4093822299F31D0ull, 0x082EFA98EC4E6C89ull} {}
  void Add(const uint8_t* p, uint32_t n) {
    uint32_t i = 0;
    for (; i + 32 <= n; i += 32) {
      for (int k = 0; k < 4; ++k) h_[k] = Mix(h_[k], Word(p + i + 8 * k));
    }
    for (int k = 0; i + 8 <= n; i += 8, ++k) h_[k] = Mix(h_[k], Word(p + i));
    for (; i < n; ++i) h_[0] = (h_[0] ^ p[i]) * 0x100000001B3ull;
  }
  uint64_t Finish() const {
    uint64_t h = h_[0];
    for (int k = 1; k < 4; ++k) h = Mix(h, h_[k]);
    return h ^ (h >> 32);
  }

 private:
  static uint64_t Word(const uint8_t* p) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
  }
  static uint64_t Mix(uint64_t h, uint64_t w) {
    h = (h ^ w) * 0x9E3779B97F4A7C15ull;
    return h ^ (h >> 29);
  }
  uint64_t h_[4];
};

// Samples level-0 texel coordinates (s, t) (texel centres at +0.5) with the
// object's filters and wrap modes at the given level of detail (bias and clamps
// already applied); minify picks the minification filter.
void SampleTexture(const DecodedTexture& tex, const TexObjState& obj, float s, float t,
                   float lod, bool minify, uint8_t out[4]);
// Nearest texel at integer-floored texel coordinates, wrapping by the object's modes.
void FetchTexel(const DecodedTexture& tex, const TexObjState& obj, int32_t s, int32_t t,
                uint8_t out[4]);

// A texel index along one axis under a wrap mode (mask: size - 1 for a power of two).
inline int32_t WrapCoord(int32_t c, uint32_t size, uint32_t mask, uint32_t mode) {
  if (mode == GX_REPEAT) {
    if (mask) return c & int32_t(mask);
    int32_t m = c % int32_t(size);
    return m < 0 ? m + int32_t(size) : m;
  }
  if (mode == GX_MIRROR) {
    const int32_t period = int32_t(size) * 2;
    int32_t m = c % period;
    if (m < 0) m += period;
    return m < int32_t(size) ? m : period - 1 - m;
  }
  return c < 0 ? 0 : (c >= int32_t(size) ? int32_t(size) - 1 : c);
}

// A level of detail to a level index, as an unsigned truncation that takes
// what does not fit 64 bits (and non-numbers) to 0.
inline uint32_t TruncLevel(float v) {
  return v > -9.2e18f && v < 9.2e18f ? uint32_t(int64_t(v)) : 0u;
}

// Texel-space coordinates are held within 2^30 either way (a non-number as 0),
// so that every index, and the one after it, fits an int.
inline constexpr float kCoordBound = 1073741824.0f;
inline float BoundCoord(float v) {
  if (v > -kCoordBound && v < kCoordBound) return v;
  return v >= kCoordBound ? kCoordBound : v <= -kCoordBound ? -kCoordBound : 0.0f;
}
GX_LANE_INLINE LaneF BoundCoordLanes(LaneF v) {
  v = v > kCoordBound ? SplatF(kCoordBound) : v;
  v = v < -kCoordBound ? SplatF(-kCoordBound) : v;
  return v == v ? v : SplatF(0.0f);
}

// floor(), exactly, without the library call for the usual range.
inline float FloorExact(float v) {
  if (!(v > -8388608.0f && v < 8388608.0f)) return __builtin_floorf(v);
  const float f = float(int32_t(v));
  return f > v ? f - 1.0f : f;
}

// WrapCoord for eight indices along one axis.
GX_LANE_INLINE LaneI WrapLanes(LaneI c, uint32_t size, uint32_t mask, uint32_t mode) {
  if (mode == GX_REPEAT && mask) return c & int32_t(mask);
  if (mode != GX_REPEAT && mode != GX_MIRROR) {
    const LaneI low = c < 0 ? SplatI(0) : c;
    return low >= int32_t(size) ? SplatI(int32_t(size) - 1) : low;
  }
  LaneI r;
  for (int32_t i = 0; i < kLanes; ++i) r[i] = WrapCoord(c[i], size, mask, mode);
  return r;
}

// base[index] for eight indices. kGather: only callers built for AVX2 take
// it, and one gather instruction fetches them. Written in assembly since the
// helpers between here and those callers are built for any x86-64.
// (clang checks the operands even where unused, so it sees the assembly only
// in builds for AVX2.)
template <bool kGather> GX_LANE_INLINE LaneI FetchTexels(const uint32_t* base, LaneI index) {
#if defined(__x86_64__) && (defined(__AVX2__) || !defined(__clang__))
  if constexpr (kGather) {
    LaneI word, mask = SplatI(-1);  // the instruction clears the mask as it goes
    asm("vpgatherdd %1, (%2,%3,4), %0" : "=&x"(word), "+&x"(mask) : "r"(base), "x"(index) : "memory");
    return word;
  }
#endif
  LaneI word;
  for (int32_t i = 0; i < kLanes; ++i) word[i] = int32_t(base[index[i]]);
  return word;
}

// base[index] and base[index + 1] for eight indices. kGather: two gathers of
// four 64-bit pairs each, half the loads of two gathers of single texels.
template <bool kGather>
GX_LANE_INLINE void FetchTexelPairs(const uint32_t* base, LaneI index, LaneI& first, LaneI& second) {
#if defined(__x86_64__) && (defined(__AVX2__) || !defined(__clang__))
  if constexpr (kGather) {
    typedef int32_t Quad __attribute__((vector_size(16)));
    // Lanes 0, 1, 4, 5 in one gather and 2, 3, 6, 7 in the other, so that
    // one shuffle within each half puts the pairs' texels back in lane order.
    const Quad lo = __builtin_shufflevector(index, index, 0, 1, 4, 5);
    const Quad hi = __builtin_shufflevector(index, index, 2, 3, 6, 7);
    LaneI a, b, maskA = SplatI(-1), maskB = SplatI(-1);
    asm("vpgatherdq %1, (%2,%3,4), %0" : "=&x"(a), "+&x"(maskA) : "r"(base), "x"(lo) : "memory");
    asm("vpgatherdq %1, (%2,%3,4), %0" : "=&x"(b), "+&x"(maskB) : "r"(base), "x"(hi) : "memory");
    first = __builtin_shufflevector(a, b, 0, 2, 8, 10, 4, 6, 12, 14);
    second = __builtin_shufflevector(a, b, 1, 3, 9, 11, 5, 7, 13, 15);
    return;
  }
#endif
  first = FetchTexels<kGather>(base, index);
  second = FetchTexels<kGather>(base, index + 1);
}

// The bilinear footprint of eight texel-space coordinates: the texel up and
// left of each centre, and the weights in 1/256 of the ones right and below (a
// coordinate that is not a number weighs 0, as the scalar conversion to
// unsigned gives).
struct Footprint {
  LaneI x0, y0, wu, wv;
};
GX_LANE_INLINE Footprint BilinearFootprint(LaneF s, LaneF t) {
  const LaneF u = s - 0.5f, v = t - 0.5f;
  const LaneF fu = FloorLanes(u), fv = FloorLanes(v);
  const LaneF ru = (u - fu) * 256.0f, rv = (v - fv) * 256.0f;
  return {ToInt(fu), ToInt(fv), ru == ru ? ToInt(ru) : SplatI(0), rv == rv ? ToInt(rv) : SplatI(0)};
}
// The footprint's four texels blended by channel: 8.8 fixed point (no lane
// exceeds 255 * 256 * 256 before the shift).
GX_LANE_INLINE void BlendFootprint(const Footprint& f, LaneI t00, LaneI t10, LaneI t01, LaneI t11,
                                   LaneI acc[4]) {
  // Along the row, channels 0 and 2 go side by side in the 16-bit halves of a
  // lane, and so do 1 and 3: the two weights add up to 256, so a half stays
  // below 65536 and never carries into the other.
  const LaneU iu = LaneU(256 - f.wu), wu = LaneU(f.wu);
  auto row = [&](LaneI a, LaneI b, int sh) __attribute__((always_inline)) {
    return ((LaneU(a) >> sh) & 0x00FF00FFu) * iu + ((LaneU(b) >> sh) & 0x00FF00FFu) * wu;
  };
  const LaneU top[2] = {row(t00, t10, 0), row(t00, t10, 8)};
  const LaneU bot[2] = {row(t01, t11, 0), row(t01, t11, 8)};
  const LaneI iv = 256 - f.wv;
  GX_UNROLL
  for (int c = 0; c < 4; ++c) {
    const int half = 16 * (c >> 1);
    const LaneI t = LaneI((top[c & 1] >> half) & 0xFFFFu), b = LaneI((bot[c & 1] >> half) & 0xFFFFu);
    acc[c] = (t * iv + b * f.wv) >> 8;
  }
}

// BlendFootprint of texels whose red, green and blue are one: green's blend
// and alpha's share the odd halves. Only green and alpha are written; green's,
// once rounded, stands for red and blue.
GX_LANE_INLINE void BlendGreyFootprint(const Footprint& f, LaneI t00, LaneI t10, LaneI t01, LaneI t11,
                                       LaneI acc[4]) {
  const LaneU iu = LaneU(256 - f.wu), wu = LaneU(f.wu);
  auto row = [&](LaneI a, LaneI b) __attribute__((always_inline)) {
    return ((LaneU(a) >> 8) & 0x00FF00FFu) * iu + ((LaneU(b) >> 8) & 0x00FF00FFu) * wu;
  };
  const LaneU top = row(t00, t10), bot = row(t01, t11);
  const LaneI iv = 256 - f.wv;
  acc[1] = (LaneI(top & 0xFFFFu) * iv + LaneI(bot & 0xFFFFu) * f.wv) >> 8;
  acc[3] = (LaneI(top >> 16) * iv + LaneI(bot >> 16) * f.wv) >> 8;
}

// Bilinear samples of level 0 that share one t (a row of a screen-aligned
// quad, or any span without perspective along which t does not change) read
// the same two texel rows with the same weights: those rows are blended once
// per texel column, and each sample blends only across. The sum is the same
// four products, so the result is the same bit for bit.
struct RowBlend {
  // Columns held at once; a span that needs more is sampled the general way.
  static constexpr int32_t kColumns = 1056;
  static constexpr int32_t kStorage = kColumns + 2 * kLanes;  // a pick reads sixteen words
  const DecodedTexture* tex = nullptr;  // null: nothing held
  const TexObjState* obj = nullptr;
  float t = 0.0f;   // the texel-space t the rows were blended for
  // Columns are counted before wrapping, so a footprint's two columns are
  // always neighbours: column k is held at k - base, and [lo, hi] are held.
  int32_t base = 0, lo = 0, hi = -1;
  // Per column, 8.8 fixed point: channels 0 and 2 in the low and high halves
  // of `even`, channels 1 and 3 in those of `odd` (each half at most 255 * 256).
  std::vector<uint32_t> even, odd;
  // Whether `odd` holds [lo, hi] too: a blend made for readers of channel 0
  // alone (grey texels) leaves it out.
  bool oddHeld = true;
};
// Blends columns [from, to] of the two rows at level-0 row indices ya and yb
// (wrapped already) with weight wv (1/256) of the second.
void BlendColumns(RowBlend& rows, int32_t ya, int32_t yb, int32_t wv, int32_t from, int32_t to);

// Sixteen consecutive words from p, picked by eight indices 0..15.
template <bool kGather> GX_LANE_INLINE LaneU PickOf16(const uint32_t* p, LaneI index) {
  LaneU low, high;
  std::memcpy(&low, p, sizeof low);
  std::memcpy(&high, p + kLanes, sizeof high);
#if defined(__x86_64__) && (defined(__AVX2__) || !defined(__clang__))
  if constexpr (kGather) {
    LaneU a, b;  // the permute reads the low three bits of each index
    asm("vpermd %1, %2, %0" : "=x"(a) : "x"(low), "x"(index));
    asm("vpermd %1, %2, %0" : "=x"(b) : "x"(high), "x"(index));
    return index < kLanes ? a : b;
  }
#endif
  LaneU r;
  for (int32_t i = 0; i < kLanes; ++i) r[i] = index[i] < kLanes ? low[index[i]] : high[index[i] - kLanes];
  return r;
}

// Eight consecutive words from p, picked by eight indices 0..7.
template <bool kGather> GX_LANE_INLINE LaneU PickOf8(const uint32_t* p, LaneI index) {
  LaneU words;
  std::memcpy(&words, p, sizeof words);
#if defined(__x86_64__) && (defined(__AVX2__) || !defined(__clang__))
  if constexpr (kGather) {
    LaneU a;
    asm("vpermd %1, %2, %0" : "=x"(a) : "x"(words), "x"(index));
    return a;
  }
#endif
  LaneU r;
  for (int32_t i = 0; i < kLanes; ++i) r[i] = words[index[i]];
  return r;
}

// Makes the rows' column blend for t (texel space) hold columns [lo, hi] of
// the two rows at footprint row y0 with weight wv, extending or starting it
// as needed: false where the columns do not fit. `down`: the span runs
// towards lower columns; `lookAhead`: blends the next chunks' columns too, where
// [lo, hi] are one chunk's and not the whole span's; `needOdd` false: the
// caller reads channel 0 alone, and a blend it starts leaves channels 1 and 3 out.
GX_LANE_INLINE bool HoldRowColumns(const DecodedTexture& tex, const TexObjState& obj, float t,
                                   int32_t y0, int32_t wv, int32_t lo, int32_t hi, bool down,
                                   RowBlend& rows, bool lookAhead = true, bool needOdd = true) {
  if (int64_t(hi) - lo >= RowBlend::kColumns - kLanes) return false;
  const bool same = rows.tex == &tex && rows.obj == &obj && __builtin_memcmp(&rows.t, &t, sizeof t) == 0 &&
                    (rows.oddHeld || !needOdd);
  if (same && lo >= rows.lo && hi <= rows.hi) return true;
  const bool fits = same && lo >= rows.base && hi < rows.base + RowBlend::kColumns - kLanes;
  const DecodedLevel& l = tex.level[0];
  const int32_t ya = WrapCoord(y0, l.height, tex.heightMask, obj.wrapT);
  const int32_t yb = WrapCoord(y0 + 1, l.height, tex.heightMask, obj.wrapT);
  if (!fits) {
    // A span runs one way: room is left on the side it goes to.
    rows.tex = &tex;
    rows.obj = &obj;
    rows.t = t;
    rows.oddHeld = needOdd;
    rows.base = down ? hi - (RowBlend::kColumns - kLanes - 1) : lo;
    rows.lo = lo;
    rows.hi = lo - 1;
  }
  // The columns of the next few chunks too, so that a magnified span does
  // not come back for two or three columns a chunk.
  const int32_t ahead = !lookAhead ? 0 : 4 * (hi - lo + 1) > 2 * kLanes ? 4 * (hi - lo + 1) : 2 * kLanes;
  const int32_t first = rows.base, last = rows.base + RowBlend::kColumns - kLanes - 1;
  if (lo < rows.lo) {
    const int32_t from = down && lo - ahead > first ? lo - ahead : (down ? first : lo);
    BlendColumns(rows, ya, yb, wv, from, rows.lo - 1);
    rows.lo = from;
  }
  if (hi > rows.hi) {
    const int32_t to = !down && hi + ahead < last ? hi + ahead : (!down ? last : hi);
    BlendColumns(rows, ya, yb, wv, rows.hi + 1, to);
    rows.hi = to;
  }
  return true;
}

// The least and greatest left column of a footprint, folded across the lanes.
GX_LANE_INLINE void FootprintColumns(const Footprint& f, int32_t* lo, int32_t* hi) {
  LaneI low = f.x0, high = f.x0;
  auto fold = [&](LaneI a, LaneI b) __attribute__((always_inline)) {
    low = a < low ? a : low;
    high = b > high ? b : high;
  };
  fold(__builtin_shufflevector(low, low, 4, 5, 6, 7, 0, 1, 2, 3),
       __builtin_shufflevector(high, high, 4, 5, 6, 7, 0, 1, 2, 3));
  fold(__builtin_shufflevector(low, low, 2, 3, 0, 1, 6, 7, 4, 5),
       __builtin_shufflevector(high, high, 2, 3, 0, 1, 6, 7, 4, 5));
  fold(__builtin_shufflevector(low, low, 1, 0, 3, 2, 5, 4, 7, 6),
       __builtin_shufflevector(high, high, 1, 0, 3, 2, 5, 4, 7, 6));
  *lo = low[0];
  *hi = high[0];
}

// Where a column blend's columns lie, as PickRowLanes reads them: a caller
// whose blend does not change along a span keeps them in locals, which its
// frame-buffer stores would otherwise make it read again every chunk.
struct RowColumns {
  const uint32_t* even;
  const uint32_t* odd;
  int32_t base;
};
inline RowColumns ColumnsOf(const RowBlend& rows) { return {rows.even.data(), rows.odd.data(), rows.base}; }

// The samples of a footprint from a column blend that holds its columns
// [lo, hi] (HoldRowColumns): each blended across between its two columns;
// the first kChannels channels alone.
template <bool kGather, int kChannels = 4>
GX_LANE_INLINE void PickRowLanes(const RowColumns& rows, const Footprint& f, int32_t lo, int32_t hi,
                                 LaneI out[4]) {
  const LaneI a = f.x0 - rows.base;
  LaneU evenA, evenB, oddA, oddB;
  if (hi - lo < kLanes) {
    // Magnified: the chunk's columns are eight words apart at most.
    const int32_t first = lo - rows.base;
    const LaneI ia = a - first, ib = ia + 1;
    evenA = PickOf8<kGather>(rows.even + first, ia);
    evenB = PickOf8<kGather>(rows.even + first, ib);
    oddA = PickOf8<kGather>(rows.odd + first, ia);
    oddB = PickOf8<kGather>(rows.odd + first, ib);
  } else if (hi - lo < 2 * kLanes) {
    // Shrunk by up to two: the chunk's columns are sixteen words apart at most.
    const int32_t first = lo - rows.base;
    const LaneI ia = a - first, ib = ia + 1;
    evenA = PickOf16<kGather>(rows.even + first, ia);
    evenB = PickOf16<kGather>(rows.even + first, ib);
    oddA = PickOf16<kGather>(rows.odd + first, ia);
    oddB = PickOf16<kGather>(rows.odd + first, ib);
  } else {
    LaneI e0, e1, o0, o1;
    FetchTexelPairs<kGather>(rows.even, a, e0, e1);
    FetchTexelPairs<kGather>(rows.odd, a, o0, o1);
    evenA = LaneU(e0), evenB = LaneU(e1), oddA = LaneU(o0), oddB = LaneU(o1);
  }
  const LaneU iu = LaneU(256 - f.wu), wu = LaneU(f.wu);
#if defined(__x86_64__) && (defined(__AVX2__) || !defined(__clang__))
  if constexpr (kGather) {
    // The same sums from one multiply-add of 16-bit pairs (va, vb) . (iu,
    // wu): each field less 32768 is a signed 16-bit value, and the 32768 *
    // (iu + wu) = 2^23 they drop is added back with the rounding.
    const Lane16 weights = Lane16(iu | wu << 16);
    GX_UNROLL
    for (int c = 0; c < kChannels; ++c) {
      const Lane16 wa = Lane16(c & 1 ? oddA : evenA), wb = Lane16(c & 1 ? oddB : evenB);
      const Lane16 pair = c < 2 ? __builtin_shufflevector(wa, wb, 0, 16, 2, 18, 4, 20, 6, 22, 8, 24, 10, 26, 12, 28, 14, 30)
                                : __builtin_shufflevector(wa, wb, 1, 17, 3, 19, 5, 21, 7, 23, 9, 25, 11, 27, 13, 29, 15, 31);
      const Lane16 signedPair = pair ^ 0x8000u;
      LaneI sum;
      asm("vpmaddwd %2, %1, %0" : "=x"(sum) : "x"(signedPair), "x"(weights));
      out[c] = (sum + (0x800000 + 32768)) >> 16;
    }
    return;
  }
#endif
  GX_UNROLL
  for (int c = 0; c < kChannels; ++c) {
    const LaneU wa = c & 1 ? oddA : evenA, wb = c & 1 ? oddB : evenB;
    const LaneU va = c < 2 ? wa & 0xFFFFu : wa >> 16, vb = c < 2 ? wb & 0xFFFFu : wb >> 16;
    // ((v >> 8) + 128) >> 8, in one shift.
    out[c] = LaneI((va * iu + vb * wu + 32768u) >> 16);
  }
}

template <bool kGather, int kChannels = 4>
GX_LANE_INLINE void PickRowLanes(const RowBlend& rows, const Footprint& f, int32_t lo, int32_t hi, LaneI out[4]) {
  PickRowLanes<kGather, kChannels>(ColumnsOf(rows), f, lo, hi, out);
}

// The bilinear samples of a footprint whose eight t are the same, from the
// rows' column blend (made or extended as needed): false, and nothing given,
// where the span's columns do not fit the blend.
template <bool kGather>
GX_LANE_INLINE bool SampleRowLanes(const DecodedTexture& tex, const TexObjState& obj, float t,
                                   const Footprint& f, RowBlend& rows, LaneI out[4]) {
  int32_t lo, hi;
  FootprintColumns(f, &lo, &hi);
  ++hi;  // the right column of the rightmost footprint (coordinates are bound, so it fits)
  if (!HoldRowColumns(tex, obj, t, f.y0[0], f.wv[0], lo, hi, f.x0[kLanes - 1] < f.x0[0], rows)) return false;
  PickRowLanes<kGather>(rows, f, lo, hi, out);
  return true;
}

// What SampleTexture gives at level of detail 0 without minification (the
// magnification filter on level 0), for eight coordinates at once and for
// states that need no derivatives: texels by channel (out[0] red .. out[3]
// alpha), each lane 0..255. rows, where given, holds a column blend across
// calls for coordinates that share their t.
template <bool kGather>
GX_LANE_INLINE void SampleLevel0Lanes(const DecodedTexture& tex, const TexObjState& obj, bool linear,
                              LaneF s, LaneF t, LaneI out[4], RowBlend* rows = nullptr) {
  const DecodedLevel& l = tex.level[0];
  const int32_t width = int32_t(l.width);
  if (!linear) {
    const LaneI x = WrapLanes(ToInt(FloorLanes(s)), l.width, tex.widthMask, obj.wrapS);
    const LaneI y = WrapLanes(ToInt(FloorLanes(t)), l.height, tex.heightMask, obj.wrapT);
    const LaneI word = FetchTexels<kGather>(l.texels, y * width + x);
    GX_UNROLL
    for (int c = 0; c < 4; ++c) out[c] = (word >> (8 * c)) & 255;
    return;
  }
  const Footprint f = BilinearFootprint(s, t);
  if (rows != nullptr && LaneBits(t == t[0]) == 0xFF && SampleRowLanes<kGather>(tex, obj, t[0], f, *rows, out))
    return;
  const LaneI xa = WrapLanes(f.x0, l.width, tex.widthMask, obj.wrapS);
  const LaneI xb = WrapLanes(f.x0 + 1, l.width, tex.widthMask, obj.wrapS);
  const LaneI rowA = WrapLanes(f.y0, l.height, tex.heightMask, obj.wrapT) * width;
  const LaneI rowB = WrapLanes(f.y0 + 1, l.height, tex.heightMask, obj.wrapT) * width;
  LaneI t00, t10, t01, t11;
  if (LaneBits(xb == xa + 1) == 0xFF) {
    // No lane wraps between its two columns: each row's two texels are neighbours.
    FetchTexelPairs<kGather>(l.texels, rowA + xa, t00, t10);
    FetchTexelPairs<kGather>(l.texels, rowB + xa, t01, t11);
  } else {
    t00 = FetchTexels<kGather>(l.texels, rowA + xa);
    t10 = FetchTexels<kGather>(l.texels, rowA + xb);
    t01 = FetchTexels<kGather>(l.texels, rowB + xa);
    t11 = FetchTexels<kGather>(l.texels, rowB + xb);
  }
  if (tex.grey) {
    BlendGreyFootprint(f, t00, t10, t01, t11, out);
    out[1] = (out[1] + 128) >> 8;
    out[3] = (out[3] + 128) >> 8;
    out[0] = out[2] = out[1];
    return;
  }
  BlendFootprint(f, t00, t10, t01, t11, out);
  GX_UNROLL
  for (int c = 0; c < 4; ++c) out[c] = (out[c] + 128) >> 8;
}

// TruncLevel for eight values.
GX_LANE_INLINE LaneI TruncLevelLanes(LaneF v) {
  const LaneI fits = (v > -2147483648.0f) & (v < 2147483648.0f);
  if (LaneBits(fits) == 0xFF) return ToInt(v);
  LaneI r;
  for (int32_t i = 0; i < kLanes; ++i) r[i] = int32_t(TruncLevel(v[i]));
  return r;
}

// Whether SampleLodLanes serves the texture: power-of-two sides (so every
// level has them) and no mirrored wrap.
inline bool LodLanesServe(const DecodedTexture& tex, const TexObjState& obj) {
  return tex.widthMask != 0 && tex.heightMask != 0 && obj.wrapS != GX_MIRROR && obj.wrapT != GX_MIRROR;
}

// An index along one axis of a power-of-two level (mask: its size - 1, per lane).
GX_LANE_INLINE LaneI WrapPow2Lanes(LaneI c, LaneI mask, uint32_t mode) {
  if (mode == GX_REPEAT) return c & mask;
  const LaneI low = c < 0 ? SplatI(0) : c;
  return low > mask ? mask : low;
}

// SampleLevel for eight coordinates, each at its own level: 8.8 fixed point by
// channel. The texture is one LodLanesServe serves.
template <bool kGather>
GX_LANE_INLINE void SampleLevelsLanes(const DecodedTexture& tex, const TexObjState& obj, LaneI level,
                                      bool linear, LaneF s, LaneF t, LaneI acc[4]) {
  // Level k of a power-of-two texture is max(1, size >> k) a side, and its
  // coordinates scale by 2^-k (an exponent, exactly).
  const LaneI w = SplatI(int32_t(tex.level[0].width)) >> level;
  const LaneI h = SplatI(int32_t(tex.level[0].height)) >> level;
  const LaneI width = w < 1 ? SplatI(1) : w;
  const LaneI wmask = width - 1, hmask = (h < 1 ? SplatI(1) : h) - 1;
  const LaneF scale = LaneF((127 - level) << 23);
  // Texel i of each lane's level; mostly every lane reads the same level.
  // Otherwise each lane's index counts from level 0 (the levels are one block).
  const bool oneLevel = LaneBits(level == level[0]) == 0xFF;
  const uint32_t* base = tex.level[oneLevel ? level[0] : 0].texels;
  LaneI start = SplatI(0);
  if (!oneLevel) {
    for (int32_t i = 0; i < kLanes; ++i) start[i] = int32_t(tex.level[level[i]].texels - base);
  }
  auto fetch = [&](LaneI index) __attribute__((always_inline)) {
    return FetchTexels<kGather>(base, index + start);
  };
  s *= scale;
  t *= scale;
  if (!linear) {
    const LaneI x = WrapPow2Lanes(ToInt(FloorLanes(s)), wmask, obj.wrapS);
    const LaneI y = WrapPow2Lanes(ToInt(FloorLanes(t)), hmask, obj.wrapT);
    const LaneI word = fetch(y * width + x);
    GX_UNROLL
    for (int c = 0; c < 4; ++c) acc[c] = ((word >> (8 * c)) & 255) << 8;
    return;
  }
  const Footprint f = BilinearFootprint(s, t);
  const LaneI xa = WrapPow2Lanes(f.x0, wmask, obj.wrapS), xb = WrapPow2Lanes(f.x0 + 1, wmask, obj.wrapS);
  const LaneI rowA = WrapPow2Lanes(f.y0, hmask, obj.wrapT) * width;
  const LaneI rowB = WrapPow2Lanes(f.y0 + 1, hmask, obj.wrapT) * width;
  LaneI t00, t10, t01, t11;
  if (LaneBits(xb == xa + 1) == 0xFF) {
    // No lane wraps between its two columns: each row's two texels are neighbours.
    FetchTexelPairs<kGather>(base, rowA + xa + start, t00, t10);
    FetchTexelPairs<kGather>(base, rowB + xa + start, t01, t11);
  } else {
    t00 = fetch(rowA + xa);
    t10 = fetch(rowA + xb);
    t01 = fetch(rowB + xa);
    t11 = fetch(rowB + xb);
  }
  BlendFootprint(f, t00, t10, t01, t11, acc);
}

// LodChoice for eight levels of detail and their minification.
GX_LANE_INLINE LodChoice ChooseLevels(const DecodedTexture& tex, const TexObjState& obj, LaneF lod,
                                      LaneI minify) {
  const int32_t top = int32_t(tex.numLevels - 1);
  const uint32_t minF = obj.minFilter;
  // Lanes that minify with a mip filter take their levels from lod; the others
  // sample level 0 with the filter their side of the lod gives.
  const LaneI mip = minF > GX_LINEAR && top != 0 ? minify : SplatI(0);
  const bool mipNearest = minF == GX_NEAR_MIP_NEAR || minF == GX_LIN_MIP_NEAR;
  LodChoice ch{SplatI(0), SplatI(0), SplatI(0), minify, LaneBits(minify), false};
  if (LaneBits(mip) != 0) {
    if (mipNearest) {
      const LaneU level = LaneU(TruncLevelLanes(lod + 0.5f));
      ch.levelA = mip ? (level > uint32_t(top) ? SplatI(top) : LaneI(level)) : SplatI(0);
    } else {
      const LaneU l0 = LaneU(TruncLevelLanes(lod));
      const LaneI blend = mip & LaneI(l0 < uint32_t(top));
      ch.levelA = mip ? (blend ? LaneI(l0) : SplatI(top)) : SplatI(0);
      ch.levelB = blend ? ch.levelA + 1 : ch.levelA;
      ch.weight = blend ? ToInt((lod - ToFloat(LaneI(l0))) * 256.0f) : SplatI(0);
    }
  }
  ch.blend = LaneBits(ch.weight != 0) != 0;
  return ch;
}

// SampleTexture for eight coordinates with their own levels of detail and
// minification, for a texture LodLanesServe serves, at the levels ChooseLevels
// gave for them: texels by channel, 0..255.
template <bool kGather>
GX_LANE_INLINE void SampleChosenLanes(const DecodedTexture& tex, const TexObjState& obj, LaneF s, LaneF t,
                                      const LodChoice& ch, LaneI out[4]) {
  auto isLinear = [](uint32_t f) { return f == GX_LINEAR || f == GX_LIN_MIP_NEAR || f == GX_LIN_MIP_LIN; };
  // The filter per lane: the minification one where minifying.
  const bool minLinear = isLinear(obj.minFilter), magLinear = isLinear(obj.magFilter);
  const uint32_t minBits = ch.minBits;
  LaneI acc[4];
  auto sample = [&](LaneI level, LaneI result[4]) __attribute__((always_inline)) {
    if (minLinear == magLinear || minBits == 0 || minBits == 0xFF) {
      const bool linear = minBits == 0 ? magLinear : minLinear;
      SampleLevelsLanes<kGather>(tex, obj, level, linear, s, t, result);
      return;
    }
    LaneI lin[4], near[4];
    SampleLevelsLanes<kGather>(tex, obj, level, true, s, t, lin);
    SampleLevelsLanes<kGather>(tex, obj, level, false, s, t, near);
    const LaneI useLinear = minLinear ? ch.minify : ~ch.minify;
    GX_UNROLL
    for (int c = 0; c < 4; ++c) result[c] = useLinear ? lin[c] : near[c];
  };
  sample(ch.levelA, acc);
  if (ch.blend) {
    LaneI b[4];
    sample(ch.levelB, b);
    GX_UNROLL
    for (int c = 0; c < 4; ++c) acc[c] = (acc[c] * (256 - ch.weight) + b[c] * ch.weight) >> 8;
  }
  GX_UNROLL
  for (int c = 0; c < 4; ++c) {
    const LaneI v = (acc[c] + 128) >> 8;
    out[c] = v > 255 ? SplatI(255) : v;
  }
}

}  // namespace sdk::gx
