/*
 * Blends two run blenders the way a run blender blends two cycles. SetWeight picks the pair and
 * copies each one's period and phase offset, and Times turns one time into a time within each
 * period. The results are mixed and rotated by this blender's own correction, on top of the one
 * each run blender has already applied.
 */
#include "animation/FnTurnBlender.h"

#include "animation/AnimUtil.h"
#include "animation/FnPoseBlender.h"
#include "animation/MemoryPoolManager.h"
#include "animation/ScratchBuffer.h"
#include "animation/Skeleton.h"

namespace VornGLAnim {

FnTurnBlender::~FnTurnBlender() {
  if (mNumBlenders != 0) ScratchBuffer::GetScratchBuffer(1)->FreeBuffer();
  // Only the array is given back; the run blenders in it are not ended here.
  if (mRunBlenders) MemoryPoolManager::gMemoryManager->DeleteBlockAux(mRunBlenders);
}

void FnTurnBlender::SetWeight(float w) {
  if (mNumBlenders <= 0 || mRunBlenders == nullptr) return;
  int i = TruncToInt(w);
  const int top = mNumBlenders >= 2 ? mNumBlenders - 2 : 0;
  i = i < 0 ? 0 : (i > top ? top : i);
  mFraction = w - static_cast<float>(i);
  if (i != mCurrent) {
    const int ib = i + 1 < mNumBlenders ? i + 1 : mNumBlenders - 1;
    mBlenderA = mRunBlenders[i].get();
    mBlenderB = mRunBlenders[ib].get();
    // Read only when the pair changes, so the run blenders need their own weights set before this
    // call.
    mPeriodA = mBlenderA ? InverseOrZero(mBlenderA->GetFrequency()) : 0.0f;
    mPeriodB = mBlenderB ? InverseOrZero(mBlenderB->GetFrequency()) : 0.0f;
    mPhaseOffsetA = mBlenderA ? mBlenderA->GetPhaseOffset() : 0.0f;
    mPhaseOffsetB = mBlenderB ? mBlenderB->GetPhaseOffset() : 0.0f;
    mCurrent = i;
  }
  Retune(mFraction, mPeriodA, mPeriodB);
}

void FnTurnBlender::Times(float t, float& tA, float& tB, int& wraps) {
  mLastTime = t;
  const float x = t + mPhaseOffset;
  wraps = CycleWrapCount(x, InverseOrZero(mFrequency));
  // With frequency 0.1 and x = 25 the phase is 2.5; a period of 8 gives 20, which wraps to 4, half
  // way through, and the wrap count is 2.
  tA = CycleWrap(x * mFrequency * mPeriodA, mPeriodA);
  tB = CycleWrap(x * mFrequency * mPeriodB, mPeriodB);
}

bool FnTurnBlender::EvalSQT(float t, float* pose, const BoneMask*) {
  if (mBlenderA == nullptr) SetWeight(0.0f);
  if (mBlenderA == nullptr || mSkeleton == nullptr) return false;
  float tA, tB;
  int wraps;
  Times(t, tA, tB, wraps);
  mSkeleton->GetStillPose(pose, nullptr);
  // The run blender adds its phase offset back itself, so taking it off here starts its phase at 0
  // when tA is 0.
  if (!mBlenderA->EvalSQT(tA - mPhaseOffsetA, pose, nullptr)) return false;
  if (mFraction != 0.0f) {
    // Buffer 1, because the run blenders use buffer 0 for their own blend while they fill this
    // one.
    ScratchBuffer* s = ScratchBuffer::GetScratchBuffer(1);
    const unsigned need = static_cast<unsigned>(mSkeleton->GetNumBones()) * kFloatsPerBone * 4u;
    if (s->mBuffer == nullptr || s->mSize < need || mBlenderB == nullptr) return false;
    mSkeleton->GetStillPose(s->mBuffer, nullptr);
    if (!mBlenderB->EvalSQT(tB - mPhaseOffsetB, s->mBuffer, nullptr)) return false;
    FnPoseBlender::Blend(mSkeleton->GetNumBones(), mFraction, pose, s->mBuffer, pose, nullptr);
  }
  AlignCycleBeginEnd(wraps);
  QuatMultiply(mCorrection, pose + 4, pose + 4);
  return true;
}

void FnTurnBlender::AlignCycleBeginEnd(int wraps) {
  // WrapsChanged comes first so that it starts the correction even without a run blender.
  if (!WrapsChanged(wraps) || mBlenderA == nullptr) return;
  auto blended = [&](bool end, float* q) {
    COORD4 a, b;
    if (end) mBlenderA->ComputeEndRootQ(a);
    else mBlenderA->ComputeBeginRootQ(a);
    q[0] = a.x, q[1] = a.y, q[2] = a.z, q[3] = a.w;
    if (mFraction == 0.0f || mBlenderB == nullptr) return;
    if (end) mBlenderB->ComputeEndRootQ(b);
    else mBlenderB->ComputeBeginRootQ(b);
    BlendQuatShortest(q, &b.x, mFraction, q);
  };
  float qa[4], qb[4], a[2], b[2];
  blended(false, qa);
  blended(true, qb);
  RootFacing(qa, a);
  RootFacing(qb, b);
  Turn(a, b, wraps);
}

void FnTurnBlender::BlendVel(float tA, float tB, float* out) const {
  float va[2] = {0.0f, 0.0f}, vb[2] = {0.0f, 0.0f};
  if (mBlenderA) mBlenderA->EvalVel2D(tA, va);
  if (mFraction == 0.0f || mBlenderB == nullptr) {
    out[0] = va[0];
    out[1] = va[1];
    return;
  }
  mBlenderB->EvalVel2D(tB, vb);
  BlendVelocities(va, vb, mFraction, out);
}

bool FnTurnBlender::EvalVel2D(float t, float* vel) {
  if (mBlenderA == nullptr) SetWeight(0.0f);
  if (mBlenderA == nullptr) return false;
  float tA, tB;
  int wraps;
  Times(t, tA, tB, wraps);
  float v[2];
  BlendVel(tA - mPhaseOffsetA, tB - mPhaseOffsetB, v);
  AlignCycleBeginEnd(wraps);
  RotateGroundVelocity(mCorrection, v, vel);
  return true;
}

}  // namespace VornGLAnim
