// A looping wrapper (kind 3): times outside [start, end] are wrapped back into
// the cycle by its period before the child sees them. A period of zero leaves
// no remainder, so such times land on the opposite end of the cycle.
#pragma once

#include "animation/FnAnim.h"

namespace VornGLAnim {

class FnCycle : public FnAnim {
 public:
  FnCycle() : FnAnim(AnimTypeId::kCycle) {}

  float Wrap(float t) const;

  void Eval(float t0, float t1, float* out) override {
    if (mChild) mChild->Eval(Wrap(t0), Wrap(t1), out);
  }
  bool EvalSQT(float t, float* pose, const BoneMask* mask) override {
    return mChild && mChild->EvalSQT(Wrap(t), pose, mask);
  }
  bool EvalPhase(float t, PhaseValue& value) override { return mChild && mChild->EvalPhase(Wrap(t), value); }
  bool EvalEvent(float t0, float t1, EventHandler** handlers, void* data) override {
    return mChild && mChild->EvalEvent(Wrap(t0), Wrap(t1), handlers, data);
  }

  // Set by the owner.
  float mStart = 0.0f;
  float mEnd = 0.0f;
  float mPeriod = 0.0f;
  FnAnim* mChild = nullptr;
};

}  // namespace VornGLAnim
