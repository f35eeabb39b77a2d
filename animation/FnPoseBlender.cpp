/*
 * Cross-fades two child animations, with one routine, Transition, serving both EvalSQT and Eval
 * through a callback that runs a child. Outside the window a single child writes straight into the
 * caller's pose; inside it both fill mPoseA and mPoseB, which are then combined bone by bone. The
 * root of B is re-aligned before it is mixed or returned.
 */
#include "animation/FnPoseBlender.h"

#include "animation/AnimUtil.h"
#include "animation/Skeleton.h"

namespace VornGLAnim {

void FnPoseBlender::Blend(int bones, float w, const float* a, const float* b, float* out, const BoneMask* mask) {
  for (int i = 0; i < bones; ++i) {
    if (!InMask(mask, i)) continue;
    const int at = i * kFloatsPerBone;
    BlendQuatShortest(a + at + 4, b + at + 4, w, out + at + 4);
    for (int c = 8; c <= 10; ++c) out[at + c] = a[at + c] + w * (b[at + c] - a[at + c]);
  }
}

void FnPoseBlender::AlignRoot(float* entry) const {
  VornGL::Transform m;
  // Scale goes into the matrix but is not written back; only the rotation and translation of the
  // entry change.
  m.BuildSQT(entry[0], entry[1], entry[2], entry[4], entry[5], entry[6], entry[7], entry[8], entry[9], entry[10]);
  m.PostMult(mRootAlignment);
  COORD4 q, t;
  m.ExtractQuatTrans(&q, &t);
  entry[4] = q.x, entry[5] = q.y, entry[6] = q.z, entry[7] = q.w;
  entry[8] = t.x, entry[9] = t.y, entry[10] = t.z;
}

// eval(anim, offset, buffer) runs a child at the blend's time minus offset.
template <typename EvalChild>
bool FnPoseBlender::Transition(float t, float* pose, const BoneMask* mask, EvalChild eval) {
  if (mAnimA == nullptr || mAnimB == nullptr) return false;
  if (t <= mBlendStart) return eval(mAnimA, mOffsetA, pose);
  const bool rootInMask = mRootBone >= 0 && InMask(mask, mRootBone);
  if (t >= mBlendEnd) {
    if (!eval(mAnimB, mOffsetB, pose)) return false;
    if (rootInMask) AlignRoot(pose + mRootBone * kFloatsPerBone);
    return true;
  }
  if (mSkeleton == nullptr || mPoseA == nullptr || mPoseB == nullptr) return false;
  // A blend window of no length has nothing left of A once it has started.
  const float w = mBlendDuration == 0.0f ? 1.0f : (t - mBlendStart) / mBlendDuration;
  if (mAFromStill) mSkeleton->GetStillPose(mPoseA, mask);
  if (mBFromStill) mSkeleton->GetStillPose(mPoseB, mask);
  if (!eval(mAnimA, mOffsetA, mPoseA) || !eval(mAnimB, mOffsetB, mPoseB)) return false;
  // Other bones keep the translation already in pose; only the root, or bone 0 when none is named,
  // gets a blended one. With a window starting at 10 and lasting 4, t = 11 gives w = 0.25.
  for (int i = mSkeleton->GetNumBones() - 1; i >= 0; --i) {
    if (!InMask(mask, i)) continue;
    const int at = i * kFloatsPerBone;
    if (i == mRootBone || (mRootBone < 0 && i == 0)) {
      if (i == mRootBone) AlignRoot(mPoseB + at);
      for (int c = 8; c <= 10; ++c) pose[at + c] = mPoseA[at + c] + w * (mPoseB[at + c] - mPoseA[at + c]);
    }
    BlendQuatShortest(mPoseA + at + 4, mPoseB + at + 4, w, pose + at + 4);
  }
  return true;
}

bool FnPoseBlender::EvalSQT(float t, float* pose, const BoneMask* mask) {
  return Transition(t, pose, mask,
                    [&](FnAnim* anim, float offset, float* out) { return anim->EvalSQT(t - offset, out, mask); });
}

void FnPoseBlender::Eval(float t0, float t1, float* out) {
  // The interval's end sets the blend weight, while the children still get both ends shifted by
  // their offset.
  Transition(t1, out, nullptr, [&](FnAnim* anim, float offset, float* buffer) {
    anim->Eval(t0 - offset, t1 - offset, buffer);
    return true;
  });
}

}  // namespace VornGLAnim
