// A heading in radians, kept in [0, 2*pi) by every write.
#pragma once

#include "foundation/math/mat4math.h"

constexpr float kHmTwoPi = 6.2831855f;  // bits 0x40C90FDB

class hmAngle {
 public:
  hmAngle() : mAngle(0.0f) {}
  hmAngle(float a) : mAngle(a) { Wrap(); }
  explicit hmAngle(const hmVector3& v) { Set(&v); }

  void Set(float a) { mAngle = a; Wrap(); }
  void Set(const hmVector3* v);
  hmAngle& operator=(float a) { Set(a); return *this; }
  hmAngle& operator+=(float a) { mAngle += a; Wrap(); return *this; }

  float GetValue() const { return mAngle; }
  operator float() const { return mAngle; }

  void Wrap();
  hmVector3 AsDir() const;
  // Whether this angle lies on the arc from a upwards to b (from b up to a when
  // reverse); equal bounds cover the whole turn.
  bool IsBetween(float a, float b, bool reverse) const;

 private:
  float mAngle;
};

hmAngle operator+(const hmAngle& a, float b);
hmAngle operator-(const hmAngle& a, float b);
hmAngle operator-(const hmAngle& a, const hmAngle& b);
// The arc from a to b, going upwards when increasing, else downwards; wrapped.
hmAngle AngleBetween(float a, float b, bool increasing);
