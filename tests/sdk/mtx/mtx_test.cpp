/*
 * Checks matrix, quaternion and vector maths against values worked out by hand or a second way of
 * building the same matrix. A Mtx has 3 rows of 4 floats and an implied last row of 0 0 0 1, a
 * Mtx44 has all 4 rows. Vectors are columns, so in a product the right matrix acts first.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "sdk/mtx/mtx.h"

namespace {

// Walks the matrix as a flat run of floats, row by row: n is 12 for a Mtx and 16 for a Mtx44.
void ExpectMtx(const float* got, const float* want, int n, float eps = 1e-5f) {
  for (int i = 0; i < n; ++i) EXPECT_NEAR(got[i], want[i], eps) << "element " << i;
}

TEST(Mtx, ConcatAppliesTheRightMatrixFirst) {
  Mtx t, s, ts;
  C_MTXTrans(t, 1, 2, 3);
  C_MTXScale(s, 2, 2, 2);
  C_MTXConcat(t, s, ts);  // scale, then translate
  Vec p = {1, 1, 1}, q;
  C_MTXMultVec(ts, &p, &q);
  // 1 * 2 + 1 = 3; translating first would give (1 + 1) * 2 = 4.
  EXPECT_FLOAT_EQ(q.x, 3);
  EXPECT_FLOAT_EQ(q.y, 4);
  EXPECT_FLOAT_EQ(q.z, 5);
  // The output is also the left input, so no element may be overwritten while it is still needed.
  C_MTXConcat(t, s, t);  // in place
  ExpectMtx(&t[0][0], &ts[0][0], 12);
}

TEST(Mtx, InverseUndoesAndSingularIsRefused) {
  Mtx r, t, m, inv, id, back;
  C_MTXRotRad(r, 'y', 0.7f);
  C_MTXTrans(t, 4, -2, 9);
  C_MTXConcat(t, r, m);
  ASSERT_EQ(C_MTXInverse(m, inv), 1u);
  C_MTXConcat(m, inv, back);
  C_MTXIdentity(id);
  ExpectMtx(&back[0][0], &id[0][0], 12);
  Mtx zero, untouched;
  // A zero scale on x makes the determinant 0, so there is no inverse.
  C_MTXScale(zero, 0, 1, 1);
  // Filled with the identity first, to show that a refused call leaves its output as it was.
  C_MTXCopy(id, untouched);
  EXPECT_EQ(C_MTXInverse(zero, untouched), 0u);
  ExpectMtx(&untouched[0][0], &id[0][0], 12);
}

TEST(Mtx, RotationsFollowTheRightHandRule) {
  struct Case { char axis; Vec in, out; };
  // The capital Y is deliberate input: the axis letter is taken in either case.
  const Case cases[] = {{'x', {0, 1, 0}, {0, 0, 1}}, {'Y', {0, 0, 1}, {1, 0, 0}},
                        {'z', {1, 0, 0}, {0, 1, 0}}};
  for (const Case& c : cases) {
    Mtx m;
    C_MTXRotRad(m, c.axis, 3.14159265f / 2);
    Vec o;
    C_MTXMultVec(m, &c.in, &o);
    EXPECT_NEAR(o.x, c.out.x, 1e-6f) << c.axis;
    EXPECT_NEAR(o.y, c.out.y, 1e-6f) << c.axis;
    EXPECT_NEAR(o.z, c.out.z, 1e-6f) << c.axis;
    Mtx a;
    const Vec axis = {c.axis == 'x' ? 1.f : 0.f, c.axis == 'Y' ? 1.f : 0.f, c.axis == 'z' ? 1.f : 0.f};
    C_MTXRotAxisRad(a, &axis, 3.14159265f / 2);
    ExpectMtx(&a[0][0], &m[0][0], 12);
  }
}

TEST(Mtx, QuaternionAndMatrixAgree) {
  // A quaternion holds the half angle: sin 45 and cos 45 are both the root of 0.5.
  const float h = std::sqrt(0.5f);
  const Quaternion q = {0, h, 0, h};  // 90 degrees about y
  Mtx m, r;
  C_MTXQuat(m, &q);
  C_MTXRotRad(r, 'y', 3.14159265f / 2);
  ExpectMtx(&m[0][0], &r[0][0], 12);
  Quaternion back;
  C_QUATMtx(&back, m);
  EXPECT_NEAR(back.y, h, 1e-6f);
  EXPECT_NEAR(back.w, h, 1e-6f);
}

TEST(Mtx, LookAtPutsTheTargetDownNegativeZ) {
  Mtx m;
  const Vec eye = {0, 0, 10}, up = {0, 1, 0}, at = {0, 0, 0};
  C_MTXLookAt(m, &eye, &up, &at);
  Vec o;
  C_MTXMultVec(m, &at, &o);
  EXPECT_NEAR(o.x, 0, 1e-6f);
  // The eye is 10 units from the target and looks along negative z, so the target lands at -10.
  EXPECT_NEAR(o.z, -10, 1e-5f);
}

TEST(Mtx, ProjectionsMapTheViewVolumeToMinusWToZero) {
  Mtx44 p;
  C_MTXPerspective(p, 90.0f, 1.0f, 1.0f, 100.0f);
  // Half of 90 degrees is 45, whose cotangent is 1, and the aspect is 1.
  EXPECT_NEAR(p[0][0], 1.0f, 1e-6f);
  EXPECT_FLOAT_EQ(p[3][2], -1.0f);
  const Vec nearPt = {0, 0, -1}, farPt = {0, 0, -100};
  Vec a, b;
  C_MTX44MultVec(p, &nearPt, &a);
  C_MTX44MultVec(p, &farPt, &b);
  EXPECT_NEAR(a.z, -1.0f, 1e-5f);
  EXPECT_NEAR(b.z, 0.0f, 1e-5f);
  Mtx44 o;
  // Arguments run top, bottom, left, right, near, far: the width is 608, and z from 0 to -500 maps
  // to -1 to 0.
  C_MTXOrtho(o, 228, -228, -304, 304, 0, 500);
  EXPECT_NEAR(o[0][0], 2.0f / 608, 1e-8f);
  EXPECT_NEAR(o[2][2], -1.0f / 500, 1e-8f);
  EXPECT_NEAR(o[2][3], -1.0f, 1e-7f);
  Mtx44 f, pf;
  // At near distance 1 a 90 degree view reaches 1 to each side, so both calls describe the same
  // volume.
  C_MTXFrustum(f, 1, -1, -1, 1, 1, 100);
  C_MTXPerspective(pf, 90.0f, 1.0f, 1, 100);
  ExpectMtx(&f[0][0], &pf[0][0], 16);
}

TEST(Mtx, LightOrthoMapsMinusOneToOneOntoZeroToOne) {
  Mtx m;
  // Scale 0.5 and offset 0.5: -1 gives 0 and 1 gives 1.
  C_MTXLightOrtho(m, 1, -1, -1, 1, 0.5f, 0.5f, 0.5f, 0.5f);
  const float want[12] = {0.5f, 0, 0, 0.5f, 0, 0.5f, 0, 0.5f, 0, 0, 0, 1};
  ExpectMtx(&m[0][0], want, 12);
}

TEST(Vec, BasicsAndZeroLength) {
  const Vec a = {3, 0, 4}, b = {0, 1, 0};
  EXPECT_FLOAT_EQ(C_VECMag(&a), 5);
  Vec c;
  // The order sets the sign: b x a is (4, 0, -3), a x b its negative.
  C_VECCrossProduct(&b, &a, &c);
  EXPECT_FLOAT_EQ(c.x, 4);
  EXPECT_FLOAT_EQ(c.z, -3);
  // A zero vector has no direction; the result must be zero, not the NaN of 0 / 0.
  const Vec z = {0, 0, 0};
  Vec n;
  C_VECNormalize(&z, &n);
  EXPECT_EQ(n.x, 0.0f);
  // The difference is (3, -1, 4), and 9 + 1 + 16 = 26.
  EXPECT_FLOAT_EQ(PSVECDistance(&a, &b), std::sqrt(26.0f));
}

}  // namespace
