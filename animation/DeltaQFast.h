// Fast delta-compressed bone rotations (kind 18): all four components stored
// (12-bit keys, 6-bit steps), so nothing is renormalised and no square root is
// taken. The values of the next stored frame are kept as well, so playback that
// advances one frame per call reuses the previous call's interpolation target.
#pragma once

#include "animation/DeltaScheme.h"
#include "foundation/system/halxmath.h"

namespace VornGLAnim {

struct DeltaQFast : AnimMemoryMap {
  be_u16 mNumFrames;
  uint8_t mNumBones;
  uint8_t mNumConstant;
  be_ptr32<const be_u16> mFrameTimes;
  be_ptr32<const uint8_t> mBones;
  uint8_t mBinShift;
  uint8_t mReserved;

  // The pool block of 64 bytes a bone limits a map to this many bones.
  static constexpr int kMaxBones = 63;

  const uint8_t* Bytes() const { return reinterpret_cast<const uint8_t*>(this); }
  // minX, minY, minZ, minW, rangeX, rangeY, rangeZ, rangeW per bone.
  const be_u16* Ranges() const { return reinterpret_cast<const be_u16*>(Bytes() + 18); }
  const uint8_t* Bins() const { return Bytes() + 18 + 16 * mNumBones; }
  uint32_t FullBinSize() const;
  uint64_t BinDataSize() const;
  const uint8_t* ConstantBones() const { return Bins() + BinDataSize(); }
  const uint8_t* ConstantKeys() const { return AlignUp(ConstantBones() + mNumConstant, 2); }

  static bool CheckMap(const AnimMemoryMap* map, const MapRegion& region);
};
static_assert(sizeof(DeltaQFast) == 18);

// The bin data seen as a key then delta records.
struct DeltaQFastPhysical {
  uint8_t bytes[1];
};

class FnDeltaQFast : public FnAnimMemoryMap {
 public:
  FnDeltaQFast() : FnAnimMemoryMap(AnimTypeId::kDeltaQFast) {}
  ~FnDeltaQFast() override;

  void Eval(float, float t1, float* pose) override { EvalSQT(t1, pose, nullptr); }
  bool GetLength(float& frames) const override;
  bool EvalSQT(float t, float* pose, const BoneMask* mask) override;
  bool GetAnimatedBonesAux(BoneMask* mask, int& count, int& lo, int& hi) override;
  void SetAnimMemoryMap(AnimMemoryMap* map) override;

  bool EvalSQTMask(float t, float* pose, const BoneMask* mask);
  void UpdateNextQs(const DeltaQFast* map, int next, int bin, int inBin);
  void UpdateNextQsMask(const DeltaQFast* map, int next, int bin, int inBin, const BoneMask* mask);
  void AddDeltaMask(const DeltaQFastPhysical* bin, const DeltaQFast* map, int from, int to, COORD4* values,
                    const BoneMask* mask);
  void SubDeltaMask(const DeltaQFastPhysical* bin, const DeltaQFast* map, int from, int to, COORD4* values,
                    const BoneMask* mask);

 private:
  const DeltaQFast* Map() const { return static_cast<const DeltaQFast*>(mMap); }
  const DeltaQFastPhysical* Bin(int b) const {
    return reinterpret_cast<const DeltaQFastPhysical*>(mBins + static_cast<uint32_t>(b) * static_cast<uint32_t>(mBinSize));
  }
  void DecodeKeys(const DeltaQFastPhysical* bin, COORD4* values, const BoneMask* mask) const;
  bool Evaluate(float t, float* pose, const BoneMask* mask);

  float* mBlock = nullptr;  // B x 8 unpacked ranges, then the two value areas
  const uint8_t* mBins = nullptr;
  int32_t mBinSize = -1;
  int32_t mLast = -1;
  COORD4* mCurrent = nullptr;
  int32_t mNext = -1;
  COORD4* mNextValues = nullptr;
  const uint8_t* mConstantBones = nullptr;
  const uint8_t* mConstantKeys = nullptr;
  const BoneMask* mLastMask = nullptr;
};

}  // namespace VornGLAnim
