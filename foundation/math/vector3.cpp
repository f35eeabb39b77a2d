/*
 * Implements componentwise arithmetic, normalising and blending for the small vector types, plus
 * the quaternion product. The blends build on the rest: SLerp uses the fast trigonometry and falls
 * back to NLerp for nearly equal directions. Lengths are divided out without a zero check except
 * in NormalizeReturnMagnitude.
 */
#include "foundation/math/vector3.h"

#include <bit>
#include <cmath>

#include "foundation/math/trig.h"

namespace Vorn::Math {
namespace {

float RootF(float v) { return static_cast<float>(std::sqrt(static_cast<double>(v))); }

}  // namespace

void Add(const Vector2& a, const Vector2& b, Vector2& out) { out.x = a.x + b.x; out.y = a.y + b.y; }
void Add(const Vector3& a, const Vector3& b, Vector3& out) {
  out.x = a.x + b.x; out.y = a.y + b.y; out.z = a.z + b.z;
}
void Subtract(const Vector2& a, const Vector2& b, Vector2& out) { out.x = a.x - b.x; out.y = a.y - b.y; }
void Subtract(const Vector3& a, const Vector3& b, Vector3& out) {
  out.x = a.x - b.x; out.y = a.y - b.y; out.z = a.z - b.z;
}
void Mult(const Vector2& v, float s, Vector2& out) { out.x = v.x * s; out.y = v.y * s; }
void Mult(const Vector3& v, float s, Vector3& out) { out.x = v.x * s; out.y = v.y * s; out.z = v.z * s; }

void Cross(const Vector3& a, const Vector3& b, Vector3& out) {
  // All three components are computed before any is stored, because each reads two components of
  // both inputs.
  const float x = a.y * b.z - a.z * b.y;
  const float y = a.z * b.x - a.x * b.z;
  const float z = a.x * b.y - a.y * b.x;
  out.x = x; out.y = y; out.z = z;
}

float MagnitudeRecip(const Vector3& v) { return 1.0f / RootF(v.x * v.x + v.y * v.y + v.z * v.z); }

void Normalize(const Vector3& v, Vector3& out) { Mult(v, MagnitudeRecip(v), out); }

float NormalizeReturnMagnitude(const Vector3& v, Vector3& out) {
  const float m2 = v.x * v.x + v.y * v.y + v.z * v.z;
  // Written as a negated test so that NaN also returns 0. The threshold corresponds to a length of
  // 1/256.
  if (!(m2 > 1.0f / 65536.0f)) return 0.0f;
  const float r = 1.0f / RootF(m2);
  Mult(v, r, out);
  // The squared length times the reciprocal length is the length: for (3, 4, 0), 25 * 0.2 = 5.
  return m2 * r;
}

// t is not clamped, so values outside 0 to 1 extrapolate.
void Lerp(const Vector3& a, const Vector3& b, float t, Vector3& out) {
  Vector3 d;
  Subtract(b, a, d);
  Mult(d, t, d);
  Add(a, d, out);
}

// Opposite unit vectors cancel at t = 0.5, leaving no direction to normalise.
void NLerp(const Vector2& a, const Vector2& b, float t, Vector2& out) {
  Vector2 r{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)};
  const float inv = 1.0f / RootF(r.x * r.x + r.y * r.y);
  out.x = r.x * inv;
  out.y = r.y * inv;
}

void SLerp(const Vector2& a, const Vector2& b, float t, Vector2& out) {
  // Below five degrees the spherical weights lose precision; the normalised
  // linear blend is indistinguishable there.
  const float d = a.x * b.x + a.y * b.y;
  // Both inputs must be unit vectors for d to be the cosine of their angle. This branch also keeps
  // the division by s away from zero when they coincide.
  if (d > fCos(std::bit_cast<float>(0x3DB2B8C3u))) {
    NLerp(a, b, t, out);
    return;
  }
  const float theta = fACos(d);
  const float s = fSin(theta);
  // For (1, 0) and (0, 1) at t = 0.5, both weights are about 0.7071, which gives the unit
  // diagonal.
  const float wa = fSin((1.0f - t) * theta) / s;
  const float wb = fSin(t * theta) / s;
  const Vector2 r{a.x * wa + b.x * wb, a.y * wa + b.y * wb};
  out = r;
}

// Order matters: (1, 0, 0, 0) times (0, 1, 0, 0) is (0, 0, 1, 0), and swapping them negates it.
Quaternion operator*(const Quaternion& a, const Quaternion& b) {
  return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
          a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
          a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w,
          a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

}  // namespace Vorn::Math
