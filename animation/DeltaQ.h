// Delta-compressed bone rotations (kind 17): per bone a 15/16-bit key of x, y,
// z with the sign of w, 7/8/8-bit steps over per-bone ranges, and w completed
// from the unit length.
#pragma once

#include "animation/DeltaScheme.h"
#include "foundation/system/halxmath.h"

namespace VornGLAnim {

struct DeltaQ : AnimMemoryMap {
  be_u16 mNumFrames;  // N stored frames
  uint8_t mNumBones;  // B animated
  uint8_t mNumConstant;  // C
  be_ptr32<const be_u16> mFrameTimes;  // N - 1 entries, or null
  be_ptr32<const uint8_t> mBones;
  uint8_t mBinShift;
  uint8_t mReserved;

  const uint8_t* Bytes() const { return reinterpret_cast<const uint8_t*>(this); }
  // minX, minY, minZ, rangeX, rangeY, rangeZ per bone.
  const be_u16* Ranges() const { return reinterpret_cast<const be_u16*>(Bytes() + 18); }
  const uint8_t* Bins() const { return Bytes() + 18 + 12 * mNumBones; }
  uint32_t FullBinSize() const;
  uint64_t BinDataSize() const;
  const uint8_t* ConstantBones() const { return Bins() + BinDataSize(); }
  const uint8_t* ConstantKeys() const { return AlignUp(ConstantBones() + mNumConstant, 2); }

  static bool CheckMap(const AnimMemoryMap* map, const MapRegion& region);
};
static_assert(sizeof(DeltaQ) == 18);

// Completes a quaternion from x, y, z: w = sqrt(1 - |xyz|^2) with the sign
// bit; an overshoot past unit length normalises x, y, z and gives w = 0.
void ApplyWRule(float* q, bool negativeW);

class FnDeltaQ : public FnAnimMemoryMap {
 public:
  FnDeltaQ() : FnAnimMemoryMap(AnimTypeId::kDeltaQ) {}
  ~FnDeltaQ() override;

  void Eval(float, float t1, float* pose) override { EvalSQT(t1, pose, nullptr); }
  bool GetLength(float& frames) const override;
  bool EvalSQT(float t, float* pose, const BoneMask* mask) override;
  bool GetAnimatedBonesAux(BoneMask* mask, int& count, int& lo, int& hi) override;
  virtual bool EvalSQTMasked(float t, const BoneMask* mask, float* pose);

 private:
  const DeltaQ* Map() const { return static_cast<const DeltaQ*>(mMap); }
  bool Prepare();
  bool Evaluate(float t, float* pose, const BoneMask* mask);

  const be_u16* mRanges = nullptr;
  const uint8_t* mBins = nullptr;
  int32_t mBinSize = -1;
  int32_t mLast = -1;
  COORD4* mBlock = nullptr;
  COORD4* mValues = nullptr;
  const uint8_t* mConstantBones = nullptr;
  const uint8_t* mConstantKeys = nullptr;
};

}  // namespace VornGLAnim
