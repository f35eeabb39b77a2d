/*
 * Wraps a time by its overshoot past the crossed edge; both edges themselves pass unchanged.
 */
#include "animation/FnCycle.h"

#include "animation/AnimUtil.h"

namespace VornGLAnim {

float FnCycle::Wrap(float t) const {
  if (t < mStart) return mEnd + Remainder(t - mStart, mPeriod);
  if (t > mEnd) return mStart + Remainder(t - mEnd, mPeriod);
  return t;
}

}  // namespace VornGLAnim
