// Locomotion from a family of looping gait cycles (kind 8): the two cycles that
// bracket a continuous weight are driven with one shared phase and blended; the
// step frequency follows the weight without a jump in phase, and the blended
// cycle's net turn about Y is re-applied every time the cycle wraps.
//
// The owner fills the map arrays (pool blocks, which the blender gives back),
// the cycle count and the skeleton, and provides scratch buffer 0.
#pragma once

#include "animation/FnAnim.h"
#include "foundation/system/halxmath.h"

namespace VornGLAnim {

class Skeleton;
struct PhaseChan;

// Cycles of a gait share these: the number of times t has run past [0, e) and
// t wrapped into it. An empty cycle (e <= 0) has no wraps and keeps time 0.
int CycleWrapCount(float t, float e);
float CycleWrap(float t, float e);
// The (x, z) of the Y axis rotated by q: where a root faces on the ground.
void RootFacing(const float* q, float* out);
// correction = step x correction, step the turn about Y from facing a to b
// (reversed when the animation went back a cycle).
void ApplyTurnStep(const float* a, const float* b, bool wentBack, float* correction);
// (1 - f) va + f vb in direction, rescaled to the blend of the two speeds.
void BlendVelocities(const float* va, const float* vb, float f, float* out);
// (x, 0, z) rotated by q, back on the ground plane.
void RotateGroundVelocity(const float* q, const float* v, float* out);
// A cycle without a step length (or a blender without a frequency) contributes
// no frequency instead of an infinite one.
inline float InverseOrZero(float d) { return d == 0.0f ? 0.0f : 1.0f / d; }

// The phase and turn state both locomotion blenders keep.
struct GaitClock {
  // A new frequency from the periods of the two sides, keeping the phase at the
  // last evaluated time where it was.
  void Retune(float fraction, float periodA, float periodB);
  // The first call only starts the correction; later ones tell whether the
  // wrap count moved.
  bool WrapsChanged(int wraps);
  // One turn step from facing a to b for the new wrap count.
  void Turn(const float* a, const float* b, int wraps);

  float mFrequency = 1.0f;
  float mLastTime = 0.0f;
  float mPhaseOffset = 0.0f;
  int32_t mLastWrap = -100;
  float mCorrection[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  bool mCorrectionInit = false;
};

class FnRunBlender : public FnAnim, public GaitClock {
 public:
  FnRunBlender() : FnAnim(AnimTypeId::kRunBlender) {}
  ~FnRunBlender() override;

  void SetWeight(float w);
  // The whole pose is written whatever the mask.
  bool EvalSQT(float t, float* pose, const BoneMask* mask) override;
  void Eval(float, float t1, float* out) override { EvalSQT(t1, out, nullptr); }
  bool EvalVel2D(float t, float* vel) override;
  bool EvalPhase(float, PhaseValue&) override { return false; }
  bool FindMatchTime(const MatchPhaseInput& input, float& time) const override;

  float GetFrequency() const { return mFrequency; }
  float GetPhaseOffset() const { return mPhaseOffset; }
  void ComputeBeginRootQ(COORD4& q) const;
  void ComputeEndRootQ(COORD4& q) const;
  void BlendFacing(float tA, float tB, float* out) const;
  void BlendVel(float tA, float tB, float* out) const;
  void AlignCycleBeginEnd(int wraps);

  // Set by the owner.
  ptr32<AnimMemoryMap>* mCycleMaps = nullptr;
  ptr32<PhaseChan>* mPhaseMaps = nullptr;
  ptr32<AnimMemoryMap>* mVelocityMaps = nullptr;
  int32_t mNumCycles = 0;
  Skeleton* mSkeleton = nullptr;

  // State.
  FnAnim* mCycleA = nullptr;
  FnAnim* mCycleB = nullptr;
  FnAnim* mVelocityA = nullptr;
  FnAnim* mVelocityB = nullptr;
  float mFraction = 0.0f;
  int32_t mCurrent = -100;
  float mStartA = 0.0f;
  float mStartB = 0.0f;
  float mDurationA = 0.0f;
  float mDurationB = 0.0f;
  void* mExtraBlock = nullptr;

 private:
  int LengthA() const;
  int LengthB() const;
  int IndexB() const;
  void CycleTimes(float t, float& tA, float& tB, int& wraps);
  void RootQAt(float tA, float tB, float* q) const;
  bool Ready();
};

}  // namespace VornGLAnim
