// Running sums of quantised deltas: V values per position, each starting at its
// initial value; step s holds the unsigned deltas from position s to s + 1, and
// a value gains delta x scale + bias per step. Deltas are 4, 8 or 16 bits.
#pragma once

#include <cstdint>

#include "animation/AnimUtil.h"
#include "sdk/mem/endian.h"

namespace VornGLAnim {

struct DeltaValueRecord {
  be_f32 bias;
  be_f32 scale;
  be_f32 initial;
};

class DeltaCompressedData {
 public:
  int GetNumValues() const { return mNumValues; }
  int GetDeltaBits() const { return mDeltaBits; }
  uint32_t StepBytes() const;
  // Holds the header, the records and positions - 1 steps against the region.
  bool Check(int positions, const MapRegion& region) const;

  // Values first .. first + count - 1 into dst[j] for value first + j.
  void DecompressValues(int first, int count, int from, int to, const float* src, float* dst) const;
  // The same range in groups of groupSize; group g goes to dst[outIdx[g]] on;
  // every step is weighted by w.
  void DecompressValuesIndexed(int first, int count, int from, int to, const float* src, float* dst,
                               int groupSize, const be_u16* outIdx, float w) const;
  // Only the listed groups, at the values' own indices.
  void DecompressValues(int groupSize, int from, int to, const float* src, float* dst, int groupCount,
                        const uint16_t* groups) const;
  // Only the listed groups, each at dst[outIdx[group]] on, weighted by w.
  void DecompressValuesIndexed(int from, int to, const float* src, float* dst, int groupSize,
                               const be_u16* outIdx, float w, int groupCount, const uint16_t* groups) const;

 private:
  const DeltaValueRecord* Records() const { return reinterpret_cast<const DeltaValueRecord*>(this + 1); }
  const uint8_t* Steps() const { return reinterpret_cast<const uint8_t*>(Records() + mNumValues); }
  uint32_t Delta(int step, int value) const;
  template <typename Covered, typename Place>
  void Decode(int from, int to, const float* src, float* dst, float w, Covered covered, Place place) const;

  be_u16 mNumValues;
  uint8_t mDeltaBits;
  uint8_t mUnused;
};
static_assert(sizeof(DeltaCompressedData) == 4);

}  // namespace VornGLAnim
