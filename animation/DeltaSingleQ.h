// Single-axis delta-compressed rotations (kind 19), for hinge-like bones: two
// constant Euler angles per bone and the animated (sin, cos) of the half angle
// about the third axis, with 8-bit keys and 4-bit steps. The constant angles
// become two quaternions made once, so no sine is taken per frame.
#pragma once

#include "animation/DeltaScheme.h"
#include "foundation/system/halxmath.h"

namespace VornGLAnim {

struct DeltaSingleQMinRangef {
  float angle1;
  float angle2;
  float minAxis;
  float minW;
  float rangeAxis;
  float rangeW;
  uint8_t axis;  // 0 X, 1 Y, anything else Z
};

struct DeltaSingleQMinRange {
  be_u16 angle1;
  be_u16 angle2;
  be_u16 minAxis;
  be_u16 minW;
  be_u16 rangeAxis;
  be_u16 rangeW;
  be_u16 axis;

  void UnQuantize(DeltaSingleQMinRangef& out) const;
};
static_assert(sizeof(DeltaSingleQMinRange) == 14);

struct DeltaSingleQ : AnimMemoryMap {
  be_u16 mNumFrames;
  uint8_t mNumBones;
  uint8_t mBinShift;
  be_ptr32<const be_u16> mFrameTimes;
  be_ptr32<const uint8_t> mBones;

  uint32_t GetBinSize() const;
  uint64_t BinDataSize() const;
  void GetArrays(const DeltaSingleQMinRange*& records, const uint8_t*& bins) const;

  static bool CheckMap(const AnimMemoryMap* map, const MapRegion& region);
};
static_assert(sizeof(DeltaSingleQ) == 16);

// The rotation about X by e0, then Y by e1, then Z by e2 (qZ x qY x qX).
void EulToQuat(const float* euler, float* quat);

class FnDeltaSingleQ : public FnAnimMemoryMap {
 public:
  FnDeltaSingleQ() : FnAnimMemoryMap(AnimTypeId::kDeltaSingleQ) {}
  ~FnDeltaSingleQ() override;

  void Eval(float, float t1, float* pose) override { EvalSQT(t1, pose, nullptr); }
  bool GetLength(float& frames) const override;
  bool EvalSQT(float t, float* pose, const BoneMask* mask) override;
  bool GetAnimatedBonesAux(BoneMask* mask, int& count, int& lo, int& hi) override;
  virtual bool EvalSQTMasked(float t, const BoneMask* mask, float* pose);

 private:
  const DeltaSingleQ* Map() const { return static_cast<const DeltaSingleQ*>(mMap); }
  bool Prepare();
  bool Evaluate(float t, float* pose, const BoneMask* mask);

  const DeltaSingleQMinRange* mRecords = nullptr;
  const uint8_t* mBins = nullptr;
  int32_t mBinSize = -1;
  int32_t mLast = -1;
  COORD4* mBlock = nullptr;
  COORD4* mValues = nullptr;
  COORD4* mQa = nullptr;
  COORD4* mQb = nullptr;
};

}  // namespace VornGLAnim
