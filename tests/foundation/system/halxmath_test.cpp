/*
 * Checks matrix, vector and angle helpers against values worked out by hand or by a plain loop.
 * Several calls pass the same object as input and output, because results must not depend on
 * operands already overwritten.
 */
#include "foundation/system/halxmath.h"

#include <gtest/gtest.h>

namespace {

TEST(HalxMath, MatrixProductInPlace) {
  MATRIX4 a{}, b{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      // Small whole numbers keep the float sums exact, so the results can be compared with ==.
      a.m[i][j] = static_cast<float>(i + 2 * j);
      b.m[i][j] = static_cast<float>(3 * i - j);
    }
  MATRIX4 sep;
  MATRIX4_mult(&a, &b, &sep);
  // The copies let the output overlay the left operand, then the right.
  MATRIX4 ina = a, inb = b;
  MATRIX4_mult(&ina, &b, &ina);
  MATRIX4_mult(&a, &inb, &inb);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += a.m[i][k] * b.m[k][j];
      EXPECT_EQ(sep.m[i][j], s);
      EXPECT_EQ(ina.m[i][j], s);
      EXPECT_EQ(inb.m[i][j], s);
    }
}

TEST(HalxMath, PointTimesMatrixAddsTranslation) {
  MATRIX4 m{};
  m.m[0][0] = m.m[1][1] = m.m[2][2] = m.m[3][3] = 1;
  // Points are row vectors, so the translation sits in the last row: 1 + 10 = 11.
  m.m[3][0] = 10; m.m[3][1] = 20; m.m[3][2] = 30;
  COORD3 v{1, 2, 3};
  MATRIX4_vect3mult3(&v, &m, &v);
  EXPECT_EQ(v.x, 11);
  EXPECT_EQ(v.y, 22);
  EXPECT_EQ(v.z, 33);
}

TEST(HalxMath, ArrayOperations) {
  const COORD3 a[3] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
  const COORD3 b{1, 1, 1};
  COORD3 out[3];
  v3sub(3, a, &b, out);
  EXPECT_EQ(out[0].x, 0);
  EXPECT_EQ(out[2].z, 8);
  float d[3] = {-1, -1, -1};
  v3dot(3, a, &b, d);
  EXPECT_EQ(d[1], 15);
  v3dot(0, a, &b, d);  // n of 0 does nothing
  v3sub(-2, a, &b, out);
  EXPECT_EQ(d[0], 6);
  static_assert(sizeof(a) == 36);
}

TEST(HalxMath, VectorHelpers) {
  const COORD3 v{3, 0, 4};
  EXPECT_EQ(v3length(&v), 5);
  COORD3 u;
  v3unit(&v, &u);
  EXPECT_FLOAT_EQ(u.x, 0.6f);
  COORD3 x{1, 0, 0}, y{0, 1, 0};
  v3crossprod(&x, &y, &x);
  EXPECT_EQ(x.z, 1);
  EXPECT_EQ(x.x, 0);
  // Angles are measured in turns: 0.25 is a right angle.
  EXPECT_EQ(rsin(0.25f), 1.0f);
  EXPECT_EQ(rsin(0.0f), 0.0f);
  EXPECT_EQ(ratan(1, 0), 0.25f);
  EXPECT_NEAR(ratan(-1, 0), -0.25f, 1e-7f);
}

}  // namespace
