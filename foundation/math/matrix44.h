// 4x4 matrices: row-major, row vectors (v' = v*M), translation in row 3.
#pragma once

#include "foundation/math/vector3.h"

namespace Vorn::Math {

struct Matrix44 {
  float m[16];  // element (r, c) is m[4r + c]

  float& operator()(int r, int c) { return m[4 * r + c]; }
  float operator()(int r, int c) const { return m[4 * r + c]; }
  void Set(float m00, float m01, float m02, float m03, float m10, float m11, float m12, float m13,
           float m20, float m21, float m22, float m23, float m30, float m31, float m32, float m33);
};

extern const Matrix44 MATRIX44_IDENTITY;

void Set(Matrix44& out, float m00, float m01, float m02, float m03, float m10, float m11,
         float m12, float m13, float m20, float m21, float m22, float m23, float m30, float m31,
         float m32, float m33);
// Safe in place.
void Transpose(const Matrix44& in, Matrix44& out);
// out_j = sum_i v_i * m(i, j); safe when out is v.
void Mult(const Vector4& v, const Matrix44& m, Vector4& out);
void Matrix44FromAxisAngle(const Vector3& axis, float angle, Matrix44& out);
// Inverse of a rotation-plus-translation; safe in place.
void Matrix44InverseRotTrans(const Matrix44& m, Matrix44& out);
// View matrix looking from eye at target; the camera looks down its -z axis.
void Matrix44LookAt(const Vector3& eye, const Vector3& target, const Vector3& up, Matrix44& out);

}  // namespace Vorn::Math
