// Locomotion phase channels (kind 14): the phase angle of a gait cycle sampled
// every 1, 2, 4 or 8 frames, as (angle + 180) x 255 / 360 in a byte. The run
// blender reads the cycle start and the two step lengths from the header.
#pragma once

#include "animation/FnAnim.h"
#include "animation/AnimUtil.h"

namespace VornGLAnim {

struct PhaseChan : AnimMemoryMap {
  static constexpr uint8_t kFlagNoStepOffset = 0x01;  // the cycle starts at S itself
  static constexpr uint8_t kFlagLooping = 0x02;

  be_u16 mLength;  // L frames
  be_u16 mCycleStart;  // S
  uint8_t mFlags;
  uint8_t mExtraHeader;  // b: bytes from offset 10 before the samples (at least 2)
  uint8_t mStep1;  // c1
  uint8_t mStep2;  // c2

  int FramesPerSample() const;
  const uint8_t* Samples() const {
    return reinterpret_cast<const uint8_t*>(this) + 10 + (mExtraHeader < 2 ? 2 : mExtraHeader);
  }
  // Samples the data holds: every sample up to the last frame, and one more.
  int NumSamples() const;
  static bool CheckMap(const AnimMemoryMap* map, const MapRegion& region);
};
static_assert(sizeof(PhaseChan) == 12);

class FnPhaseChan : public FnAnimMemoryMap {
 public:
  FnPhaseChan() : FnAnimMemoryMap(AnimTypeId::kPhaseChan) {}

  void Eval(float t0, float t1, float* out) override;
  bool GetLength(float& length) const override;
  const PhaseChan* GetPhaseChan() override { return static_cast<const PhaseChan*>(mMap); }
  void SetAnimMemoryMap(AnimMemoryMap* map) override;

 private:
  uint16_t mCleared = 0;
  uint16_t mCycleStart = 0;
  bool mStepOffset = false;
  uint8_t mFramesPerSample = 1;
};

}  // namespace VornGLAnim
