// Exact geometric predicates shared by gameplay and the world's visibility code.
#pragma once

#include "foundation/math/mat4math.h"

// An oriented box: centre, half sizes and three unit, mutually perpendicular axes.
class hmOBB {
 public:
  hmOBB() = default;
  // The box [min, max] of local space carried into world space by m. Scale in m
  // scales the axes, not the extents.
  hmOBB(const hmVector3& min, const hmVector3& max, const hmMatrix4& m);

  void SetCenter(const hmVector3& c) { mCenter = c; }
  void SetExtents(const hmVector3& e) { mExtents = e; }
  void SetAxes(const hmVector3& x, const hmVector3& y, const hmVector3& z) {
    mAxes[0] = x; mAxes[1] = y; mAxes[2] = z;
  }
  // Separating-axis test over fifteen axes; touching boxes intersect.
  bool Intersects(const hmOBB& other) const;

  hmVector3 mCenter;
  hmVector3 mExtents;
  hmVector3 mAxes[3];
};

struct hmAABB {
  hmAABB() = default;
  hmAABB(float minX, float minY, float minZ, float maxX, float maxY, float maxZ)
      : mMin(minX, minY, minZ), mMax(maxX, maxY, maxZ) {}
  hmVector3 mMin;
  hmVector3 mMax;
};

// 0: no crossing; 1: a behind (or on) and b in front; 2: a in front (or on) and b
// behind. Writes the crossing point into out (when given) for a crossing.
int SimpleVectorPlaneIntersection(const hmVector3& a, const hmVector3& b, const hmVector4& plane,
                                  hmVector3* out);
// True when some point of segment a-b lies in the box (faces included).
bool IsLineIntersectingAABB(const hmVector3& a, const hmVector3& b, const hmAABB& box);
// The point of segment a-b nearest p, nearness measured in the horizontal plane;
// a segment with no horizontal extent gives b.
hmVector3 ClosestPoint(const hmVector3& a, const hmVector3& b, const hmVector3& p);
