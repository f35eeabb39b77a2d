#include "foundation/math/hmangle.h"

#include <cmath>

#include "foundation/math/trig.h"

void hmAngle::Set(const hmVector3* v) {
  mAngle = hmATan(v->x, v->z);
  Wrap();
}

void hmAngle::Wrap() {
  // A non-finite or enormous value would never leave the loops below (the
  // subtraction stops changing it), so such values are brought into range first.
  if (!std::isfinite(mAngle)) {
    mAngle = 0.0f;
    return;
  }
  if (std::fabs(mAngle) > 65536.0f * kHmTwoPi) mAngle = std::fmod(mAngle, kHmTwoPi);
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
