/*
 * Intersection and distance helpers for boxes, segments and planes. An oriented box is built from
 * a local min/max box and a matrix, and two such boxes are compared by looking for an axis that
 * separates them. The free functions work on the segment from a to b and express their results as
 * a fraction t of it, from 0 at a to 1 at b. No state is kept between calls.
 */
#include "foundation/math/hmgeometry.h"

#include <cmath>

hmOBB::hmOBB(const hmVector3& min, const hmVector3& max, const hmMatrix4& m) {
  hmVector3 c;
  hmAdd(min, max, c);
  hmScale(c, 0.5f, c);
  hmMult(c, m, mCenter);
  // c is still the centre in local space here: min -1 and max 3 give centre 1 and extent 2. The
  // extents are not scaled by m, so its first three rows must be unit vectors.
  hmSub(max, c, mExtents);
  for (int i = 0; i < 3; ++i) mAxes[i] = hmVector3(m(i, 0), m(i, 1), m(i, 2));
}

// Two boxes are apart if their projections on one of 15 axes do not overlap: three of each box and
// nine cross products. The comparisons are strict, so boxes that just touch intersect.
bool hmOBB::Intersects(const hmOBB& other) const {
  const float a[3] = {mExtents.x, mExtents.y, mExtents.z};
  const float b[3] = {other.mExtents.x, other.mExtents.y, other.mExtents.z};
  hmVector3 d;
  hmSub(other.mCenter, mCenter, d);
  const float T[3] = {hmDot(d, mAxes[0]), hmDot(d, mAxes[1]), hmDot(d, mAxes[2])};
  float R[3][3], AR[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      // The other box's axes seen from this one; AR serves to add up how far a box reaches along
      // an axis.
      R[i][j] = hmDot(mAxes[i], other.mAxes[j]);
      AR[i][j] = hmfAbs(R[i][j]);
    }
  for (int i = 0; i < 3; ++i) {
    const float rb = b[0] * AR[i][0] + b[1] * AR[i][1] + b[2] * AR[i][2];
    if (hmfAbs(T[i]) > a[i] + rb) return false;
  }
  for (int j = 0; j < 3; ++j) {
    const float ra = a[0] * AR[0][j] + a[1] * AR[1][j] + a[2] * AR[2][j];
    // The centre distance, turned from this box's axes to axis j of the other.
    const float t = T[0] * R[0][j] + T[1] * R[1][j] + T[2] * R[2][j];
    if (hmfAbs(t) > ra + b[j]) return false;
  }
  // Edge-edge axes Ai x Bj, with (i1, i2) and (j1, j2) the other two indices.
  for (int i = 0; i < 3; ++i) {
    const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
    for (int j = 0; j < 3; ++j) {
      const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
      // ia < ib and ja < jb are the other two indices of each box.
      const int ia = i1 < i2 ? i1 : i2, ib = i1 < i2 ? i2 : i1;
      const int ja = j1 < j2 ? j1 : j2, jb = j1 < j2 ? j2 : j1;
      const float ra = a[ia] * AR[ib][j] + a[ib] * AR[ia][j];
      const float rb = b[ja] * AR[i][jb] + b[jb] * AR[i][ja];
      float t;
      // This is the other branch's formula with the sign reversed, which hmfAbs below cancels.
      if (i == 1) t = T[0] * R[2][j] - T[2] * R[0][j];
      else t = T[ib] * R[ia][j] - T[ia] * R[ib][j];
      if (hmfAbs(t) > ra + rb) return false;
    }
  }
  return true;
}

int SimpleVectorPlaneIntersection(const hmVector3& a, const hmVector3& b, const hmVector4& plane,
                                  hmVector3* out) {
  const float da = hmDot(hmVector4(a, 1.0f), plane);
  const float db = hmDot(hmVector4(b, 1.0f), plane);
  int result = 0;
  // A start on the plane counts but an end on it does not, so where two segments join on the plane
  // only the second can report it.
  if (da <= 0.0f && db > 0.0f) result = 1;
  else if (da >= 0.0f && db < 0.0f) result = 2;
  if (result != 0 && out != nullptr) {
    hmVector3 ab;
    hmSub(b, a, ab);
    // The divisor equals db - da and cannot be zero, as the signs differ. With da = -1 and db = 3,
    // t is 0.25.
    const float t = -da / (ab.x * plane.x + ab.y * plane.y + ab.z * plane.z);
    hmVector3 step;
    hmScale(ab, t, step);
    hmAdd(a, step, *out);
  }
  return result;
}

bool IsLineIntersectingAABB(const hmVector3& a, const hmVector3& b, const hmAABB& box) {
  const float sa[3] = {a.x, a.y, a.z}, eb[3] = {b.x, b.y, b.z};
  const float lo3[3] = {box.mMin.x, box.mMin.y, box.mMin.z};
  const float hi3[3] = {box.mMax.x, box.mMax.y, box.mMax.z};
  // The part of the segment inside all the slabs handled so far; it is empty once tmax falls below
  // tmin.
  float tmin = 0.0f, tmax = 1.0f;
  for (int k = 0; k < 3; ++k) {
    const float s = sa[k], e = eb[k], lo = lo3[k], hi = hi3[k];
    float t0, t1;
    if (s < e) {
      if (s > hi || e < lo) return false;
      // From s = 0 to e = 10 with the slab 2 to 5, t0 is 0.2 and t1 is 0.5.
      t0 = s < lo ? (lo - s) / (e - s) : 0.0f;
      t1 = e > hi ? (hi - s) / (e - s) : 1.0f;
    } else {
      // Also taken when s equals e. Past this test s then lies within the slab, so neither
      // division by zero is reached.
      if (e > hi || s < lo) return false;
      t0 = s > hi ? (hi - s) / (e - s) : 0.0f;
      t1 = e < lo ? (lo - s) / (e - s) : 1.0f;
    }
    tmin = tmin > t0 ? tmin : t0;
    tmax = tmax < t1 ? tmax : t1;
    if (tmax < tmin) return false;
  }
  return true;
}

// Nearness is judged in x and z only, while the returned height follows the segment. For a =
// (0,0,0), b = (10,4,0) and p = (5,9,3), t is 0.5 and the result (5,2,0).
hmVector3 ClosestPoint(const hmVector3& a, const hmVector3& b, const hmVector3& p) {
  const hmVector3 u(b.x - a.x, 0.0f, b.z - a.z);
  const hmVector3 w(p.x - a.x, 0.0f, p.z - a.z);
  const float L = static_cast<float>(std::sqrt(static_cast<double>(hmDot(u, u))));
  // With no horizontal extent every point of the segment is equally near; the end
  // is the answer rather than the NaN the division would give.
  float t = 1.0f;
  if (L > 0.0f) {
    t = (hmDot(u, w) / L) / L;
    // The negated comparison also catches a NaN, which becomes 1.
    if (!(t <= 1.0f)) t = 1.0f;
    if (!(t >= 0.0f)) t = 0.0f;
  }
  hmVector3 ab, out;
  hmSub(b, a, ab);
  hmScale(ab, t, ab);
  hmAdd(a, ab, out);
  return out;
}
