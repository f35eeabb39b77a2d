/*
 * Supplies the game-side vector, matrix, angle and random helpers. Much of the vector and matrix
 * work is handed to the runtime's functions, with results written through a reference. Square
 * roots and the library trigonometry go through double and are rounded back, while the rotation
 * builders use the fast fSinCos. The random helpers draw from the one shared generator, so each
 * call moves its sequence on.
 */
#include "foundation/math/mat4math.h"

#include <bit>
#include <cmath>
#include <cstdint>

#include "foundation/math/hmangle.h"
#include "foundation/math/mat4mult.h"
#include "foundation/math/trig.h"

namespace {

float RootF(float v) { return static_cast<float>(std::sqrt(static_cast<double>(v))); }

}  // namespace

void hmAdd(const hmVector3& a, const hmVector3& b, hmVector3& out) { Vorn::Math::Add(a, b, out); }
void hmSub(const hmVector3& a, const hmVector3& b, hmVector3& out) { Vorn::Math::Subtract(a, b, out); }
void hmScale(const hmVector3& v, float s, hmVector3& out) { Vorn::Math::Mult(v, s, out); }

float hmDot(const hmVector3& a, const hmVector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
float hmDot(const hmVector4& a, const hmVector4& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}
float hmMagnitude(const hmVector3& v) { return RootF(v.x * v.x + v.y * v.y + v.z * v.z); }
float hmMagnitude(const hmVector2& v) { return RootF(v.x * v.x + v.y * v.y); }
float hmMagnitudeXZ(const hmVector3& v) { return RootF(v.x * v.x + v.z * v.z); }
float hmMagnitudeSquaredXZ(const hmVector3& v) { return v.x * v.x + v.z * v.z; }

float hmDistance(const hmVector3& a, const hmVector3& b) {
  hmVector3 d;
  hmSub(a, b, d);
  return hmMagnitude(d);
}
float hmDistanceSquared(const hmVector3& a, const hmVector3& b) {
  hmVector3 d;
  hmSub(a, b, d);
  return hmDot(d, d);
}
float hmDistanceXZ(const hmVector3& a, const hmVector3& b) { return RootF(hmDistanceSquaredXZ(a, b)); }
float hmDistanceSquaredXZ(const hmVector3& a, const hmVector3& b) {
  const float dx = a.x - b.x, dz = a.z - b.z;
  return dx * dx + dz * dz;
}

// A zero vector divides by zero and gives NaN components, so callers must rule it out first.
void hmNormalize(const hmVector3& v, hmVector3& out) { hmScale(v, 1.0f / hmMagnitude(v), out); }
void hmNormalize(const hmVector2& v, hmVector2& out) {
  const float r = 1.0f / hmMagnitude(v);
  out.x = v.x * r;
  out.y = v.y * r;
}
// The unit vector is written to out first and then scaled in place, so out may be v itself.
void hmNormalize(const hmVector3& v, float length, hmVector3& out) {
  hmNormalize(v, out);
  hmScale(out, length, out);
}

void hmNormalizeXZ(const hmVector3& v, hmVector3& out) {
  const hmVector3 d = hmAngle(v).AsDir();
  hmCopy(out, d);
}
void hmNormalizeXZ(const hmVector3& v, float length, hmVector3& out) {
  hmNormalizeXZ(v, out);
  hmScale(out, length, out);
}

// The w of 1 brings in the translation of row 3. The resulting w is dropped without a divide, so
// this suits affine matrices, not projections.
void hmMult(const hmVector3& v, const hmMatrix4& m, hmVector3& out) {
  Vorn::Math::Vector4 r;
  Vorn::Math::Mult(Vorn::Math::Vector4{v.x, v.y, v.z, 1.0f}, m, r);
  out.x = r.x; out.y = r.y; out.z = r.z;
}

void hmMult(const hmMatrix4& a, const hmMatrix4& b, hmMatrix4& out) { Vorn::Math::Mult4x4(a.m, b.m, out.m); }

void hmSetIdentity(hmMatrix4& m) { m = Vorn::Math::MATRIX44_IDENTITY; }

// Row 1 is (0, c, s), so a positive quarter turn carries +y to +z.
void hmMatrix4RotationX(float angle, hmMatrix4& out) {
  float s, c;
  Vorn::Math::fSinCos(angle, &s, &c);
  out.Set(1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1);
}
// Row 2 is (s, 0, c), so a quarter turn carries +z to +x, in step with the heading convention.
void hmMatrix4RotationY(float angle, hmMatrix4& out) {
  float s, c;
  Vorn::Math::fSinCos(angle, &s, &c);
  out.Set(c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1);
}
void hmMatrix4RotationZ(float angle, hmMatrix4& out) {
  float s, c;
  Vorn::Math::fSinCos(angle, &s, &c);
  out.Set(c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
}
void hmMatrix4FromTranslation(const hmVector3& t, hmMatrix4& out) {
  // Identity must come first, since the next line fills just three of the sixteen elements.
  hmSetIdentity(out);
  out(3, 0) = t.x; out(3, 1) = t.y; out(3, 2) = t.z;
}

// The axis must have unit length for the result to be a unit quaternion. The half angle is what
// the form needs: a half turn about +y gives (0, 1, 0, 0).
void hmQuaternionFromAxisAngle(const hmVector3& axis, float angle, hmQuaternion& out) {
  float s, c;
  Vorn::Math::fSinCos(angle * 0.5f, &s, &c);
  out.Set(axis.x * s, axis.y * s, axis.z * s, c);
}

int hmIntRound(float x) {
  float q = x >= 0.0f ? x + 0.5f : x - 0.5f;
  // NaN becomes 0 and the next two tests saturate, because casting an out-of-range float to int is
  // undefined. The lower test is strict since -2147483648 itself fits.
  if (q != q) return 0;
  if (q >= 2147483648.0f) return INT32_MAX;
  if (q < -2147483648.0f) return INT32_MIN;
  return static_cast<int>(q);
}

float hmDegToRad(float d) { return d * std::bit_cast<float>(0x3C8EFA35u); }
float hmSin(float x) { return static_cast<float>(std::sin(static_cast<double>(x))); }
float hmCos(float x) { return static_cast<float>(std::cos(static_cast<double>(x))); }
float hmTan(float x) { return static_cast<float>(std::tan(static_cast<double>(x))); }
float hmASin(float x) { return static_cast<float>(std::asin(static_cast<double>(x))); }
float hmACos(float x) { return static_cast<float>(std::acos(static_cast<double>(x))); }
float hmATan(float y, float x) {
  return static_cast<float>(std::atan2(static_cast<double>(y), static_cast<double>(x)));
}

int hmRandRange(int lo, int hi) {
  const uint32_t r = Vorn::Math::Random();
  // The draw happens either way, so a bad range does not shift later draws.
  if (hi < lo) return lo;
  // Unsigned arithmetic avoids signed overflow on wide ranges. For lo -2 and hi 3 the span is 6; a
  // draw of 10 picks 4 and returns 2.
  const uint32_t span = static_cast<uint32_t>(hi) - static_cast<uint32_t>(lo) + 1u;
  const uint32_t pick = span == 0 ? r : r % span;  // span 0: the whole 32-bit range
  return static_cast<int>(static_cast<uint32_t>(lo) + pick);
}

float hmfRandRange(float lo, float hi) {
  // Both ends can come up, as n runs from 0 to 100000 inclusive. With lo 2, hi 4 and n 25000 the
  // result is 2.5.
  const int n = hmRandRange(0, 100000);
  return lo + ((hi - lo) * static_cast<float>(n)) / 100000.0f;
}
