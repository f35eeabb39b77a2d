// Channels over delta-compressed data: frame by frame (kinds 10 floats, 11
// quaternions) and over listed key frames (kinds 12, 13). Each object keeps the
// decoded values of one position so that playing forward costs one delta step.
#pragma once

#include "animation/DeltaCompressedData.h"
#include "animation/FnAnim.h"

namespace VornGLAnim {

struct DeltaChan : AnimMemoryMap {
  be_ptr32<const DeltaCompressedData> mData;  // one position per frame
  be_u16 mNumFrames;

  // Kind 10: one per value; kind 11: one per quaternion (bone x 12 + 4).
  const be_u16* OutputIndices() const { return reinterpret_cast<const be_u16*>(this + 1); }
  static bool CheckMap(const AnimMemoryMap* map, const MapRegion& region);
};
static_assert(sizeof(DeltaChan) == 10);

struct KeyDeltaChan : AnimMemoryMap {
  be_ptr32<const DeltaCompressedData> mData;  // one position per key
  be_ptr32<const be_u16> mKeyFrames;  // frames of keys 1 to K-1
  be_u16 mNumKeys;

  const be_u16* OutputIndices() const { return reinterpret_cast<const be_u16*>(this + 1); }
  static bool CheckMap(const AnimMemoryMap* map, const MapRegion& region);
};
static_assert(sizeof(KeyDeltaChan) == 14);

// The decoded buffer, its position and the masked group list of kinds 10-13.
class FnDeltaChanBase : public FnAnimMemoryMap {
 public:
  explicit FnDeltaChanBase(AnimTypeId::Type type) : FnAnimMemoryMap(type) {}
  ~FnDeltaChanBase() override;

  bool GetAnimatedBonesAux(BoneMask* mask, int& count, int& lo, int& hi) override;

 protected:
  int GroupSize() const {
    return mType == AnimTypeId::kDeltaQuatChan || mType == AnimTypeId::kKeyQuatChan ? 4 : 1;
  }
  void BindData(const DeltaCompressedData* data);
  // Takes the mask of this evaluation: a new mask restarts decoding (and lists
  // its groups). False when there is no buffer to decode into.
  bool BeginEval(const DeltaCompressedData* data, const be_u16* outIdx, const BoneMask* mask);
  void AdvanceTo(const DeltaCompressedData* data, int position);
  void WeightedStep(const DeltaCompressedData* data, int from, const be_u16* outIdx, float w, float* out) const;
  void CopyOut(const be_u16* outIdx, float* out) const;
  template <typename Visit> void ForGroups(int groups, Visit visit) const {
    if (mLastMask) {
      for (int i = 0; i < mNumMaskedGroups; ++i) visit(mGroups[i]);
    } else {
      for (int g = 0; g < groups; ++g) visit(g);
    }
  }

  int32_t mPosition = -1;
  float* mBuffer = nullptr;
  int mBufferValues = 0;
  int32_t mNumMaskedGroups = 0;
  uint16_t* mGroups = nullptr;
  const BoneMask* mLastMask = nullptr;
  const be_u16* mOutIdx = nullptr;
  int mNumGroups = 0;
};

class FnDeltaChan : public FnDeltaChanBase {
 public:
  using FnDeltaChanBase::FnDeltaChanBase;

  bool EvalSQT(float t, float* pose, const BoneMask* mask) override;
  void Eval(float, float t1, float* out) override { EvalSQT(t1, out, nullptr); }
  bool GetLength(float& length) const override;
  void SetAnimMemoryMap(AnimMemoryMap* map) override;

 private:
  const DeltaChan* Map() const { return static_cast<const DeltaChan*>(mMap); }
};

class FnDeltaLerpChan : public FnDeltaChan {
 public:
  FnDeltaLerpChan() : FnDeltaChan(AnimTypeId::kDeltaLerpChan) {}
  // A float track serves as a velocity or weight track too.
  bool EvalVel2D(float t, float* out) override {
    Eval(t, t, out);
    return true;
  }
  bool EvalWeights(float t, float* out) override {
    Eval(t, t, out);
    return true;
  }
};

class FnDeltaQuatChan : public FnDeltaChan {
 public:
  FnDeltaQuatChan() : FnDeltaChan(AnimTypeId::kDeltaQuatChan) {}
};

class FnKeyDeltaChan : public FnDeltaChanBase {
 public:
  using FnDeltaChanBase::FnDeltaChanBase;

  bool EvalSQT(float t, float* pose, const BoneMask* mask) override;
  void Eval(float, float t1, float* out) override { EvalSQT(t1, out, nullptr); }
  bool GetLength(float& length) const override;
  void SetAnimMemoryMap(AnimMemoryMap* map) override;
  // The key in force at t.
  int FindLowerKey(float t) const;

 private:
  const KeyDeltaChan* Map() const { return static_cast<const KeyDeltaChan*>(mMap); }
};

class FnKeyLerpChan : public FnKeyDeltaChan {
 public:
  FnKeyLerpChan() : FnKeyDeltaChan(AnimTypeId::kKeyLerpChan) {}
};

class FnKeyQuatChan : public FnKeyDeltaChan {
 public:
  FnKeyQuatChan() : FnKeyDeltaChan(AnimTypeId::kKeyQuatChan) {}
};

}  // namespace VornGLAnim
