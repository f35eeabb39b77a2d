#include "foundation/math/hmangle.h"

#include <cmath>

#include "foundation/math/trig.h"

void hmAngle::Set(const hmVector3* v) {
  mAngle = hmATan(v->x, v->z);
  Wrap();
}

void hmAngle::Wrap() {
  // Above 2^27 subtracting 2*pi no longer changes a float, so the loops below
  // would never end; only there is the value reduced first (exactly, in double).
  // Non-finite values have no place on the circle and become 0.
  constexpr float kLoopLimit = 134217728.0f;
  if (!std::isfinite(mAngle)) {
    mAngle = 0.0f;
    return;
  }
  if (std::fabs(mAngle) > kLoopLimit) mAngle = float(std::fmod(double(mAngle), double(kHmTwoPi)));
  while (mAngle >= kHmTwoPi) mAngle -= kHmTwoPi;
  while (mAngle < 0.0f) mAngle += kHmTwoPi;
}

hmVector3 hmAngle::AsDir() const {
  float s, c;
  Vorn::Math::fSinCos(mAngle, &s, &c);
  return hmVector3(s, 0.0f, c);
}

bool hmAngle::IsBetween(float a, float b, bool reverse) const {
  const float x = mAngle;
  if (reverse) {
    if (b < a) return b <= x && x < a;
    return x >= b || x < a;
  }
  if (a < b) return a <= x && x < b;
  return x >= a || x < b;
}

hmAngle operator+(const hmAngle& a, float b) { return hmAngle(a.GetValue() + b); }
hmAngle operator-(const hmAngle& a, float b) { return hmAngle(a.GetValue() - b); }
hmAngle operator-(const hmAngle& a, const hmAngle& b) { return hmAngle(a.GetValue() - b.GetValue()); }

hmAngle AngleBetween(float a, float b, bool increasing) {
  if (increasing) return hmAngle(b > a ? b - a : kHmTwoPi - (a - b));
  return hmAngle(b <= a ? a - b : kHmTwoPi - (b - a));
}
