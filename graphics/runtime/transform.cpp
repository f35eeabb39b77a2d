/*
 * Builds, combines, inverts and takes apart 4x4 float matrices for row vectors, so in a product
 * the left factor acts first. The combining methods write their result over this through
 * MultMatrix, while Transpose and Invert finish in a temporary before they touch the output.
 * ExtractQuatTrans recovers the rotation and translation that BuildSQT writes, provided the scale
 * is one.
 */
#include "graphics/runtime/transform.h"

#include <cmath>
#include <cstring>

#include "foundation/math/mat4mult.h"

namespace VornGL {

// PostMult, AppendMatrix and PrependMatrix pass this as both an input and the output, so the
// multiplication underneath has to allow that.
void MultMatrix(const MATRIX4* a, const MATRIX4* b, MATRIX4* out) {
  Vorn::Math::Mult4x4(&a->m[0][0], &b->m[0][0], &out->m[0][0]);
}

void Transform::BuildIdentity() {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) m[r][c] = r == c ? 1.0f : 0.0f;
}

// Overwrites the whole matrix; use AppendTranslate to add a move to an existing one.
void Transform::BuildTranslate(float x, float y, float z) {
  BuildIdentity();
  m[3][0] = x;
  m[3][1] = y;
  m[3][2] = z;
}

// TransformPoint does not read the last column, so w has no effect there; it matters only to full
// 4x4 products.
void Transform::BuildScale(float x, float y, float z, float w) {
  BuildIdentity();
  m[0][0] = x;
  m[1][1] = y;
  m[2][2] = z;
  m[3][3] = w;
}

// The matrix must be a different object, because memcpy does not allow overlapping ranges.
void Transform::BuildMatrix(const MATRIX4* matrix) { std::memcpy(m, matrix, sizeof m); }

void Transform::BuildSQT(float sx, float sy, float sz, float qx, float qy, float qz, float qw,
                         float tx, float ty, float tz) {
  // The quaternion has to be of unit length, as nothing here normalises it. A quarter turn about
  // z, (0, 0, 0.7071, 0.7071), gives zz = wz = 0.5, so row 0 is (0, 1, 0) and x turns into y. Each
  // scale multiplies a whole row, which makes scaling act before the rotation: sx = 2 gives (0, 2,
  // 0).
  const float xx = qx * qx, yy = qy * qy, zz = qz * qz;
  const float xy = qx * qy, xz = qx * qz, yz = qy * qz;
  const float wx = qw * qx, wy = qw * qy, wz = qw * qz;
  m[0][0] = sx * (1.0f - 2.0f * yy - 2.0f * zz);
  m[0][1] = sx * (2.0f * xy + 2.0f * wz);
  m[0][2] = sx * (2.0f * xz - 2.0f * wy);
  m[0][3] = 0.0f;
  m[1][0] = sy * (2.0f * xy - 2.0f * wz);
  m[1][1] = sy * (1.0f - 2.0f * xx - 2.0f * zz);
  m[1][2] = sy * (2.0f * yz + 2.0f * wx);
  m[1][3] = 0.0f;
  m[2][0] = sz * (2.0f * xz + 2.0f * wy);
  m[2][1] = sz * (2.0f * yz - 2.0f * wx);
  m[2][2] = sz * (1.0f - 2.0f * xx - 2.0f * yy);
  m[2][3] = 0.0f;
  m[3][0] = tx;
  m[3][1] = ty;
  m[3][2] = tz;
  m[3][3] = 1.0f;
}

void Transform::TransformPoint(const COORD3& in, COORD3& out) const {
  // Copied first, since writing out.x would otherwise change the x that the y and z sums still
  // need when both are one object.
  const float x = in.x, y = in.y, z = in.z;
  out.x = x * m[0][0] + y * m[1][0] + z * m[2][0] + m[3][0];
  out.y = x * m[0][1] + y * m[1][1] + z * m[2][1] + m[3][1];
  out.z = x * m[0][2] + y * m[1][2] + z * m[2][2] + m[3][2];
}

