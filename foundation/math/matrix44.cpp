/*
 * Builds and combines 4x4 matrices for row vectors, so the rows of a rotation are the images of
 * the x, y and z axes. Transpose, the vector product and the rigid inverse gather their result in
 * a local before writing out, which lets input and output be the same object. The look-at builder
 * relies on that when it reuses its own output.
 */
#include "foundation/math/matrix44.h"

#include "foundation/math/trig.h"

namespace Vorn::Math {

const Matrix44 MATRIX44_IDENTITY = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};

void Matrix44::Set(float m00, float m01, float m02, float m03, float m10, float m11, float m12,
                   float m13, float m20, float m21, float m22, float m23, float m30, float m31,
                   float m32, float m33) {
  const float v[16] = {m00, m01, m02, m03, m10, m11, m12, m13,
                       m20, m21, m22, m23, m30, m31, m32, m33};
  for (int i = 0; i < 16; ++i) m[i] = v[i];
}

void Set(Matrix44& out, float m00, float m01, float m02, float m03, float m10, float m11,
         float m12, float m13, float m20, float m21, float m22, float m23, float m30, float m31,
         float m32, float m33) {
  out.Set(m00, m01, m02, m03, m10, m11, m12, m13, m20, m21, m22, m23, m30, m31, m32, m33);
}

void Transpose(const Matrix44& in, Matrix44& out) {
  Matrix44 t;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) t(c, r) = in(r, c);
  out = t;
}

void Mult(const Vector4& v, const Matrix44& m, Vector4& out) {
  float r[4];
  for (int j = 0; j < 4; ++j) r[j] = v.x * m(0, j) + v.y * m(1, j) + v.z * m(2, j) + v.w * m(3, j);
  out.x = r[0]; out.y = r[1]; out.z = r[2]; out.w = r[3];
}

// The axis must be unit length. About +y with s 1 and c 0, row 2 becomes (1, 0, 0), so +z turns to
// +x.
void Matrix44FromAxisAngle(const Vector3& axis, float angle, Matrix44& out) {
  float s, c;
  fSinCos(angle, &s, &c);
  const float t = 1.0f - c;
  const float x = axis.x, y = axis.y, z = axis.z;
  out.Set(t * x * x + c, t * x * y + s * z, t * x * z - s * y, 0.0f,
          t * x * y - s * z, t * y * y + c, t * y * z + s * x, 0.0f,
          t * x * z + s * y, t * y * z - s * x, t * z * z + c, 0.0f,
          0.0f, 0.0f, 0.0f, 1.0f);
}

void Matrix44InverseRotTrans(const Matrix44& m, Matrix44& out) {
  Matrix44 o;
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) o(r, c) = m(c, r);
    o(r, 3) = 0.0f;
  }
  // The old translation is undone in the rotated frame: minus its dot product with each row. This
  // holds when those rows are unit and mutually perpendicular.
  for (int j = 0; j < 3; ++j)
    o(3, j) = -(m(3, 0) * m(j, 0) + m(3, 1) * m(j, 1) + m(3, 2) * m(j, 2));
  o(3, 3) = 1.0f;
  out = o;
}

void Matrix44LookAt(const Vector3& eye, const Vector3& target, const Vector3& up, Matrix44& out) {
  out = MATRIX44_IDENTITY;
  Vector3 z;
  // The eye must differ from the target, and up must not be parallel to the line between them, or
  // a reciprocal below divides by zero.
  Subtract(eye, target, z);
  Mult(z, MagnitudeRecip(z), z);
  Vector3 x;
  Cross(up, z, x);
  Mult(x, MagnitudeRecip(x), x);
  Vector3 y;
  // z and x are already unit and perpendicular, so y needs no normalising.
  Cross(z, x, y);
  out(0, 0) = x.x; out(0, 1) = x.y; out(0, 2) = x.z;
  out(1, 0) = y.x; out(1, 1) = y.y; out(1, 2) = y.z;
  out(2, 0) = z.x; out(2, 1) = z.y; out(2, 2) = z.z;
  // Transposing inverts the rotation, and must precede the next product, which turns the negated
  // eye into view space. For an eye at (0, 0, 10) facing the origin with +y up, the translation is
  // (0, 0, -10).
  Transpose(out, out);
  Vector4 t{-eye.x, -eye.y, -eye.z, 0.0f};
  Mult(t, out, t);
  out(3, 0) = t.x; out(3, 1) = t.y; out(3, 2) = t.z;
}

}  // namespace Vorn::Math
