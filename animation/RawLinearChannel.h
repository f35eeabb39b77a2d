// Uncompressed float channels (kind 2): V values per frame, each written to its
// slot of the caller's output array.
#pragma once

#include <cstddef>

#include "animation/FnAnim.h"
#include "animation/AnimUtil.h"

namespace VornGLAnim {

struct RawLinearChannel : AnimMemoryMap {
  be_u16 mNumValues;  // V
  be_u16 mNumFrames;  // C

  const be_u16* OutputIndices() const { return reinterpret_cast<const be_u16*>(this + 1); }
  const be_f32* Frame(int i) const {
    const uint32_t offset = (8u + 2u * mNumValues + 3u) & ~3u;
    // Wide: a frame count and a value count from the file multiply past an int.
    return reinterpret_cast<const be_f32*>(reinterpret_cast<const uint8_t*>(this) + offset) +
           static_cast<ptrdiff_t>(i) * mNumValues;
  }
  static bool CheckMap(const AnimMemoryMap* map, const MapRegion& region);
};
static_assert(sizeof(RawLinearChannel) == 8);

class FnRawLinearChannel : public FnAnimMemoryMap {
 public:
  FnRawLinearChannel() : FnAnimMemoryMap(AnimTypeId::kRawLinearChannel) {}

  void Eval(float t0, float t1, float* out) override;
  bool GetLength(float& length) const override;
  void SetInterpolate(bool on) { mInterpolate = on; }

 private:
  bool mInterpolate = true;
};

}  // namespace VornGLAnim
