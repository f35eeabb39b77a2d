/*
 * Routes an interval to A, B or both by its end time t1 alone, shifting it onto each child's own
 * clock by that child's offset.
 */
#include "animation/FnEventBlender.h"

namespace VornGLAnim {

void FnEventBlender::Eval(float t0, float t1, float* out) {
  auto a = [&] {
    if (mAnimA) mAnimA->Eval(t0 - mOffsetA, t1 - mOffsetA, out);
  };
  auto b = [&] {
    if (mAnimB) mAnimB->Eval(t0 - mOffsetB, t1 - mOffsetB, out);
  };
  if (t1 <= mBlendStart) return a();
  if (t1 >= mBlendEnd) return b();
  if (mMode != kOnlyB) a();
  if (mMode != kOnlyA) b();
}

}  // namespace VornGLAnim
