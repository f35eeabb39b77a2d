/*
 * Checks how matrices are built, split into rotation and translation, inverted, transposed and
 * combined. Expected matrices are listed in memory order, so with row vectors the translation
 * fills elements 12 to 14. Several calls pass the same object as input and output, so the tests
 * also hold the code to working in place.
 */
#include "graphics/runtime/transform.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using VornGL::Transform;

// Walks the matrix as 16 consecutive floats from m[0][0]. A shorter list checks just the leading
// elements. The index has already advanced when the message is built, hence i - 1.
void ExpectMatrix(const Transform& t, std::initializer_list<float> values, float tolerance = 1e-6f) {
  const float* m = &t.m[0][0];
  int i = 0;
  for (float v : values) EXPECT_NEAR(m[i++], v, tolerance) << "element " << i - 1;
}

TEST(Transform, SQTAndItsExtraction) {
  Transform t;
  t.BuildSQT(1, 1, 1, 0, 0, 0, 1, 1, 2, 3);
  ExpectMatrix(t, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1});
  COORD4 q, tr;
  t.ExtractQuatTrans(&q, &tr);
  EXPECT_FLOAT_EQ(q.x, 0);
  EXPECT_FLOAT_EQ(q.w, 1);
  EXPECT_FLOAT_EQ(tr.x, 1);
  EXPECT_FLOAT_EQ(tr.z, 3);
  EXPECT_FLOAT_EQ(tr.w, 1);

  // Half a turn about y: trace -1, the m11 branch.
  t.BuildSQT(1, 1, 1, 0, 1, 0, 0, 0, 0, 0);
  t.ExtractQuatTrans(&q, &tr);
  EXPECT_FLOAT_EQ(std::fabs(q.y), 1.0f);
  EXPECT_FLOAT_EQ(q.x, 0);
  EXPECT_FLOAT_EQ(q.z, 0);
  EXPECT_FLOAT_EQ(q.w, 0);

  // A quarter turn about z maps +x to +y with row vectors.
  const float s = std::sqrt(0.5f);
  // Half of 90 degrees has sine and cosine sqrt(0.5), so z and w both take s. The turn sends (1,
  // 0, 0) to (0, 1, 0), and the scale of 2 makes it (0, 2, 0).
  t.BuildSQT(2, 2, 2, 0, 0, s, s, 0, 0, 0);
  COORD3 p(1, 0, 0);
  t.TransformPoint(p, p);
  EXPECT_NEAR(p.x, 0, 1e-6);
  EXPECT_NEAR(p.y, 2, 1e-6);
}

TEST(Transform, NearlySingularInverseLeavesTheTargetAlone) {
  Transform a, out;
  // The determinant is 0.000005, small enough for Invert to give up, so out must still hold its
  // translation.
  a.BuildScale(0.000005f, 1, 1, 1);
  out.BuildTranslate(7, 8, 9);
  Transform::Invert(a, out);
  ExpectMatrix(out, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 7, 8, 9, 1});

  Transform b;
  b.BuildSQT(2, 3, 4, 0, 0, 0, 1, 5, 6, 7);
  Transform inv = b;
  inv.Inverse();
  // A matrix times its inverse is the identity up to rounding, hence the wider tolerance.
  inv.PostMult(b);
  ExpectMatrix(inv, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, 1e-5f);
}

TEST(Transform, PrependAndAppendTranslateOnDifferentSides) {
  Transform scale, translate;
  scale.BuildScale(2, 2, 2, 1);
  translate.BuildTranslate(1, 0, 0);
  Transform prepended = scale, appended = scale;
  prepended.PrependMatrix(translate.AsMatrix());  // translate, then scale
  appended.AppendMatrix(translate.AsMatrix());    // scale, then translate
  COORD3 a(0, 0, 0), b(0, 0, 0);
  // Prepended, the origin moves to x = 1 and is then doubled to 2. Appended, it is scaled first,
  // stays at 0 and then moves to 1.
  prepended.TransformPoint(a, a);
  appended.TransformPoint(b, b);
  EXPECT_FLOAT_EQ(a.x, 2);
  EXPECT_FLOAT_EQ(b.x, 1);
  Transform t = scale;
  t.AppendTranslate(1, 0, 0);
  ExpectMatrix(t, {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 0, 0, 1});
  Transform::Transpose(t, t);
  EXPECT_FLOAT_EQ(t.m[0][3], 1);
}

}  // namespace
