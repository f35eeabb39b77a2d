// Conversions between the game's vector and transform types and the physics
// kit's. Kept apart, header only, so only physics code sees the kit's headers
// and the rest of foundation builds without them.
#pragma once

#include <bullet/LinearMath/btTransform.h>
#include <bullet/LinearMath/btVector3.h>

#include "foundation/math/mat4math.h"

inline hmVector3 AsHmVector3(const btVector3& v) { return hmVector3(v.x(), v.y(), v.z()); }

// The kit's fourth component is 1, as for a point.
inline btVector3 AsBtVector3(const hmVector3& v) {
  btVector3 r(v.x, v.y, v.z);
  r.setW(1.0f);
  return r;
}

// Rows 0-2 are the kit's rotation columns, row 3 its translation; column 3 is
// (0, 0, 0, 1).
inline hmMatrix4 AsHmMatrix4(const btTransform& t) {
  hmMatrix4 m;
  const btMatrix3x3& b = t.getBasis();
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) m(r, c) = b[c][r];
    m(r, 3) = 0.0f;
  }
  const btVector3& o = t.getOrigin();
  m(3, 0) = o.x(); m(3, 1) = o.y(); m(3, 2) = o.z(); m(3, 3) = 1.0f;
  return m;
}

// The game's rows become the kit's columns (the column-major reading of the
// sixteen floats).
inline btTransform AsBtTransform(const hmMatrix4& m) {
  btTransform t;
  t.setFromOpenGLMatrix(m.m);
  return t;
}
