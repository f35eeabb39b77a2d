// A wrapper that mirrors its child's pose left for right (kind 7).
#pragma once

#include "animation/FnAnim.h"

namespace VornGLAnim {

class Skeleton;

class FnPoseMirror : public FnAnim {
 public:
  FnPoseMirror() : FnAnim(AnimTypeId::kPoseMirror) {}

  // The child's result; mirrored through the scratch buffer when enabled.
  bool EvalSQT(float t, float* pose, const BoneMask* mask) override;
  void Eval(float t0, float t1, float* out) override;

  // Set by the owner.
  FnAnim* mChild = nullptr;
  Skeleton* mSkeleton = nullptr;
  float* mScratch = nullptr;
  bool mKeepRootFacing = false;
  bool mEnabled = true;
};

}  // namespace VornGLAnim