void Transform::PostMult(const Transform& t) { MultMatrix(AsMatrix(), t.AsMatrix(), AsMatrix()); }
void Transform::AppendMatrix(const MATRIX4* matrix) { MultMatrix(AsMatrix(), matrix, AsMatrix()); }
void Transform::PrependMatrix(const MATRIX4* matrix) { MultMatrix(matrix, AsMatrix(), AsMatrix()); }
// The move acts after what the matrix already does: with a scale of 2 and a move of 5, x = 1
// becomes 7, where prepending the move would give 12.
void Transform::AppendTranslate(float x, float y, float z) {
  Transform t;
  t.BuildTranslate(x, y, z);
  PostMult(t);
}

void Transform::Transpose() { Transpose(*this, *this); }

void Transform::Transpose(const Transform& a, Transform& out) {
  // In place, writing m[0][1] would destroy the value that m[1][0] still needs, hence the
  // temporary.
  Transform t;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) t.m[r][c] = a.m[c][r];
  std::memcpy(&out, &t, sizeof t);
}

void Transform::Invert(const Transform& a, Transform& out) {
  const float* s = &a.m[0][0];
  float inv[16];
  // Fills inv with the adjugate, indexed as 4 * row + column: each entry is the cofactor of the
  // mirrored position in s. Entries 0, 4, 8 and 12 are therefore the cofactors of the first row.
  inv[0] = s[5] * s[10] * s[15] - s[5] * s[11] * s[14] - s[9] * s[6] * s[15] + s[9] * s[7] * s[14] +
           s[13] * s[6] * s[11] - s[13] * s[7] * s[10];
  inv[4] = -s[4] * s[10] * s[15] + s[4] * s[11] * s[14] + s[8] * s[6] * s[15] - s[8] * s[7] * s[14] -
           s[12] * s[6] * s[11] + s[12] * s[7] * s[10];
  inv[8] = s[4] * s[9] * s[15] - s[4] * s[11] * s[13] - s[8] * s[5] * s[15] + s[8] * s[7] * s[13] +
           s[12] * s[5] * s[11] - s[12] * s[7] * s[9];
  inv[12] = -s[4] * s[9] * s[14] + s[4] * s[10] * s[13] + s[8] * s[5] * s[14] - s[8] * s[6] * s[13] -
            s[12] * s[5] * s[10] + s[12] * s[6] * s[9];
  inv[1] = -s[1] * s[10] * s[15] + s[1] * s[11] * s[14] + s[9] * s[2] * s[15] - s[9] * s[3] * s[14] -
           s[13] * s[2] * s[11] + s[13] * s[3] * s[10];
  inv[5] = s[0] * s[10] * s[15] - s[0] * s[11] * s[14] - s[8] * s[2] * s[15] + s[8] * s[3] * s[14] +
           s[12] * s[2] * s[11] - s[12] * s[3] * s[10];
  inv[9] = -s[0] * s[9] * s[15] + s[0] * s[11] * s[13] + s[8] * s[1] * s[15] - s[8] * s[3] * s[13] -
           s[12] * s[1] * s[11] + s[12] * s[3] * s[9];
  inv[13] = s[0] * s[9] * s[14] - s[0] * s[10] * s[13] - s[8] * s[1] * s[14] + s[8] * s[2] * s[13] +
            s[12] * s[1] * s[10] - s[12] * s[2] * s[9];
  inv[2] = s[1] * s[6] * s[15] - s[1] * s[7] * s[14] - s[5] * s[2] * s[15] + s[5] * s[3] * s[14] +
           s[13] * s[2] * s[7] - s[13] * s[3] * s[6];
  inv[6] = -s[0] * s[6] * s[15] + s[0] * s[7] * s[14] + s[4] * s[2] * s[15] - s[4] * s[3] * s[14] -
           s[12] * s[2] * s[7] + s[12] * s[3] * s[6];
  inv[10] = s[0] * s[5] * s[15] - s[0] * s[7] * s[13] - s[4] * s[1] * s[15] + s[4] * s[3] * s[13] +
            s[12] * s[1] * s[7] - s[12] * s[3] * s[5];
  inv[14] = -s[0] * s[5] * s[14] + s[0] * s[6] * s[13] + s[4] * s[1] * s[14] - s[4] * s[2] * s[13] -
            s[12] * s[1] * s[6] + s[12] * s[2] * s[5];
  inv[3] = -s[1] * s[6] * s[11] + s[1] * s[7] * s[10] + s[5] * s[2] * s[11] - s[5] * s[3] * s[10] -
           s[9] * s[2] * s[7] + s[9] * s[3] * s[6];
  inv[7] = s[0] * s[6] * s[11] - s[0] * s[7] * s[10] - s[4] * s[2] * s[11] + s[4] * s[3] * s[10] +
           s[8] * s[2] * s[7] - s[8] * s[3] * s[6];
  inv[11] = -s[0] * s[5] * s[11] + s[0] * s[7] * s[9] + s[4] * s[1] * s[11] - s[4] * s[3] * s[9] -
            s[8] * s[1] * s[7] + s[8] * s[3] * s[5];
  inv[15] = s[0] * s[5] * s[10] - s[0] * s[6] * s[9] - s[4] * s[1] * s[10] + s[4] * s[2] * s[9] +
            s[8] * s[1] * s[6] - s[8] * s[2] * s[5];
  // Expands along the first row with the cofactors already found. A scale of (2, 4, 5) has
  // determinant 40 and inv[0] = 20, so the first result is 20 / 40 = 0.5.
  const float det = s[0] * inv[0] + s[1] * inv[4] + s[2] * inv[8] + s[3] * inv[12];
  // The limit is absolute, so a uniform scale of 0.02, with determinant 0.000008, also counts as
  // singular. The caller gets no signal, and Inverse then leaves the matrix as it was.
  if (det > -0.00001f && det < 0.00001f) return;
  const float r = 1.0f / det;
  Transform t;
  float* d = &t.m[0][0];
  for (int i = 0; i < 16; ++i) d[i] = inv[i] * r;
  std::memcpy(&out, &t, sizeof t);
}

