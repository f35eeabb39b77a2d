// The runtime's small vector types: plain values with public components.
//
// Row vectors throughout: a point is multiplied on the left of a matrix. Every
// operation is single precision; square roots go through double and are rounded
// back, which gives the correctly rounded float root.
#pragma once

namespace Vorn::Math {

struct Vector2 {
  float x, y;
  void Set(float ax, float ay) { x = ax; y = ay; }
};

// 16-byte aligned so arrays and records holding one keep SIMD-friendly spacing;
// the fourth word is padding and never read.
struct alignas(16) Vector3 {
  float x, y, z;
  void Set(float ax, float ay, float az) { x = ax; y = ay; z = az; }
};

// Also a plane (a, b, c, d) with a*x + b*y + c*z + d = 0.
struct Vector4 {
  float x, y, z, w;
  void Set(float ax, float ay, float az, float aw) { x = ax; y = ay; z = az; w = aw; }
};

// w is the scalar part.
struct Quaternion {
  float x, y, z, w;
  void Set(float ax, float ay, float az, float aw) { x = ax; y = ay; z = az; w = aw; }
};

static_assert(sizeof(Vector3) == 16 && alignof(Vector3) == 16);
static_assert(sizeof(Vector4) == 16 && sizeof(Quaternion) == 16);

void Add(const Vector2& a, const Vector2& b, Vector2& out);
void Add(const Vector3& a, const Vector3& b, Vector3& out);
void Subtract(const Vector2& a, const Vector2& b, Vector2& out);
void Subtract(const Vector3& a, const Vector3& b, Vector3& out);
void Mult(const Vector2& v, float s, Vector2& out);
void Mult(const Vector3& v, float s, Vector3& out);

// Safe when out is a or b.
void Cross(const Vector3& a, const Vector3& b, Vector3& out);
float MagnitudeRecip(const Vector3& v);  // no zero guard
void Normalize(const Vector3& v, Vector3& out);  // no zero guard
// Normalises only when the squared length exceeds 2^-16; returns the length, or 0
// (out untouched) for a vector too short to have a direction.
float NormalizeReturnMagnitude(const Vector3& v, Vector3& out);
void Lerp(const Vector3& a, const Vector3& b, float t, Vector3& out);
void NLerp(const Vector2& a, const Vector2& b, float t, Vector2& out);
void SLerp(const Vector2& a, const Vector2& b, float t, Vector2& out);

inline Vector3 operator+(const Vector3& a, const Vector3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vector3 operator-(const Vector3& a, const Vector3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vector3 operator-(const Vector3& v) { return {-v.x, -v.y, -v.z}; }
inline Vector3 operator*(const Vector3& v, float s) { return {v.x * s, v.y * s, v.z * s}; }
inline Vector3 operator*(float s, const Vector3& v) { return {s * v.x, s * v.y, s * v.z}; }
inline Vector3 operator/(const Vector3& v, float s) {
  const float r = 1.0f / s;
  return {v.x * r, v.y * r, v.z * r};
}
inline Vector3& operator+=(Vector3& a, const Vector3& b) {
  a.x += b.x; a.y += b.y; a.z += b.z;
  return a;
}
inline Vector3& operator*=(Vector3& v, float s) {
  v.x *= s; v.y *= s; v.z *= s;
  return v;
}
inline bool operator==(const Vector2& a, const Vector2& b) { return a.x == b.x && a.y == b.y; }
inline bool operator!=(const Vector3& a, const Vector3& b) { return a.x != b.x || a.y != b.y || a.z != b.z; }

// Hamilton product a*b.
Quaternion operator*(const Quaternion& a, const Quaternion& b);

}  // namespace Vorn::Math
