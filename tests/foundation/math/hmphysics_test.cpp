/*
 * Checks that vectors and transforms converted to Bullet and back keep their values and move
 * points identically.
 */
#include "foundation/math/hmphysics.h"

#include <gtest/gtest.h>

#include "foundation/math/trig.h"

namespace {

TEST(hmPhysics, VectorsRoundTrip) {
  const btVector3 k = AsBtVector3(hmVector3(1, 2, 3));
  EXPECT_EQ(k.x(), 1.0f);
  EXPECT_EQ(k.z(), 3.0f);
  EXPECT_EQ(k.w(), 1.0f);
  const hmVector3 v = AsHmVector3(btVector3(4, 5, 6));
  EXPECT_EQ(v.y, 5.0f);
}

TEST(hmPhysics, TransformsMoveAPointTheSameWay) {
  hmMatrix4 rot, tr, m;
  hmMatrix4RotationY(0.6f, rot);
  hmMatrix4FromTranslation(hmVector3(3, -1, 7), tr);
  hmMult(rot, tr, m);
  const btTransform t = AsBtTransform(m);
  hmVector3 p;
  hmMult(hmVector3(1, 2, 3), m, p);
  // Bullet multiplies a matrix by a column vector, whereas hmMult takes a row vector, so the
  // conversion has to transpose the rotation.
  const btVector3 q = t * btVector3(1, 2, 3);
  EXPECT_NEAR(q.x(), p.x, 1e-5f);
  EXPECT_NEAR(q.y(), p.y, 1e-5f);
  EXPECT_NEAR(q.z(), p.z, 1e-5f);
  const hmMatrix4 back = AsHmMatrix4(t);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(back.m[i], m.m[i]) << i;
}

}  // namespace
