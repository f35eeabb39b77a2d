// Eight pixels of a span side by side. The lanes are compiler vectors: each
// operation is the scalar one done per lane, so results are bit for bit those
// of a pixel at a time, on SSE alone or with wider registers.
#pragma once

#include <cstdint>
#include <cstring>

// Lanes pass between functions of this build only, all compiled alike, so the
// calling convention of wide vectors never differs between caller and callee.
#pragma GCC diagnostic ignored "-Wpsabi"

// The loops over lanes are built twice, for processors with AVX2 (x86-64
// level 3) and for any x86-64; the loader picks the one the processor runs.
// Both give the same results. Clang will not inline the lane helpers into a
// clone built for wider registers than their own, so under clang the loops are
// built once, for the target the build names (-march=x86-64-v3 for AVX2).
#if defined(__x86_64__) && !defined(__AVX2__) && !defined(__clang__)
#define GX_LANE_TARGETS __attribute__((target_clones("arch=x86-64-v3", "default")))
#else
#define GX_LANE_TARGETS
#endif
// Whatever takes or gives lanes by value is inlined into those loops, so it is
// built for their target (a call would pass the lanes in the other build's way).
#define GX_LANE_INLINE inline __attribute__((always_inline))

// Loops over the four channels of lanes are unrolled whole: the compiler
// would otherwise keep them as loops with variable shifts and indices.
#if defined(__clang__)
#define GX_UNROLL _Pragma("unroll")
#else
#define GX_UNROLL _Pragma("GCC unroll 8")
#endif

namespace sdk::gx {

constexpr int32_t kLanes = 8;

typedef float LaneF __attribute__((vector_size(32)));
typedef int32_t LaneI __attribute__((vector_size(32)));
typedef uint32_t LaneU __attribute__((vector_size(32)));
// The same 32 bytes as sixteen 16-bit values: two small channels a lane.
typedef uint16_t Lane16 __attribute__((vector_size(32)));
// Four doubles: half a group of lanes, the widest that AVX2 works on at once
// (the compiler does eight-double conditionals one value at a time).
typedef double HalfD __attribute__((vector_size(32)));
typedef float HalfF __attribute__((vector_size(16)));
typedef int32_t HalfI __attribute__((vector_size(16)));

// One value in every lane. Written as a loop over the lanes, which the
// compiler turns into one broadcast in every build; a constructor, "+ v" or a
// shuffle of the first lane becomes a chain of lane inserts in the AVX2 build
// of the texture environment.
template <typename Lanes, typename T> GX_LANE_INLINE Lanes Splat(T v) {
  Lanes r = {};
  for (int i = 0; i < 8; ++i) r[i] = v;
  return r;
}
GX_LANE_INLINE LaneF SplatF(float v) { return Splat<LaneF>(v); }
GX_LANE_INLINE LaneI SplatI(int32_t v) { return Splat<LaneI>(v); }
GX_LANE_INLINE LaneU SplatU(uint32_t v) { return Splat<LaneU>(v); }

// n words from p set to value where keep is clear and kept where it is set,
// eight a store: the compiler leaves plain fills one word at a time. Rows of
// a chunk or more end on a store that overlaps the last one, which writes
// those words again with what they hold already.
GX_LANE_INLINE void FillWords(uint32_t* p, int32_t n, uint32_t value, uint32_t keep) {
  const uint32_t set = value & ~keep;
  const LaneU v = SplatU(set);
  int32_t i = 0;
  if (n < kLanes) {
    if (keep == 0) {
      for (; i < n; ++i) p[i] = value;
    } else {
      for (; i < n; ++i) p[i] = (p[i] & keep) | set;
    }
    return;
  }
  if (keep == 0) {
    for (; i + 4 * kLanes <= n; i += 4 * kLanes) {
      std::memcpy(p + i, &v, sizeof v);
      std::memcpy(p + i + kLanes, &v, sizeof v);
      std::memcpy(p + i + 2 * kLanes, &v, sizeof v);
      std::memcpy(p + i + 3 * kLanes, &v, sizeof v);
    }
    for (; i + kLanes <= n; i += kLanes) std::memcpy(p + i, &v, sizeof v);
    if (i < n) std::memcpy(p + n - kLanes, &v, sizeof v);
    return;
  }
  const LaneU k = SplatU(keep);
  auto eight = [&](int32_t at) __attribute__((always_inline)) {
    LaneU w;
    std::memcpy(&w, p + at, sizeof w);
    w = (w & k) | v;
    std::memcpy(p + at, &w, sizeof w);
  };
  for (; i + kLanes <= n; i += kLanes) eight(i);
  if (i < n) eight(n - kLanes);
}
GX_LANE_INLINE HalfD SplatHalfD(double v) {
  HalfD r = {};
  for (int i = 0; i < 4; ++i) r[i] = v;
  return r;
}

// Truncation towards zero, as a scalar cast does for values in range (out of
// range gives INT32_MIN, as the scalar instruction does).
GX_LANE_INLINE LaneI ToInt(LaneF v) { return __builtin_convertvector(v, LaneI); }
GX_LANE_INLINE LaneF ToFloat(LaneI v) { return __builtin_convertvector(v, LaneF); }

// FloorExact for eight values: values beyond 2^23 are whole already (and NaN
// stays NaN), so they pass unchanged.
GX_LANE_INLINE LaneF FloorLanes(LaneF v) {
  const LaneI inRange = (v > -8388608.0f) & (v < 8388608.0f);
  const LaneF f = ToFloat(ToInt(v));
  const LaneF floored = f > v ? f - 1.0f : f;
  return inRange ? floored : v;
}

// Bit i set for each lane whose mask is set; masks are comparison results
// (each lane 0 or all ones), so the sign bit of each lane tells.
GX_LANE_INLINE uint32_t LaneBits(LaneI mask) {
#if defined(__x86_64__)
  // Two four-lane sign-bit gathers, which every x86-64 has.
  typedef float Quad __attribute__((vector_size(16)));
  const Quad lo = Quad(__builtin_shufflevector(mask, mask, 0, 1, 2, 3));
  const Quad hi = Quad(__builtin_shufflevector(mask, mask, 4, 5, 6, 7));
  return uint32_t(__builtin_ia32_movmskps(lo)) | uint32_t(__builtin_ia32_movmskps(hi)) << 4;
#else
  // Each lane's bit, then their sum across the lanes in three folds.
  const LaneI b = (mask != 0) & LaneI{1, 2, 4, 8, 16, 32, 64, 128};
  const LaneI s4 = b + __builtin_shufflevector(b, b, 4, 5, 6, 7, 0, 1, 2, 3);
  const LaneI s2 = s4 + __builtin_shufflevector(s4, s4, 2, 3, 0, 1, 6, 7, 4, 5);
  const LaneI s1 = s2 + __builtin_shufflevector(s2, s2, 1, 0, 3, 2, 5, 4, 7, 6);
  return uint32_t(s1[0]);
#endif
}
GX_LANE_INLINE LaneI LaneMask(uint32_t bits) {
  const LaneI bit = {1, 2, 4, 8, 16, 32, 64, 128};
  return (SplatI(int32_t(bits)) & bit) != 0;
}

// What a lookup of eight texels works out from their levels of detail alone:
// the two levels each lane blends, the second's weight in 1/256, and which lanes
// minify. The same for the same levels of detail, texture and sampler.
struct LodChoice {
  LaneI levelA, levelB, weight, minify;
  uint32_t minBits;  // bit per lane that minifies
  bool blend;        // some lane weighs a second level
};

}  // namespace sdk::gx
