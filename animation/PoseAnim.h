// Pose animations (kind 25): keys that name poses of a palette the caller
// supplies, blended with an eased weight between keys. Persistent, one object
// per map, made when the bank is prepared; driven only through EvalPose.
#pragma once

#include "animation/FnAnim.h"
#include "animation/AnimUtil.h"

namespace VornGLAnim {

struct PoseAnim : AnimMemoryMap {
  be_u16 mNumKeys;
  uint8_t mPalette;
  uint8_t mUnused;
  be_ptr32<const uint8_t> mPoses;  // one pose number per key
  be_ptr32<const be_u16> mKeyFrames;  // one frame per key, ascending

  static void InitAnimMemoryMap(AnimMemoryMap* map);
  static bool CheckMap(const AnimMemoryMap* map, const MapRegion& region);
};
static_assert(sizeof(PoseAnim) == 16);

class FnPoseAnim : public FnAnimMemoryMap {
 public:
  FnPoseAnim() : FnAnimMemoryMap(AnimTypeId::kPoseAnim) {}

  // False when the palette or a pose the map names is not in the bank given.
  bool EvalPose(float t, const PosePaletteBank* bank, float* out) override;
  bool GetLength(float& length) const override {
    length = 0.0f;
    return true;
  }
  void SetAnimMemoryMap(AnimMemoryMap* map) override {
    FnAnimMemoryMap::SetAnimMemoryMap(map);
    mCachedKey = 0;
  }

 private:
  uint16_t mCachedKey = 0;
};

}  // namespace VornGLAnim