void Transform::Inverse() { Invert(*this, *this); }

// Expects unscaled rotation rows, since scale is not divided out. The signs match BuildSQT, so a
// matrix built there from a unit quaternion gives back that quaternion or its negative.
void Transform::ExtractQuatTrans(COORD4* rotation, COORD4* translation) const {
  const float m00 = m[0][0], m11 = m[1][1], m22 = m[2][2];
  float x, y, z, w;
  const float trace = m00 + m11 + m22;
  // A positive trace means w is large enough to divide by. For the quarter turn about z the trace
  // is 1, s is 1.4142, w is 0.7071, and z is 2 * 0.35355 = 0.7071.
  if (trace > 0.0f) {
    const float s = std::sqrt(1.0f + trace);
    const float f = 0.5f / s;
    w = 0.5f * s;
    x = (m[1][2] - m[2][1]) * f;
    y = (m[2][0] - m[0][2]) * f;
    z = (m[0][1] - m[1][0]) * f;
  } else {
    // Otherwise w may be zero, so the largest diagonal element picks the component to divide by. A
    // half turn about x has diagonal (1, -1, -1): i stays 0, s is 2, x is 1 and w is 0.
    int i = 0;
    if (m11 > m00) i = 1;
    if (m22 > (i == 0 ? m00 : m11)) i = 2;
    if (i == 0) {
      const float s = std::sqrt(1.0f + m00 - (m11 + m22));
      // Keeps a degenerate matrix from dividing by zero; the other three components become 0.
      const float f = s == 0.0f ? 0.0f : 0.5f / s;
      x = 0.5f * s;
      w = (m[1][2] - m[2][1]) * f;
      y = (m[0][1] + m[1][0]) * f;
      z = (m[0][2] + m[2][0]) * f;
    } else if (i == 1) {
      const float s = std::sqrt(1.0f + m11 - (m22 + m00));
      const float f = s == 0.0f ? 0.0f : 0.5f / s;
      y = 0.5f * s;
      w = (m[2][0] - m[0][2]) * f;
      z = (m[1][2] + m[2][1]) * f;
      x = (m[1][0] + m[0][1]) * f;
    } else {
      const float s = std::sqrt(1.0f + m22 - (m00 + m11));
      const float f = s == 0.0f ? 0.0f : 0.5f / s;
      z = 0.5f * s;
      w = (m[0][1] - m[1][0]) * f;
      x = (m[2][0] + m[0][2]) * f;
      y = (m[2][1] + m[1][2]) * f;
    }
  }
  rotation->x = x;
  rotation->y = y;
  rotation->z = z;
  rotation->w = w;
  translation->x = m[3][0];
  translation->y = m[3][1];
  translation->z = m[3][2];
  // Copied from the matrix, so it is 1 for anything BuildSQT made.
  translation->w = m[3][3];
}

}  // namespace VornGL
