// The game's maths vocabulary over the runtime's vector and matrix types.
//
// y is up and the horizontal plane is x-z; a heading of 0 faces +z and a
// quarter turn faces +x. Matrices use row vectors with translation in row 3.
#pragma once

#include "foundation/math/matrix44.h"

struct hmVector2 : Vorn::Math::Vector2 {
  hmVector2() = default;
  hmVector2(float ax, float ay) { x = ax; y = ay; }
  hmVector2(const Vorn::Math::Vector2& v) : Vorn::Math::Vector2(v) {}
};

// The default constructor leaves the components unset.
struct hmVector3 : Vorn::Math::Vector3 {
  hmVector3() = default;
  hmVector3(float ax, float ay, float az) { x = ax; y = ay; z = az; }
  hmVector3(const Vorn::Math::Vector3& v) : Vorn::Math::Vector3(v) {}
};

struct hmVector4 : Vorn::Math::Vector4 {
  hmVector4() = default;
  hmVector4(float ax, float ay, float az, float aw) { x = ax; y = ay; z = az; w = aw; }
  explicit hmVector4(const Vorn::Math::Vector3& v, float aw = 1.0f) { x = v.x; y = v.y; z = v.z; w = aw; }
  hmVector4(const Vorn::Math::Vector4& v) : Vorn::Math::Vector4(v) {}
};

struct hmQuaternion : Vorn::Math::Quaternion {
  hmQuaternion() = default;
  hmQuaternion(float ax, float ay, float az, float aw) { x = ax; y = ay; z = az; w = aw; }
  hmQuaternion(const Vorn::Math::Quaternion& q) : Vorn::Math::Quaternion(q) {}
};

// The default constructor leaves the matrix unset.
struct hmMatrix4 : Vorn::Math::Matrix44 {
  hmMatrix4() = default;
  hmMatrix4(const Vorn::Math::Matrix44& o) : Vorn::Math::Matrix44(o) {}
  hmMatrix4(float m00, float m01, float m02, float m03, float m10, float m11, float m12, float m13,
            float m20, float m21, float m22, float m23, float m30, float m31, float m32, float m33) {
    Set(m00, m01, m02, m03, m10, m11, m12, m13, m20, m21, m22, m23, m30, m31, m32, m33);
  }
};

static_assert(sizeof(hmVector3) == 16 && sizeof(hmMatrix4) == 64);

inline hmVector4 AsHmVector4(const hmVector3& v, float w = 1.0f) { return hmVector4(v, w); }

void hmAdd(const hmVector3& a, const hmVector3& b, hmVector3& out);
void hmSub(const hmVector3& a, const hmVector3& b, hmVector3& out);
void hmScale(const hmVector3& v, float s, hmVector3& out);
inline void hmCopy(hmVector3& out, const hmVector3& v) { out.x = v.x; out.y = v.y; out.z = v.z; }
float hmDot(const hmVector3& a, const hmVector3& b);
float hmDot(const hmVector4& a, const hmVector4& b);
float hmMagnitude(const hmVector3& v);
float hmMagnitude(const hmVector2& v);
float hmMagnitudeXZ(const hmVector3& v);
float hmMagnitudeSquaredXZ(const hmVector3& v);
float hmDistance(const hmVector3& a, const hmVector3& b);
float hmDistanceSquared(const hmVector3& a, const hmVector3& b);
float hmDistanceXZ(const hmVector3& a, const hmVector3& b);
float hmDistanceSquaredXZ(const hmVector3& a, const hmVector3& b);
void hmNormalize(const hmVector3& v, hmVector3& out);  // no zero guard
void hmNormalize(const hmVector2& v, hmVector2& out);  // no zero guard
void hmNormalize(const hmVector3& v, float length, hmVector3& out);
// The horizontal unit direction of v's heading; (0, 0, 1) for a vertical or zero v.
void hmNormalizeXZ(const hmVector3& v, hmVector3& out);
void hmNormalizeXZ(const hmVector3& v, float length, hmVector3& out);
// (v, 1)*m, keeping x, y, z.
void hmMult(const hmVector3& v, const hmMatrix4& m, hmVector3& out);
// a*b; safe when out is a or b.
void hmMult(const hmMatrix4& a, const hmMatrix4& b, hmMatrix4& out);
void hmSetIdentity(hmMatrix4& m);
void hmMatrix4RotationX(float angle, hmMatrix4& out);
void hmMatrix4RotationY(float angle, hmMatrix4& out);
void hmMatrix4RotationZ(float angle, hmMatrix4& out);
void hmMatrix4FromTranslation(const hmVector3& t, hmMatrix4& out);
void hmQuaternionFromAxisAngle(const hmVector3& axis, float angle, hmQuaternion& out);

inline float hmfAbs(float x) { return x >= 0.0f ? x : -x; }
inline float hmfMax(float a, float b) { return a > b ? a : b; }
inline float hmfClamp(float x, float lo, float hi) {
  const float t = hi >= x ? x : hi;
  return lo <= t ? t : lo;
}
int hmIntRound(float x);  // halves away from zero
float hmDegToRad(float d);
float hmSin(float x);
float hmCos(float x);
float hmTan(float x);
float hmASin(float x);
float hmACos(float x);
float hmATan(float y, float x);

// Integer in [lo, hi] from the shared generator; lo when hi is below lo.
int hmRandRange(int lo, int hi);
// Float in [lo, hi] in steps of 1/100000 of the range.
float hmfRandRange(float lo, float hi);
