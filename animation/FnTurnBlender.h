// Turning locomotion (kind 9): the run blender's scheme one level up.
#pragma once

#include "animation/FnRunBlender.h"

namespace VornGLAnim {

// The same one level up (kind 9): blends the two run blenders that bracket a
// second weight. The owner provides scratch buffer 1.
class FnTurnBlender : public FnAnim, public GaitClock {
 public:
  FnTurnBlender() : FnAnim(AnimTypeId::kTurnBlender) {}
  ~FnTurnBlender() override;

  void SetWeight(float w);
  bool EvalSQT(float t, float* pose, const BoneMask* mask) override;
  void Eval(float, float t1, float* out) override { EvalSQT(t1, out, nullptr); }
  bool EvalVel2D(float t, float* vel) override;
  bool EvalPhase(float, PhaseValue&) override { return false; }
  void BlendVel(float tA, float tB, float* out) const;
  void AlignCycleBeginEnd(int wraps);

  // Set by the owner (the array is a pool block the blender gives back).
  ptr32<FnRunBlender>* mRunBlenders = nullptr;
  int32_t mNumBlenders = 0;
  Skeleton* mSkeleton = nullptr;

  FnRunBlender* mBlenderA = nullptr;
  FnRunBlender* mBlenderB = nullptr;
  float mFraction = 0.0f;
  int32_t mCurrent = -100;
  float mPeriodA = 0.0f;
  float mPeriodB = 0.0f;
  float mPhaseOffsetA = 0.0f;
  float mPhaseOffsetB = 0.0f;

 private:
  void Times(float t, float& tA, float& tB, int& wraps);
};

}  // namespace VornGLAnim
