// Stateless key-framed channels: bone rotations from 16-bit quaternion
// components (kind 22), optionally carrying a translation channel of scaled
// 16-bit vectors (kind 23). Keys sit on every frame or on listed frames; no
// history is needed to evaluate any time (the cached key only speeds the search).
// Their function objects are persistent, one per map, made when the bank is
// prepared.
#pragma once

#include "animation/FnAnim.h"
#include "animation/AnimUtil.h"
#include "animation/Skeleton.h"

namespace VornGLAnim {

// Where a time falls between the keys of a stateless channel.
struct StatelessKey {
  int key;
  bool blend;
  float fraction;
};

struct StatelessF3 : AnimMemoryMap {
  be_ptr32<const AttributeBlock> mAttributes;
  be_ptr32<const be_u16> mKeyFrames;  // frames of keys 1 to K-1, or null: every frame is a key
  be_ptr32<const be_u16> mOutputIndices;  // N animated then M constant: float index of x
  be_u16 mNumKeys;
  uint8_t mNumAnimated;
  uint8_t mNumConstant;
  be_u32 mUnused;

  const uint8_t* Bytes() const { return reinterpret_cast<const uint8_t*>(this); }
  // Vector record n: 8 floats, floats 4, 5, 6 the x, y, z scales.
  const be_f32* Record(int n) const { return reinterpret_cast<const be_f32*>(Bytes() + 24 + 32 * n); }
  const be_s16* Key(int k) const {
    return reinterpret_cast<const be_s16*>(Bytes() + 24 + 32 * mNumAnimated + 6 * mNumAnimated * k);
  }
  const be_f32* Constants() const;

  static void InitAnimMemoryMap(AnimMemoryMap* map);
  static bool CheckMap(const AnimMemoryMap* map, const MapRegion& region);
};
static_assert(sizeof(StatelessF3) == 24);

struct StatelessQ : AnimMemoryMap {
  be_ptr32<const AttributeBlock> mAttributes;
  be_ptr32<const be_u16> mKeyFrames;
  be_ptr32<const uint8_t> mBones;  // Q animated then C constant bones
  be_ptr32<AnimMemoryMap> mTranslation;  // a kind-23 map, or null
  be_u16 mNumKeys;
  uint8_t mNumAnimated;
  uint8_t mNumConstant;

  // Key k: Q quaternions of 4 compressed components; the C constant ones after
  // the last key.
  const be_u16* Key(int k) const {
    return reinterpret_cast<const be_u16*>(reinterpret_cast<const uint8_t*>(this) + 24) + 4 * mNumAnimated * k;
  }

  static void InitAnimMemoryMap(AnimMemoryMap* map);
  static bool CheckMap(const AnimMemoryMap* map, const MapRegion& region);
};
static_assert(sizeof(StatelessQ) == 24);

// The upper half of a float with its top exponent bit dropped.
inline float DecompressQuatComponent(uint16_t h) {
  const uint32_t bits = (uint32_t(h & 0x8000u) << 16) | (uint32_t(h & 0x7FFFu) << 15);
  float f;
  __builtin_memcpy(&f, &bits, 4);
  return f;
}

// What both stateless kinds share: the cached key, the seconds switch with its
// frame rate, and the answers read straight from the map.
template <typename Map> class FnStatelessChannel : public FnAnimMemoryMap {
 public:
  using FnAnimMemoryMap::FnAnimMemoryMap;

  void Eval(float, float t1, float* out) override { EvalSQT(t1, out, nullptr); }
  void UseFPS(bool on) override {
    mUseFPS = on;
    if (on && mFrameRate == 0 && M() && M()->mAttributes) M()->mAttributes->GetAttribute(kAttributeFrameRate, mFrameRate);
  }
  // In frames, whatever the switch.
  bool GetLength(float& length) const override {
    if (M() == nullptr) return false;
    const be_u16* frames = M()->mKeyFrames.get();
    const int keys = M()->mNumKeys;
    length = frames == nullptr ? static_cast<float>(keys) : keys >= 2 ? static_cast<float>(frames[keys - 2] + 1) : 1.0f;
    return true;
  }
  const AttributeBlock* GetAttributes() const override { return M() ? M()->mAttributes.get() : nullptr; }
  bool GetAnimatedBones(BoneMask* mask, int& count, int& lo, int& hi) override;

 protected:
  const Map* M() const { return static_cast<const Map*>(mMap); }
  float ToFrames(float t) const { return mUseFPS ? t * static_cast<float>(mFrameRate) : t; }

  uint16_t mCachedKey = 0;
  bool mUseFPS = false;
  uint8_t mFrameRate = 0;
};

class FnStatelessF3 : public FnStatelessChannel<StatelessF3> {
 public:
  FnStatelessF3() : FnStatelessChannel(AnimTypeId::kStatelessF3) {}

  bool EvalSQT(float t, float* pose, const BoneMask* mask) override;
  bool GetAnimatedBonesAux(BoneMask* mask, int& count, int& lo, int& hi) override;
  // With the key already found by the quaternion channel that carries it.
  void EvalSQTfast(const StatelessKey& key, float* pose, const BoneMask* mask);
};

class FnStatelessQ : public FnStatelessChannel<StatelessQ> {
 public:
  FnStatelessQ() : FnStatelessChannel(AnimTypeId::kStatelessQ) {}

  bool EvalSQT(float t, float* pose, const BoneMask* mask) override;
  bool GetAnimatedBonesAux(BoneMask* mask, int& count, int& lo, int& hi) override;

  void SetTranslationChannel(FnStatelessF3* channel) { mTranslation = channel; }

 private:
  FnStatelessF3* mTranslation = nullptr;
};

}  // namespace VornGLAnim
