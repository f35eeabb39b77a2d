// State channels (kind 16): keys of packed fields decoded into the caller's
// State record, each field at its byte offset and width.
#pragma once

#include "animation/FnAnim.h"
#include "animation/AnimUtil.h"

namespace VornGLAnim {

struct RawStateChan : AnimMemoryMap {
  be_u16 mLength;
  be_u16 mNumKeys;  // K
  uint8_t mNumFields;  // P
  uint8_t mKeySize;  // S: float time, then the packed fields

  // Descriptor bits 13-15 encoding, 11-12 output width code, 0-7 byte offset.
  const be_u16* Fields() const {
    return reinterpret_cast<const be_u16*>(reinterpret_cast<const uint8_t*>(this) + 10);
  }
  const uint8_t* Key(int i) const {
    const uint32_t offset = (10u + 2u * mNumFields + 3u) & ~3u;
    return reinterpret_cast<const uint8_t*>(this) + offset + i * mKeySize;
  }
  float KeyTime(int i) const { return ReadBE32AsFloat(Key(i)); }
  static float ReadBE32AsFloat(const uint8_t* p) { return reinterpret_cast<const be_f32*>(p)->get(); }

  void Decode(int key, State* state) const;
  static bool CheckMap(const AnimMemoryMap* map, const MapRegion& region);
};
static_assert(sizeof(RawStateChan) == 10);

class FnRawStateChan : public FnAnimMemoryMap {
 public:
  FnRawStateChan() : FnAnimMemoryMap(AnimTypeId::kRawStateChan) {}

  bool EvalState(float t, State* state) override;
  bool FindTime(const StateTest& test, float from, float& time) override;
  void Eval(float, float t1, float* out) override { EvalState(t1, reinterpret_cast<State*>(out)); }
  bool GetLength(float& length) const override;

 private:
  int32_t mKey = 0;
};

}  // namespace VornGLAnim
