// First-order filters over a three-deep ring of outputs.
#pragma once

#include <cmath>

#include "input/gestures/circularbuffer.h"

namespace Vorn::Zemba {

// out = v * a + (1 - a) * previous out; the first value passes unchanged.
class IIRFilter {
 public:
  explicit IIRFilter(float a = 1.0f) : mA(a) {}
  void Push(float v) {
    if (mOut.Empty()) mOut.Push(v);
    else mOut.Push(v * mA + (1.0f - mA) * mOut[0]);
  }
  float Newest() const { return mOut[0]; }
  const CircularBuffer<float, 3>& Outputs() const { return mOut; }
  int Count() const { return mOut.Count(); }
  bool Empty() const { return mOut.Empty(); }
  void Clear() { mOut.Clear(); }

 private:
  CircularBuffer<float, 3> mOut;
  float mA;
};

// A filter that holds still while its input moves less than a threshold a frame
// and catches up, a step at a time, once it moves more (the pointer's sticky
// filter).
class IIRAdaptiveFilter {
 public:
  void Push(float v) {
    if (mOut.Empty()) {
      mOut.Push(v);
      return;
    }
    const float change = std::fmax(std::fabs(v - mOut[0]), std::fabs(v - mLastInput));
    mTarget = change < mThreshold ? mSlow : mFast;
    mLastInput = v;
    if (mCurrent < mTarget) mCurrent = std::fmin(mCurrent + mStep, mTarget);
    else if (mCurrent > mTarget) mCurrent = std::fmax(mCurrent - mStep, mTarget);
    mOut.Push(v * mCurrent + (1.0f - mCurrent) * mOut[0]);
  }
  float Newest() const { return mOut[0]; }
  bool Empty() const { return mOut.Empty(); }
  void Clear() { mOut.Clear(); }

 private:
  CircularBuffer<float, 3> mOut;
  float mFast = 1.0f;
  float mSlow = 0.0f;
  float mThreshold = 0.007f;
  float mStep = 0.1f;
  float mCurrent = 1.0f;
  float mTarget = 1.0f;
  float mLastInput = 0.0f;
};

}  // namespace Vorn::Zemba
