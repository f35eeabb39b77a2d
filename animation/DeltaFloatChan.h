// Delta-compressed float channels, one design for three floats per channel
// (DeltaF3, kind 20) and one (DeltaF1, kind 21): 16-bit keys and 8-bit steps
// over per-channel float ranges, written at any float index of a pose (or of a
// velocity or weight array). Like the fast rotation channel they keep the
// values of the interpolation target between calls.
#pragma once

#include "animation/DeltaScheme.h"

namespace VornGLAnim {

template <int kComponents> struct DeltaFloatMap : AnimMemoryMap {
  be_ptr32<const be_u16> mChannels;  // M float indices
  be_ptr32<const be_u16> mFrameTimes;
  be_u16 mNumFrames;  // N
  be_u16 mNumChannels;  // M
  uint8_t mBinShift;
  uint8_t mNumConstant;  // C
  be_u16 mReserved;

  // Each block of the object is one size-class request of the pool.
  static constexpr int kMaxChannels = kComponents == 3 ? 85 : 255;
  static constexpr int kRangeBytes = 12 * kComponents;

  const uint8_t* Bytes() const { return reinterpret_cast<const uint8_t*>(this); }
  // base[c], range[c] (floats), step minimum[c], step range[c] (u16).
  const uint8_t* Range(int channel) const { return Bytes() + 20 + kRangeBytes * channel; }
  const uint8_t* Bins() const { return Bytes() + 20 + kRangeBytes * mNumChannels; }
  uint32_t FullBinSize() const {
    const uint64_t cm = uint64_t(kComponents) * mNumChannels;
    return static_cast<uint32_t>(RoundUpEven(2 * cm + ((1ull << mBinShift) - 1) * cm));
  }
  uint64_t BinDataSize() const {
    const uint64_t cm = uint64_t(kComponents) * mNumChannels;
    return DeltaBinDataSize(mNumFrames, mBinShift, FullBinSize(),
                            [&](int rest) { return RoundUpEven(2 * cm + (rest - 1ull) * cm); });
  }
  const be_u16* ConstantChannels() const {
    return reinterpret_cast<const be_u16*>(AlignUp(Bins() + BinDataSize(), 2));
  }
  const be_f32* ConstantValues() const {
    return reinterpret_cast<const be_f32*>(
        AlignUp(reinterpret_cast<const uint8_t*>(ConstantChannels() + mNumConstant), 4));
  }

  static bool CheckMap(const AnimMemoryMap* map, const MapRegion& region);
};
static_assert(sizeof(DeltaFloatMap<3>) == 20);

template <int kComponents> class FnDeltaFloatChan : public FnAnimMemoryMap {
 public:
  using Map = DeltaFloatMap<kComponents>;
  static constexpr AnimTypeId::Type kType = kComponents == 3 ? AnimTypeId::kDeltaF3 : AnimTypeId::kDeltaF1;
  // Values are kept 4 floats apart for three components, packed for one.
  static constexpr int kStride = kComponents == 3 ? 4 : 1;
  static constexpr int kParamFloats = 4 * kComponents;

  FnDeltaFloatChan() : FnAnimMemoryMap(kType) {}
  ~FnDeltaFloatChan() override;

  void Eval(float, float t1, float* out) override { EvalSQT(t1, out, nullptr); }
  bool GetLength(float& frames) const override;
  bool EvalSQT(float t, float* out, const BoneMask* mask) override;
  bool EvalVel2D(float t, float* out) override {
    Eval(t, t, out);
    return true;
  }
  bool EvalWeights(float t, float* out) override {
    Eval(t, t, out);
    return true;
  }
  bool GetAnimatedBonesAux(BoneMask* mask, int& count, int& lo, int& hi) override;
  void SetAnimMemoryMap(AnimMemoryMap* map) override {
    FnAnimMemoryMap::SetAnimMemoryMap(map);
    mLast = -1;
    mNext = -1;
  }

  void InitBuffersAsRequired();
  bool EvalSQTMask(float t, float* out, const BoneMask* mask);

 private:
  const Map* M() const { return static_cast<const Map*>(mMap); }
  bool Evaluate(float t, float* out, const BoneMask* mask);
  void DecodeKey(const uint8_t* bin, int channel, float* v) const;
  void Step(const uint8_t* bin, int record, int channel, float sign, float* v) const;

  int32_t mLast = -1;
  float* mCurrentBlock = nullptr;
  float* mCurrent = nullptr;
  int32_t mNext = -1;
  float* mNextBlock = nullptr;
  float* mNextValues = nullptr;
  const BoneMask* mLastMask = nullptr;
  // Per channel: base[c], scale[c], step minimum[c], step scale[c].
  float* mParams = nullptr;
};

}  // namespace VornGLAnim
