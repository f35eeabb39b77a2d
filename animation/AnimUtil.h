// Small helpers shared by the animation kinds: the bounds that bank data is held
// against when a bank is prepared, quaternion arithmetic on pose floats, and the
// few guarded numeric operations (truncation, remainders by a zero period).
#pragma once

#include <cmath>
#include <cstdint>

namespace VornGLAnim {

class BoneMask;
struct AnimMemoryMap;
struct AttributeBlock;

// A pose buffer holds at most this many bones of 12 floats; every float index
// a bank names must lie below kMaxPoseFloats.
constexpr int kMaxBones = 256;
constexpr int kFloatsPerBone = 12;
constexpr int kMaxPoseFloats = kMaxBones * kFloatsPerBone;
// Compound channels may nest, but not deeper than this (which also stops a
// map that lists itself).
constexpr int kMaxMapDepth = 8;

// The bytes a loaded bank occupies; everything a map points at must lie inside.
struct MapRegion {
  const uint8_t* lo = nullptr;
  const uint8_t* hi = nullptr;

  bool Holds(const void* p, uint64_t size) const {
    const auto* b = static_cast<const uint8_t*>(p);
    return b != nullptr && b >= lo && b <= hi && size <= static_cast<uint64_t>(hi - b);
  }
};

// Truncation toward zero that stays defined for any float (times are the
// caller's, but a NaN or a huge value must not be undefined behaviour).
inline int TruncToInt(float t) {
  if (!(t > -1073741824.0f)) return t != t ? 0 : -1073741824;
  if (t > 1073741824.0f) return 1073741824;
  return static_cast<int>(t);
}

// The remainder of a truncated division; a zero period leaves no remainder, so
// wrapping by an empty cycle lands on the cycle's boundary.
inline float Remainder(float x, float period) { return period == 0.0f ? 0.0f : std::fmod(x, period); }

// a + f(b - a) over four components, toward -b when the two point apart, then
// normalised: the shortest-arc blend of two quaternions.
void BlendQuatShortest(const float* a, const float* b, float f, float* out);
// q = a x b (Hamilton product), x, y, z, w order; out may alias either input.
void QuatMultiply(const float* a, const float* b, float* out);
// Divides by the length; a zero quaternion stays zero.
void NormalizeQuat(float* q);

// Marks one animated bone: set, counted, and [lo, hi] widened (the first one
// counted sets both).
void AddAnimatedBone(BoneMask* mask, int& count, int& lo, int& hi, int bone);

// Holds a map of any kind against the region (every byte it will ever read, the
// maps it refers to included) and its kind's limits. depth counts nesting.
bool CheckAnimMemoryMap(const AnimMemoryMap* map, const MapRegion& region, int depth);

// An attribute block (null passes) with all its entries inside the region.
bool CheckAttributeBlock(const AttributeBlock* block, const MapRegion& region);

// One line on the print channel about bank data that was refused.
void ReportBadData(const char* what, const char* why);

}  // namespace VornGLAnim
