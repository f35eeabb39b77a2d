// A fan-out (kind 5): several animations evaluated into one output, in order.
#pragma once

#include "animation/FnAnim.h"

namespace VornGLAnim {

class FnGraft : public FnAnim {
 public:
  FnGraft() : FnAnim(AnimTypeId::kGraft) {}

  void Eval(float t0, float t1, float* out) override {
    for (int i = 0; i < mNumChildren; ++i)
      if (mChildren[i]) mChildren[i]->Eval(t0, t1, out);
  }

  // Set by the owner.
  FnAnim** mChildren = nullptr;
  int32_t mNumChildren = 0;
};

}  // namespace VornGLAnim
