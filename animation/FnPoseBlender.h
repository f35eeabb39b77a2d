// The transition blender (kind 6): cross-fades the pose of animation A into
// that of B over a window of time, optionally re-aligning B's root. Its static
// Blend is also the world engine's per-frame transition blend.
#pragma once

#include "animation/FnAnim.h"
#include "graphics/runtime/transform.h"

namespace VornGLAnim {

class Skeleton;

class FnPoseBlender : public FnAnim {
 public:
  FnPoseBlender() : FnAnim(AnimTypeId::kPoseBlender) { mRootAlignment.BuildIdentity(); }

  // Per bone: shortest-arc normalised quaternion blend and linear translation;
  // floats 0-3 and 11 of out are not written. w = 0 gives a, w = 1 gives b.
  static void Blend(int bones, float w, const float* a, const float* b, float* out, const BoneMask* mask);

  // False when a child's evaluation fails (or nothing is set up).
  bool EvalSQT(float t, float* pose, const BoneMask* mask) override;
  void Eval(float t0, float t1, float* out) override;

  // Set by the owner.
  Skeleton* mSkeleton = nullptr;
  float* mPoseA = nullptr;
  float* mPoseB = nullptr;
  FnAnim* mAnimA = nullptr;
  FnAnim* mAnimB = nullptr;
  float mOffsetA = 0.0f;
  float mOffsetB = 0.0f;
  int32_t mRootBone = -1;
  VornGL::Transform mRootAlignment;
  float mBlendStart = 0.0f;
  float mBlendDuration = 0.0f;
  float mBlendEnd = 0.0f;
  bool mAFromStill = false;
  bool mBFromStill = false;

 private:
  void AlignRoot(float* pose) const;
  template <typename EvalChild> bool Transition(float t, float* pose, const BoneMask* mask, EvalChild eval);
};

}  // namespace VornGLAnim
