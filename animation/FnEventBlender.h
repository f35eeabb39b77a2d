// The event side of a transition (kind 4): intervals before the window go to A,
// after it to B, and inside it to A, B or both by the mode.
#pragma once

#include "animation/FnAnim.h"

namespace VornGLAnim {

class FnEventBlender : public FnAnim {
 public:
  enum Mode : int32_t { kOnlyA = 0, kOnlyB = 1 };  // any other value: both

  FnEventBlender() : FnAnim(AnimTypeId::kEventBlender) {}

  void Eval(float t0, float t1, float* out) override;

  // Set by the owner.
  FnAnim* mAnimA = nullptr;
  FnAnim* mAnimB = nullptr;
  float mOffsetA = 0.0f;
  float mOffsetB = 0.0f;
  float mBlendStart = 0.0f;
  float mBlendEnd = 0.0f;
  float mUnused = 0.0f;
  int32_t mMode = 0;
};

}  // namespace VornGLAnim
