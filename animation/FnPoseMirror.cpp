/*
 * Runs the child into scratch and mirrors from there into the caller's pose, or passes straight
 * through when disabled.
 */
#include "animation/FnPoseMirror.h"

#include "animation/Skeleton.h"

namespace VornGLAnim {

bool FnPoseMirror::EvalSQT(float t, float* pose, const BoneMask* mask) {
  if (mChild == nullptr) return false;
  if (!mEnabled) return mChild->EvalSQT(t, pose, mask);
  if (mSkeleton == nullptr || mScratch == nullptr) return false;
  const bool ok = mChild->EvalSQT(t, mScratch, mask);
  // A failed child leaves pose as it was, since only scratch was written.
  if (ok) mSkeleton->MirrorPose(mScratch, pose, mKeepRootFacing, mask);
  return ok;
}

void FnPoseMirror::Eval(float t0, float t1, float* out) {
  if (mChild == nullptr) return;
  if (!mEnabled) return mChild->Eval(t0, t1, out);
  if (mSkeleton == nullptr || mScratch == nullptr) return;
  mChild->Eval(t0, t1, mScratch);
  mSkeleton->MirrorPose(mScratch, out, mKeepRootFacing, nullptr);
}

}  // namespace VornGLAnim
