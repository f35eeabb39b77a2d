/*
 * Tests the vector, quaternion and matrix primitives, with attention to calls whose output is also
 * an input. Vectors are rows multiplied from the left, so translation sits in row 3 of a matrix.
 * Hand-worked values fix the sign and order conventions that other maths code relies on.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "foundation/math/matrix44.h"
#include "foundation/math/trig.h"
#include "foundation/math/vector3.h"

namespace {

using namespace Vorn::Math;

// An eps of 0 demands exact equality, used to show that an output was left alone.
void ExpectNear(const Vector3& v, float x, float y, float z, float eps = 1e-6f) {
  EXPECT_NEAR(v.x, x, eps);
  EXPECT_NEAR(v.y, y, eps);
  EXPECT_NEAR(v.z, z, eps);
}

TEST(Vector, CrossInPlaceMatchesSeparateOutput) {
  const Vector3 a{1, 2, 3}, b{-4, 5, 0.5f};
  Vector3 sep;
  Cross(a, b, sep);
  Vector3 ina = a, inb = b;
  // Each component needs two components of both inputs, so writing x too early would spoil y and
  // z. Both aliasing forms are tried.
  Cross(ina, b, ina);
  Cross(a, inb, inb);
  EXPECT_FALSE(sep != ina);
  EXPECT_FALSE(sep != inb);
  ExpectNear(sep, 2 * 0.5f - 3 * 5, 3 * -4 - 1 * 0.5f, 1 * 5 - 2 * -4);
}

TEST(Vector, NormalizeReturnMagnitudeGuardsShortVectors) {
  Vector3 out{7, 7, 7};
  // The length is about 0.0017, below the guard, so 0 is returned and out keeps its old value.
  EXPECT_EQ(NormalizeReturnMagnitude({0.001f, 0.001f, 0.001f}, out), 0.0f);
  ExpectNear(out, 7, 7, 7, 0);  // untouched
  EXPECT_NEAR(NormalizeReturnMagnitude({3, 0, 4}, out), 5.0f, 1e-6f);
  ExpectNear(out, 0.6f, 0, 0.8f);
  Vector3 z;
  Normalize({0, 0, 0}, z);
  // Plain Normalize has no such guard: a zero vector divides by zero, so callers must rule it out.
  EXPECT_FALSE(std::isfinite(z.x));
}

TEST(Vector, OperatorsAndLerp) {
  const Vector3 a{1, 2, 3}, b{3, 6, 11};
  ExpectNear(a + b, 4, 8, 14);
  ExpectNear(b - a, 2, 4, 8);
  ExpectNear(-a, -1, -2, -3);
  ExpectNear(2.0f * a, 2, 4, 6);
  ExpectNear(b / 2.0f, 1.5f, 3, 5.5f);
  Vector3 c = a;
  c += b;
  c *= 0.5f;
  ExpectNear(c, 2, 4, 7);
  Vector3 l;
  Lerp(a, b, 0.25f, l);
  ExpectNear(l, 1.5f, 3, 5);
  EXPECT_TRUE((Vector2{1, 2} == Vector2{1, 2}));
  EXPECT_TRUE(a != b);
}

TEST(Vector, SLerpUsesLinearBlendBelowFiveDegrees) {
  const float deg = 3.14159265f / 180.0f;
  struct Case {
    float apartDeg;
    bool linear;
  };
  for (const Case c : {Case{4, true}, Case{6, false}, Case{90, false}}) {
    const Vector2 a{1, 0}, b{std::cos(c.apartDeg * deg), std::sin(c.apartDeg * deg)};
    Vector2 s, n;
    SLerp(a, b, 0.5f, s);
    NLerp(a, b, 0.5f, n);
    // Halfway between equal-length vectors lies half the angle, which holds for the linear blend
    // and the true arc alike.
    EXPECT_NEAR(std::atan2(s.y, s.x), c.apartDeg * deg * 0.5f, 2e-5f) << c.apartDeg;
    EXPECT_NEAR(s.x * s.x + s.y * s.y, 1.0f, 1e-5f);
    if (c.linear) {
      // Exact equality shows that the small-angle case takes the same path as NLerp.
      EXPECT_TRUE(s == n) << c.apartDeg;
    }
  }
}

TEST(Quaternion, HamiltonProduct) {
  // i * j = k, j * i = -k.
  const Quaternion i{1, 0, 0, 0}, j{0, 1, 0, 0};
  const Quaternion k = i * j, mk = j * i;
  EXPECT_EQ(k.z, 1.0f);
  EXPECT_EQ(mk.z, -1.0f);
  const Quaternion q = Quaternion{1, 2, 3, 4} * Quaternion{5, 6, 7, 8};
  // The scalar part is last: x = 4 * 5 + 1 * 8 + 2 * 7 - 3 * 6 = 24.
  EXPECT_EQ(q.x, 24.0f);
  EXPECT_EQ(q.y, 48.0f);
  EXPECT_EQ(q.z, 48.0f);
  EXPECT_EQ(q.w, -6.0f);
}

TEST(Matrix, TransposeInPlaceAndMult) {
  Matrix44 m;
  for (int i = 0; i < 16; ++i) m.m[i] = static_cast<float>(i);
  Matrix44 t;
  Transpose(m, t);
  Transpose(m, m);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(m.m[i], t.m[i]);
  // Row 0, column 1 now holds the old element 4, the start of row 1.
  EXPECT_EQ(m(0, 1), 4.0f);
  Vector4 v{1, 0, 0, 1};
  Mult(v, t, v);  // row 0 plus row 3 of t
  EXPECT_EQ(v.x, 0 + 3.0f);
  EXPECT_EQ(v.y, 4 + 7.0f);
  EXPECT_EQ(v.w, 12 + 15.0f);
}

TEST(Matrix, AxisAngleTurnsPlusZTowardsPlusX) {
  Matrix44 m;
  // About +y, a positive quarter turn takes +z to +x, the same sense as headings.
  Matrix44FromAxisAngle({0, 1, 0}, 1.5707964f, m);
  Vector4 v{0, 0, 1, 1};
  Mult(v, m, v);
  EXPECT_NEAR(v.x, 1.0f, 1e-6f);
  EXPECT_NEAR(v.z, 0.0f, 1e-6f);
}

TEST(Matrix, InverseRotTransUndoesTheTransform) {
  Matrix44 m;
  // The axis (0.6, 0, 0.8) has unit length. The inverse relies on a pure rotation plus
  // translation; scale would break it.
  Matrix44FromAxisAngle({0.6f, 0.0f, 0.8f}, 0.7f, m);
  m(3, 0) = 5; m(3, 1) = -2; m(3, 2) = 9;
  Matrix44 inv;
  Matrix44InverseRotTrans(m, inv);
  Vector4 p{1, 2, 3, 1}, q;
  Mult(p, m, q);
  Mult(q, inv, q);
  EXPECT_NEAR(q.x, 1, 1e-5f);
  EXPECT_NEAR(q.y, 2, 1e-5f);
  EXPECT_NEAR(q.z, 3, 1e-5f);
  EXPECT_EQ(inv(0, 3), 0.0f);
  EXPECT_EQ(inv(3, 3), 1.0f);
  Matrix44InverseRotTrans(m, m);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(m.m[i], inv.m[i]);
}

TEST(Matrix, LookAtPutsTheTargetDownMinusZ) {
  Matrix44 v;
  Matrix44LookAt({0, 0, 10}, {0, 0, 0}, {0, 1, 0}, v);
  Vector4 p{0, 0, 0, 1};
  Mult(p, v, p);
  EXPECT_NEAR(p.x, 0, 1e-6f);
  // The target is 10 units ahead of the eye, and ahead is negative z in view space.
  EXPECT_NEAR(p.z, -10, 1e-6f);
  EXPECT_EQ(v(3, 3), 1.0f);
  // An eye away from the origin also exercises the translation, which the first view barely does.
  Matrix44LookAt({3, 4, 5}, {3, 4, 0}, {0, 1, 0}, v);
  Vector4 e{3, 4, 5, 1};
  Mult(e, v, e);  // the eye maps to the origin
  EXPECT_NEAR(e.x, 0, 1e-5f);
  EXPECT_NEAR(e.y, 0, 1e-5f);
  EXPECT_NEAR(e.z, 0, 1e-5f);
}

}  // namespace
