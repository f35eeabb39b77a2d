// Uncompressed pose channels (kind 0): every frame of every animated bone.
// Operation tables list, bone by bone from bone 0, the codes of the values a
// frame stores: 0 quaternion (4 floats), 1 Euler angles in degrees (3), 2
// translation (3). The codes are dispatched on as they stand; the load-time
// check refuses any other code.
#pragma once

#include <cstddef>

#include "animation/FnAnim.h"
#include "animation/AnimUtil.h"

namespace VornGLAnim {

struct RawPoseChannel : AnimMemoryMap {
  enum Op : uint32_t { kQuatF4 = 0, kEulF3 = 1, kTranF3 = 2 };

  be_s32 mTableWords;  // W
  be_s32 mFloatsPerFrame;  // F
  be_s32 mNumFrames;  // C

  const be_u32* Ops() const { return reinterpret_cast<const be_u32*>(this + 1); }
  const be_u32* InterpOps() const { return Ops() + mTableWords; }
  const be_f32* Frame(int i) const {
    return reinterpret_cast<const be_f32*>(Ops() + 2 * static_cast<ptrdiff_t>(mTableWords)) +
           static_cast<ptrdiff_t>(i) * mFloatsPerFrame;
  }

  void Eval(float t, float* pose, bool interpolate, const BoneMask* mask) const;

  static void InitAnimMemoryMap(AnimMemoryMap*) {}
  static bool CheckMap(const AnimMemoryMap* map, const MapRegion& region);
};
static_assert(sizeof(RawPoseChannel) == 16);

class FnRawPoseChannel : public FnAnimMemoryMap {
 public:
  FnRawPoseChannel() : FnAnimMemoryMap(AnimTypeId::kRawPoseChannel) {}

  bool EvalSQT(float t, float* pose, const BoneMask* mask) override;
  void Eval(float, float t1, float* out) override { EvalSQT(t1, out, nullptr); }
  bool GetLength(float& length) const override;
  void SetInterpolate(bool on) { mInterpolate = on; }

 private:
  bool mInterpolate = true;
};

// Euler angles in degrees to the quaternion qZ x qY x qX.
void EulerDegreesToQuat(float x, float y, float z, float* q);

}  // namespace VornGLAnim
