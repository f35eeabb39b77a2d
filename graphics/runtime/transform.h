// The library's 4x4 float matrix: row vectors multiplied on the left, the
// translation in the last row, the layout of MATRIX4.
#pragma once

#include "foundation/system/halxmath.h"

namespace VornGL {

class Transform {
 public:
  float m[4][4];

  void BuildIdentity();
  void BuildTranslate(float x, float y, float z);
  void BuildScale(float x, float y, float z, float w);
  void BuildMatrix(const MATRIX4* matrix);
  // Scale, then rotate by the unit quaternion, then translate.
  void BuildSQT(float sx, float sy, float sz, float qx, float qy, float qz, float qw, float tx,
                float ty, float tz);

  // out = (in, 1) x M; the last column is ignored. in and out may be one object.
  void TransformPoint(const COORD3& in, COORD3& out) const;

  void PostMult(const Transform& t);        // this = this x t
  void AppendMatrix(const MATRIX4* matrix);   // this = this x matrix
  void PrependMatrix(const MATRIX4* matrix);  // this = matrix x this
  void AppendTranslate(float x, float y, float z);

  void Transpose();
  static void Transpose(const Transform& a, Transform& out);
  // The inverse by cofactors; out is left unchanged for a determinant within
  // 0.00001 of zero.
  static void Invert(const Transform& a, Transform& out);
  void Inverse();

  void ExtractQuatTrans(COORD4* rotation, COORD4* translation) const;

  MATRIX4* AsMatrix() { return reinterpret_cast<MATRIX4*>(this); }
  const MATRIX4* AsMatrix() const { return reinterpret_cast<const MATRIX4*>(this); }
};
static_assert(sizeof(Transform) == sizeof(MATRIX4));

// out = a x b; out may be a or b.
void MultMatrix(const MATRIX4* a, const MATRIX4* b, MATRIX4* out);

}  // namespace VornGL
