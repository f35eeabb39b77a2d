/*
 * Evaluates a pose or a ground velocity from two neighbouring gait cycles. SetWeight picks the
 * pair, builds their function objects from the maps and retunes the shared clock; CycleTimes then
 * turns one time into a wrapped time for each cycle plus a wrap count. EvalSQT and EvalVel2D both
 * blend at those times, let AlignCycleBeginEnd add the cycle's turn when the count has changed,
 * and rotate the result by mCorrection. Clock and correction are shared state, so whichever of the
 * two first meets a new wrap count applies the turn for both.
 */
#include "animation/FnRunBlender.h"

#include "animation/AnimUtil.h"
#include "animation/FnPoseBlender.h"
#include "animation/MemoryPoolManager.h"
#include "animation/PhaseChan.h"
#include "animation/ScratchBuffer.h"
#include "animation/Skeleton.h"

namespace VornGLAnim {

namespace {

MemoryPoolManager* Pool() { return MemoryPoolManager::gMemoryManager; }

// The shared scratch pose of record i, when it holds a pose for the skeleton.
float* Scratch(int i, const Skeleton* skeleton) {
  ScratchBuffer* s = ScratchBuffer::GetScratchBuffer(i);
  const unsigned need = static_cast<unsigned>(skeleton->GetNumBones()) * kFloatsPerBone * 4u;
  return s->mBuffer != nullptr && s->mSize >= need ? s->mBuffer : nullptr;
}

}  // namespace

void RotateGroundVelocity(const float* q, const float* v, float* out) {
  const float in[3] = {v[0], 0.0f, v[1]};
  // Computes v + w t + q x t with t = 2 q x v, which needs a unit q. A quarter turn about Y takes
  // (1, 0) to (0, -1).
  const float t[3] = {2.0f * (q[1] * in[2] - q[2] * in[1]), 2.0f * (q[2] * in[0] - q[0] * in[2]),
                      2.0f * (q[0] * in[1] - q[1] * in[0])};
  out[0] = in[0] + q[3] * t[0] + (q[1] * t[2] - q[2] * t[1]);
  out[1] = in[2] + q[3] * t[2] + (q[0] * t[1] - q[1] * t[0]);
}

void BlendVelocities(const float* va, const float* vb, float f, float* out) {
  float v[2] = {(1.0f - f) * va[0] + f * vb[0], (1.0f - f) * va[1] + f * vb[1]};
  const float len = std::sqrt(v[0] * v[0] + v[1] * v[1]);
  if (len != 0.0f) {
    // A plain mix of different directions comes out too short: (1, 0) and (0, 1) at f = 0.5
    // average to a length of 0.71, and the rescale restores 1. Velocities that cancel exactly stay
    // zero.
    const float speed =
        (1.0f - f) * std::sqrt(va[0] * va[0] + va[1] * va[1]) + f * std::sqrt(vb[0] * vb[0] + vb[1] * vb[1]);
    v[0] *= speed / len;
    v[1] *= speed / len;
  }
  out[0] = v[0];
  out[1] = v[1];
}

int CycleWrapCount(float t, float e) {
  if (e <= 0.0f) return 0;
  if (t < 0.0f) return TruncToInt(-t / e);
  // With e = 10, t = 10 already counts as one wrap and t = 25 gives 1 + 1 = 2.
  if (t >= e) return TruncToInt((t - e) / e) + 1;
  return 0;
}

float CycleWrap(float t, float e) {
  if (e <= 0.0f) return 0.0f;
  if (t < 0.0f) return e - std::fmod(-t, e);
  if (t >= e) return std::fmod(t - e, e);
  return t;
}

void RootFacing(const float* q, float* out) {
  // A root whose Y axis points straight up gives (0, 0), which ApplyTurnStep takes as no turn.
  out[0] = 2.0f * (q[0] * q[1] - q[3] * q[2]);
  out[1] = 2.0f * (q[1] * q[2] + q[3] * q[0]);
}

// The turn step between two facings; shared by both blenders.
void ApplyTurnStep(const float* a, const float* b, bool wentBack, float* correction) {
  const float la = std::sqrt(a[0] * a[0] + a[1] * a[1]), lb = std::sqrt(b[0] * b[0] + b[1] * b[1]);
  float c = la * lb == 0.0f ? 1.0f : (a[0] * b[0] + a[1] * b[1]) / (la * lb);
  // The half-angle formula: h is the squared cosine of half the turn. Rounding can push it just
  // outside 0 to 1, where a square root below would be NaN.
  float h = 0.5f * (1.0f + c);
  if (h < 0.0f) h = 0.0f;
  if (h > 1.0f) h = 1.0f;
  float step[4] = {0.0f, std::sqrt(1.0f - h), 0.0f, std::sqrt(h)};
  // A positive turn about Y moves x towards -z, so a positive cross product needs a negative step.
  if (a[0] * b[1] - a[1] * b[0] > 0.0f) step[1] = -step[1];
  if (wentBack) step[1] = -step[1];
  QuatMultiply(step, correction, correction);
}

FnRunBlender::~FnRunBlender() {
  MemoryPoolManager* pool = Pool();
  pool->DeleteFnAnimAux(mCycleA);
  pool->DeleteFnAnimAux(mCycleB);
  pool->DeleteFnAnimAux(mVelocityA);
  pool->DeleteFnAnimAux(mVelocityB);
  if (mCycleMaps) pool->DeleteBlockAux(mCycleMaps);
  if (mPhaseMaps) pool->DeleteBlockAux(mPhaseMaps);
  if (mVelocityMaps) pool->DeleteBlockAux(mVelocityMaps);
  if (mExtraBlock) pool->DeleteBlockAux(mExtraBlock);
  if (mNumCycles != 0) ScratchBuffer::GetScratchBuffer(0)->FreeBuffer();
}

int FnRunBlender::IndexB() const { return mCurrent + 1 < mNumCycles ? mCurrent + 1 : mNumCycles - 1; }

// Without a phase map the length is 1, so the cycle end, length - 1, is 0 and the wrapped time
// stays at 0.
int FnRunBlender::LengthA() const {
  const PhaseChan* p = mPhaseMaps && mCurrent >= 0 ? mPhaseMaps[mCurrent].get() : nullptr;
  return p ? p->mLength.get() : 1;
}

int FnRunBlender::LengthB() const {
  const PhaseChan* p = mPhaseMaps && mCurrent >= 0 ? mPhaseMaps[IndexB()].get() : nullptr;
  return p ? p->mLength.get() : 1;
}

void GaitClock::Retune(float fraction, float periodA, float periodB) {
  const float next = fraction * InverseOrZero(periodB) + (1.0f - fraction) * InverseOrZero(periodA);
  // Solves (last + new offset) * next = (last + old offset) * old frequency, so it must run before
  // mFrequency is replaced. Going from 0.05 to 0.1 at time 40 with offset 0 gives offset -20, and
  // the phase stays 2.
  if (next != 0.0f) mPhaseOffset = (mFrequency / next) * (mLastTime + mPhaseOffset) - mLastTime;
  mFrequency = next;
}

bool GaitClock::WrapsChanged(int wraps) {
  if (!mCorrectionInit) {
    mCorrection[0] = mCorrection[1] = mCorrection[2] = 0.0f;
    mCorrection[3] = 1.0f;
    mLastWrap = -1;
    mCorrectionInit = true;
    return false;
  }
  return wraps != mLastWrap;
}

void GaitClock::Turn(const float* a, const float* b, int wraps) {
  // Only a drop by exactly one, such as 3 to 2, counts as going back; mLastWrap has to keep the
  // old count until this test.
  ApplyTurnStep(a, b, mLastWrap == wraps + 1, mCorrection);
  mLastWrap = wraps;
}

void FnRunBlender::SetWeight(float w) {
  if (mNumCycles <= 0 || mCycleMaps == nullptr) return;
  int i = TruncToInt(w);
  // The last pair starts at n - 2, so with 5 cycles w = 2.3 gives pair 2, 3 at fraction 0.3 and w
  // = 4 gives pair 3, 4 at fraction 1. The fraction is not clamped and leaves 0 to 1 when w is
  // outside the family.
  const int top = mNumCycles >= 2 ? mNumCycles - 2 : 0;
  i = i < 0 ? 0 : (i > top ? top : i);
  mFraction = w - static_cast<float>(i);
  if (i == mCurrent) {
    Retune(mFraction, mDurationA, mDurationB);
    return;
  }
  const int ib = i + 1 < mNumCycles ? i + 1 : mNumCycles - 1;
  MemoryPoolManager* pool = Pool();
  auto rebuild = [&](ptr32<AnimMemoryMap>* maps, FnAnim*& a, FnAnim*& b) {
    if (maps == nullptr) return;
    // Moving by one keeps the cycle both pairs share: from 2, 3 to 3, 4 the object for 3 passes
    // from b to a, and only 4 is new.
    if (i == mCurrent + 1) {
      pool->DeleteFnAnimAux(a);
      a = b;
      b = pool->NewFnAnimAux(maps[ib].get());
    } else if (i == mCurrent - 1) {
      pool->DeleteFnAnimAux(b);
      b = a;
      a = pool->NewFnAnimAux(maps[i].get());
    } else {
      pool->DeleteFnAnimAux(a);
      pool->DeleteFnAnimAux(b);
      a = pool->NewFnAnimAux(maps[i].get());
      b = pool->NewFnAnimAux(maps[ib].get());
    }
  };
  rebuild(mCycleMaps, mCycleA, mCycleB);
  rebuild(mVelocityMaps, mVelocityA, mVelocityB);
  auto phase = [&](int k, float& start, float& duration) {
    const PhaseChan* p = mPhaseMaps ? mPhaseMaps[k].get() : nullptr;
    start = duration = 0.0f;
    if (p == nullptr) return;
    start = static_cast<float>(p->mCycleStart + ((p->mFlags & PhaseChan::kFlagNoStepOffset) ? 0 : p->mStep1));
    // The mean step length serves as the period: steps of 14 and 16 give 15.
    duration = static_cast<float>(p->mStep1 + p->mStep2) * 0.5f;
  };
  phase(i, mStartA, mDurationA);
  phase(ib, mStartB, mDurationB);
  // Set only now, since rebuild compares i with the old pair.
  mCurrent = i;
  Retune(mFraction, mDurationA, mDurationB);
}

bool FnRunBlender::Ready() {
  if (mCycleA == nullptr) SetWeight(0.0f);
  return mCycleA != nullptr && mSkeleton != nullptr;
}

void FnRunBlender::CycleTimes(float t, float& tA, float& tB, int& wraps) {
  mLastTime = t;
  // One unit of phase moves each cycle by its own mean step, so cycles of different length stay
  // together: at phase 2, durations 15 and 20 put them 30 and 40 past their starts.
  tA = mStartA + (t + mPhaseOffset) * mFrequency * mDurationA;
  tB = mStartB + (t + mPhaseOffset) * mFrequency * mDurationB;
  const float endA = static_cast<float>(LengthA() - 1);
  wraps = CycleWrapCount(tA, endA);
  tA = CycleWrap(tA, endA);
  tB = CycleWrap(tB, static_cast<float>(LengthB() - 1));
}

bool FnRunBlender::EvalSQT(float t, float* pose, const BoneMask*) {
  if (!Ready()) return false;
  float tA, tB;
  int wraps;
  CycleTimes(t, tA, tB, wraps);
  mSkeleton->GetStillPose(pose, nullptr);
  if (!mCycleA->EvalSQT(tA, pose, nullptr)) return false;
  if (mFraction != 0.0f) {
    float* scratch = Scratch(0, mSkeleton);
    if (scratch == nullptr || mCycleB == nullptr) return false;
    mSkeleton->GetStillPose(scratch, nullptr);
    if (!mCycleB->EvalSQT(tB, scratch, nullptr)) return false;
    FnPoseBlender::Blend(mSkeleton->GetNumBones(), mFraction, pose, scratch, pose, nullptr);
  }
  // Has to follow the blend, because finding the facings overwrites scratch buffer 0.
  AlignCycleBeginEnd(wraps);
  QuatMultiply(mCorrection, pose + 4, pose + 4);
  return true;
}

void FnRunBlender::RootQAt(float tA, float tB, float* q) const {
  q[0] = q[1] = q[2] = 0.0f;
  q[3] = 1.0f;
  if (mCycleA == nullptr || mSkeleton == nullptr) return;
  float* scratch = Scratch(0, mSkeleton);
  if (scratch == nullptr) return;
  mCycleA->EvalSQT(tA, scratch, nullptr);
  // Saved before B reuses the buffer.
  for (int c = 0; c < 4; ++c) q[c] = scratch[4 + c];
  if (mFraction != 0.0f && mCycleB != nullptr) {
    mSkeleton->GetStillPose(scratch, nullptr);
    mCycleB->EvalSQT(tB, scratch, nullptr);
    BlendQuatShortest(q, scratch + 4, mFraction, q);
  }
}

void FnRunBlender::BlendFacing(float tA, float tB, float* out) const {
  float q[4];
  RootQAt(tA, tB, q);
  RootFacing(q, out);
}

void FnRunBlender::ComputeBeginRootQ(COORD4& q) const { RootQAt(0.0f, 0.0f, &q.x); }

void FnRunBlender::ComputeEndRootQ(COORD4& q) const {
  RootQAt(static_cast<float>(LengthA() - 1), static_cast<float>(LengthB() - 1), &q.x);
}

void FnRunBlender::AlignCycleBeginEnd(int wraps) {
  if (!WrapsChanged(wraps)) return;
  float a[2], b[2];
  // The jump from the end of a cycle to its beginning would undo the turn made during it; the step
  // from first to last facing keeps that turn.
  BlendFacing(0.0f, 0.0f, a);
  BlendFacing(static_cast<float>(LengthA() - 1), static_cast<float>(LengthB() - 1), b);
  Turn(a, b, wraps);
}

void FnRunBlender::BlendVel(float tA, float tB, float* out) const {
  // Velocity channels address the caller's array by their own indices.
  static float va[kMaxPoseFloats], vb[kMaxPoseFloats];
  va[0] = va[1] = vb[0] = vb[1] = 0.0f;
  if (mVelocityA) mVelocityA->EvalVel2D(tA, va);
  if (mFraction == 0.0f || mVelocityB == nullptr) {
    out[0] = va[0];
    out[1] = va[1];
    return;
  }
  mVelocityB->EvalVel2D(tB, vb);
  BlendVelocities(va, vb, mFraction, out);
}

bool FnRunBlender::EvalVel2D(float t, float* vel) {
  if (mVelocityMaps == nullptr || !Ready()) return false;
  float tA, tB;
  int wraps;
  CycleTimes(t, tA, tB, wraps);
  float v[2];
  BlendVel(tA, tB, v);
  AlignCycleBeginEnd(wraps);
  RotateGroundVelocity(mCorrection, v, vel);
  return true;
}

bool FnRunBlender::FindMatchTime(const MatchPhaseInput& input, float& time) const {
  const float d = mDurationA + mFraction * (mDurationB - mDurationA);
  // Covers two mean steps at whole times: durations 14 and 18 at fraction 0.5 give 32 samples, and
  // a maxTime of 12.5 cuts that to 13.
  int n = TruncToInt(2.0f * d);
  if (input.maxTime > 0.0f && input.maxTime < static_cast<float>(n)) n = TruncToInt(input.maxTime) + 1;
  auto* self = const_cast<FnRunBlender*>(this);
  auto phaseAt = [&](int i) {
    PhaseValue p{0.0f};
    return self->EvalPhase(static_cast<float>(i), p) ? p.phase : 0.0f;
  };
  time = 0.0f;
  if (n <= 0) return true;
  float prev = phaseAt(0);
  float best = std::fabs(prev - input.targetPhase);
  int bestAt = 0;
  for (int i = 1; i < n; ++i) {
    const float cur = phaseAt(i);
    if (prev <= input.targetPhase && input.targetPhase <= cur && (cur - prev) * input.direction >= 0.0f) {
      time = cur == prev ? static_cast<float>(i) - 0.5f
                         : static_cast<float>(i - 1) + (input.targetPhase - prev) / (cur - prev);
      return true;
    }
    const float diff = std::fabs(cur - input.targetPhase);
    if (diff < best) {
      best = diff;
      bestAt = i;
    }
    prev = cur;
  }
  time = static_cast<float>(bestAt);
  return true;
}

}  // namespace VornGLAnim
