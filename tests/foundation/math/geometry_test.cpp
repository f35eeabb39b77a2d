/*
 * Checks oriented-box overlap, segment against plane, segment against box, and closest point on a
 * segment, mostly through tables of hand-worked cases. Box builds the operands of the overlap
 * table, and the edge test sets its axes by hand. Many rows sit just on either side of a limit, so
 * a changed comparison or tolerance shows up as a single named failure.
 */
#include "foundation/math/hmgeometry.h"

#include <gtest/gtest.h>

namespace {

// Points are row vectors here, so row i of the rotation is where unit axis i ends up, and the rows
// can serve directly as the box axes. Extents are half sizes.
hmOBB Box(const hmVector3& centre, const hmVector3& extents, float yaw = 0.0f) {
  hmMatrix4 m;
  hmMatrix4RotationY(yaw, m);
  hmOBB b;
  b.SetCenter(centre);
  b.SetExtents(extents);
  b.SetAxes(hmVector3(m(0, 0), m(0, 1), m(0, 2)), hmVector3(m(1, 0), m(1, 1), m(1, 2)),
            hmVector3(m(2, 0), m(2, 1), m(2, 2)));
  return b;
}

TEST(hmOBB, BuiltFromCornersAndTransform) {
  hmMatrix4 id;
  hmSetIdentity(id);
  // The centre is the corners' midpoint, (-1 + 3) / 2 = 1 on x, and the extent is half the
  // difference, (3 + 1) / 2 = 2.
  const hmOBB b(hmVector3(-1, -1, -1), hmVector3(3, 1, 1), id);
  EXPECT_EQ(b.mCenter.x, 1.0f);
  EXPECT_EQ(b.mCenter.y, 0.0f);
  EXPECT_EQ(b.mExtents.x, 2.0f);
  EXPECT_EQ(b.mExtents.y, 1.0f);
  EXPECT_EQ(b.mAxes[2].z, 1.0f);
  hmMatrix4 t;
  hmMatrix4FromTranslation(hmVector3(10, 0, 0), t);
  t(0, 0) = 2;  // scale lands in the axis, not the extents
  const hmOBB s(hmVector3(-1, -1, -1), hmVector3(3, 1, 1), t);
  // The local centre (1, 0, 0) goes through the whole matrix: 1 * 2 + 10 = 12.
  EXPECT_EQ(s.mCenter.x, 12.0f);
  EXPECT_EQ(s.mExtents.x, 2.0f);
  EXPECT_EQ(s.mAxes[0].x, 2.0f);
}

TEST(hmOBB, IntersectsTable) {
  const hmVector3 unit(1, 1, 1);
  const float q = 0.78539819f;  // 45 degrees
  struct Case {
    const char* why;
    hmOBB a, b;
    bool hit;
  };
  // Contact counts as a hit. A unit box turned by 45 degrees reaches sqrt(2) = 1.414 along x, so
  // it meets the other box up to a distance of 2.414: 2.3 hits and 2.5 misses.
  const Case cases[] = {
      {"identical", Box({0, 0, 0}, unit), Box({0, 0, 0}, unit), true},
      {"faces touch exactly", Box({0, 0, 0}, unit), Box({2, 0, 0}, unit), true},
      {"apart on x", Box({0, 0, 0}, unit), Box({2.01f, 0, 0}, unit), false},
      {"apart on z", Box({0, 0, 0}, unit), Box({0, 0, -2.5f}, unit), false},
      {"overlap, rotated", Box({0, 0, 0}, unit), Box({2.3f, 0, 0}, unit, q), true},
      {"rotated, apart", Box({0, 0, 0}, unit), Box({2.5f, 0, 0}, unit, q), false},
      {"contained", Box({0, 0, 0}, {5, 5, 5}), Box({1, 1, 1}, {0.5f, 0.5f, 0.5f}, 0.3f), true},
      {"thin slab beside", Box({0, 0, 0}, {1, 0.01f, 1}), Box({0, 0.5f, 0}, unit, 0.2f), true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.a.Intersects(c.b), c.hit) << c.why;
    // Overlap is symmetric, so swapping the boxes must not change the answer.
    EXPECT_EQ(c.b.Intersects(c.a), c.hit) << c.why << " (swapped)";
  }
}

TEST(hmOBB, SeparatedOnlyByAnEdgeEdgeAxis) {
  // Two long thin bars, one along x and one along z tilted about x, crossing
  // past each other: every face axis overlaps, only A0 x B0-type axes separate.
  hmOBB a;
  a.SetCenter({0, 0, 0});
  a.SetExtents({10, 0.1f, 0.1f});
  a.SetAxes({1, 0, 0}, {0, 1, 0}, {0, 0, 1});
  const float c = 0.70710677f;
  hmOBB b;
  b.SetCenter({0, 0.5f, 0});
  b.SetExtents({0.1f, 0.1f, 10});
  b.SetAxes({1, 0, 0}, {0, c, c}, {0, -c, c});
  // Along (0, c, c) the centres are 0.5 * c = 0.354 apart, while a reaches 0.141 and b 0.1, which
  // leaves a gap.
  EXPECT_FALSE(a.Intersects(b));
  // Now the distance is 0.2 * c = 0.141, less than the combined reach of 0.241.
  b.SetCenter({0, 0.2f, 0});
  EXPECT_TRUE(a.Intersects(b));
}

TEST(Geometry, SegmentPlaneTable) {
  const hmVector4 ground(0, 1, 0, 0);  // y = 0, front is up
  struct Case {
    hmVector3 a, b;
    // 1 means crossing from back to front, 2 from front to back, 0 no crossing.
    int result;
    hmVector3 hit;
  };
  const Case cases[] = {
      {{0, -1, 0}, {0, 1, 0}, 1, {0, 0, 0}},
      {{2, 3, 0}, {2, -1, 0}, 2, {2, 0, 0}},
      {{0, 0, 0}, {0, 1, 0}, 1, {0, 0, 0}},   // a on the plane: the crossing is a
      {{1, 0, 1}, {5, 0, 5}, 0, {}},          // both on the plane
      {{0, 1, 0}, {0, 2, 0}, 0, {}},          // both in front
      {{0, -1, 0}, {0, -2, 0}, 0, {}},        // both behind
  };
  for (const Case& c : cases) {
    // The nines reveal a write to the output when there is no crossing.
    hmVector3 out(9, 9, 9);
    EXPECT_EQ(SimpleVectorPlaneIntersection(c.a, c.b, ground, &out), c.result);
    if (c.result != 0) {
      EXPECT_EQ(out.x, c.hit.x);
      EXPECT_EQ(out.y, c.hit.y);
      EXPECT_EQ(out.z, c.hit.z);
    } else {
      EXPECT_EQ(out.x, 9.0f);
    }
    // The hit point is optional; a null pointer must give the same result code.
    EXPECT_EQ(SimpleVectorPlaneIntersection(c.a, c.b, ground, nullptr), c.result);
  }
}

TEST(Geometry, SegmentBoxTable) {
  const hmAABB box(0, 0, 0, 1, 1, 1);
  struct Case {
    const char* why;
    hmVector3 a, b;
    bool hit;
  };
  // The two corner rows differ only in which side of the edge x = y = 1 they pass: x + y is 2.1 on
  // the one that misses and 1.9 on the one that clips. Both have bounds overlapping the box, so
  // comparing ranges per axis is not enough.
  const Case cases[] = {
      {"inside", {0.2f, 0.2f, 0.2f}, {0.8f, 0.7f, 0.6f}, true},
      {"through", {-1, 0.5f, 0.5f}, {2, 0.5f, 0.5f}, true},
      {"through reversed", {2, 0.5f, 0.5f}, {-1, 0.5f, 0.5f}, true},
      {"touches a face", {-1, 0.5f, 0.5f}, {0, 0.5f, 0.5f}, true},
      {"stops short", {-1, 0.5f, 0.5f}, {-0.1f, 0.5f, 0.5f}, false},
      {"passes a corner", {-0.5f, 2.6f, 0.5f}, {2.6f, -0.5f, 0.5f}, false},
      {"clips a corner", {-0.5f, 2.4f, 0.5f}, {2.4f, -0.5f, 0.5f}, true},
      {"a single point inside", {0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, true},
      {"a single point outside", {1.5f, 0.5f, 0.5f}, {1.5f, 0.5f, 0.5f}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsLineIntersectingAABB(c.a, c.b, box), c.hit) << c.why;
}

TEST(Geometry, ClosestPointTable) {
  struct Case {
    const char* why;
    hmVector3 a, b, p, out;
  };
  // The parameter is found in x and z only, then applied to the height. In the first row t = 5 *
  // 10 / 100 = 0.5, giving y = 2 however high p is; a full 3D projection would clamp to b. With no
  // horizontal length, b is returned even where a is nearer.
  const Case cases[] = {
      {"middle, keeps the segment's height", {0, 0, 0}, {10, 4, 0}, {5, 100, 3}, {5, 2, 0}},
      {"beyond b", {0, 0, 0}, {10, 0, 0}, {15, 0, 1}, {10, 0, 0}},
      {"before a", {0, 0, 0}, {10, 0, 0}, {-3, 0, 1}, {0, 0, 0}},
      {"vertical segment gives b", {2, 0, 2}, {2, 5, 2}, {0, 0, 0}, {2, 5, 2}},
      {"zero-length segment on p", {1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}},
  };
  for (const Case& c : cases) {
    const hmVector3 r = ClosestPoint(c.a, c.b, c.p);
    EXPECT_NEAR(r.x, c.out.x, 1e-6f) << c.why;
    EXPECT_NEAR(r.y, c.out.y, 1e-6f) << c.why;
    EXPECT_NEAR(r.z, c.out.z, 1e-6f) << c.why;
  }
}

}  // namespace
