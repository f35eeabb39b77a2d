/*
 * Covers the wrapped angle type, tag points, scalar and horizontal helpers, matrices, quaternions
 * and the random ranges. Many expectations compare floats exactly, since results must keep the
 * same rounding, not just be close. The random tests share one global generator, so they seed it
 * again before replaying a draw. Angles feed the tag point tests, where a base heading turns an
 * offset just as the Y rotation matrix does.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>

#include "foundation/math/hmangle.h"
#include "foundation/math/hmtagpoint.h"
#include "foundation/math/mat4math.h"
#include "foundation/math/trig.h"

namespace {

constexpr float kPi = 3.1415927f;

TEST(hmAngle, WrapTable) {
  struct Case {
    float in, out;
  };
  // The expected values repeat the single-precision steps instead of using a remainder, so three
  // turns plus 1 is written as three separate subtractions, each with its own rounding.
  const Case cases[] = {
      {0.0f, 0.0f},
      {kHmTwoPi, 0.0f},
      {-1.0f, kHmTwoPi - 1.0f},
      {7.0f, 7.0f - kHmTwoPi},
      {3 * kHmTwoPi + 1.0f, ((3 * kHmTwoPi + 1.0f) - kHmTwoPi - kHmTwoPi) - kHmTwoPi},
      // A hair below zero lands on 2*pi itself: nothing re-wraps the sum.
      {-1e-8f, kHmTwoPi},
  };
  for (const Case& c : cases) EXPECT_EQ(hmAngle(c.in).GetValue(), c.out) << c.in;
  // Pins the constant to the bit, because the wrapped results depend on it.
  EXPECT_EQ(std::bit_cast<uint32_t>(kHmTwoPi), 0x40C90FDBu);
}

TEST(hmAngle, LargeValuesFollowTheSubtractionLoop) {
  // Results of the float loop "subtract 2*pi while at least 2*pi, add while
  // below 0", run step by step in single precision; below 2^27 it always ends.
  struct Case {
    float in, out;
  } cases[] = {
      {5e5f, 0x1.287e74p+1f},
      {-1e6f, 0x1.c7c0f8p+1f},
      {2e6f, 0x1.7c7e74p+1f},
      {0x1p27f, 0x1.dc7d74p+1f},
      {-0x1p27f, 0x1.47c1f8p+1f},
      {0x1p27f - 8, 0x1.dc7d74p+1f},
      // Beyond 2^27 the loop would stall; these are reduced exactly by 2*pi first.
      {0x1p27f + 16, 0x1.47405p+2f},
      {-0x1p27f - 16, 0x1.2b7d98p+0f},
  };
  // Floats are 8 apart just below 2^27 and 16 apart above it. From 2^27 one subtraction lands on
  // 2^27 - 8, which is why those two rows agree. From 2^27 + 16 the result rounds back to 2^27 +
  // 16, so a plain loop would make no progress.
  for (const Case& c : cases) EXPECT_EQ(hmAngle(c.in).GetValue(), c.out) << c.in;
}

TEST(hmAngle, NonFiniteAndHugeValuesDoNotHang) {
  // Infinity and NaN have no angle, so both become 0.
  EXPECT_EQ(hmAngle(INFINITY).GetValue(), 0.0f);
  EXPECT_EQ(hmAngle(NAN).GetValue(), 0.0f);
  const float big = hmAngle(1e30f).GetValue();
  EXPECT_GE(big, 0.0f);
  // The upper end is inclusive, as wrapping a tiny negative value can give 2*pi itself.
  EXPECT_LE(big, kHmTwoPi);
}

TEST(hmAngle, HeadingOfVectors) {
  // Heading 0 is +z and grows towards +x, so +x is pi/2. The height is ignored, and a vertical
  // vector gives 0.
  EXPECT_EQ(hmAngle(hmVector3(1, 0, 0)).GetValue(), kPi / 2);
  EXPECT_EQ(hmAngle(hmVector3(0, 5, 0)).GetValue(), 0.0f);
  // The arc tangent gives -pi/2 here, which wraps to 3*pi/2.
  EXPECT_NEAR(hmAngle(hmVector3(-1, 0, 0)).GetValue(), 1.5f * kPi, 1e-6f);
  const hmVector3 d = hmAngle(kPi / 2).AsDir();
  EXPECT_NEAR(d.x, 1, 1e-6f);
  EXPECT_EQ(d.y, 0);
  EXPECT_NEAR(d.z, 0, 1e-6f);
}

TEST(hmAngle, ArithmeticWraps) {
  hmAngle a(6.0f);
  a += 1.0f;
  EXPECT_NEAR(a.GetValue(), 7.0f - kHmTwoPi, 1e-6f);
  // 0.5 - 1 = -0.5 goes below zero and comes back as 2*pi - 0.5, about 5.783.
  EXPECT_NEAR((hmAngle(0.5f) - 1.0f).GetValue(), kHmTwoPi - 0.5f, 1e-6f);
  EXPECT_NEAR((hmAngle(0.5f) - hmAngle(1.0f)).GetValue(), kHmTwoPi - 0.5f, 1e-6f);
  EXPECT_NEAR((hmAngle(6.0f) + 1.0f).GetValue(), 7.0f - kHmTwoPi, 1e-6f);
}

TEST(hmAngle, IsBetweenTable) {
  struct Case {
    float x, a, b;
    bool reverse, in;
  };
  // Forward runs upward from a to b, through 2*pi if needed: from 6 to 1 covers 6.2 and 0.5 but
  // not 3. Reverse runs downward, so from 1 to 6 passes zero and covers 6.2 but not 5. Equal
  // bounds mean the full circle, not an empty range.
  const Case cases[] = {
      {6.2f, 6, 1, false, true},  {0.5f, 6, 1, false, true}, {3, 6, 1, false, false},
      {1, 6, 1, false, false},    {6, 6, 1, false, true},    // start included, end excluded
      {2, 1, 3, false, true},     {3, 1, 3, false, false},   {0.5f, 1, 3, false, false},
      {2, 3, 1, true, true},      {0.5f, 3, 1, true, false}, {5, 1, 6, true, false},
      {6.2f, 1, 6, true, true},   {4, 2, 2, false, true},    {4, 2, 2, true, true},  // equal bounds
  };
  for (const Case& c : cases)
    EXPECT_EQ(hmAngle(c.x).IsBetween(c.a, c.b, c.reverse), c.in)
        << c.x << " in " << c.a << ".." << c.b << " rev " << c.reverse;
}

TEST(hmAngle, AngleBetweenTable) {
  struct Case {
    float a, b;
    bool inc;
    float out;
  };
  // With inc set the angle is measured upward from a to b, otherwise downward. From 3 up to 1 is
  // 2*pi - 2, from 3 down to 1 is 2.
  const Case cases[] = {
      {1, 3, true, 2},         {3, 1, true, kHmTwoPi - 2}, {3, 1, false, 2},
      {1, 3, false, kHmTwoPi - 2}, {2, 2, true, 0},       {2, 2, false, 0},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(AngleBetween(c.a, c.b, c.inc).GetValue(), c.out, 1e-6f) << c.a << " " << c.b;
  EXPECT_EQ(AngleBetween(2, 2, true).GetValue(), 0.0f);  // 2*pi wraps to 0
}

TEST(hmTagPoint, AddOffsetTable) {
  const hmVector3 origin(0, 0, 0), p10(10, 0, 5);
  const hmAngle quarter(kPi / 2), small(0.25f);
  const hmVector3 off(1, 2, 0);
  struct Case {
    hmTagPoint base, offset;
    hmVector3 pos;
    bool hasHeading;
    float heading;
  };
  // A quarter turn takes the offset's +x to -z, so (1, 2, 0) becomes (0, 2, -1) with its height
  // unchanged. Headings add up when both exist, and an offset heading alone is taken as it is.
  const Case cases[] = {
      // The offset turns with the base's heading; no offset heading, no result heading.
      {hmTagPoint(&origin, &quarter), hmTagPoint(&off, nullptr), hmVector3(0, 2, -1), false, 0},
      {hmTagPoint(&p10, nullptr), hmTagPoint(&off, nullptr), hmVector3(11, 2, 5), false, 0},
      {hmTagPoint(&p10, nullptr), hmTagPoint(&off, &small), hmVector3(11, 2, 5), true, 0.25f},
      {hmTagPoint(&origin, &quarter), hmTagPoint(&off, &small), hmVector3(0, 2, -1), true,
       kPi / 2 + 0.25f},
  };
  for (const Case& c : cases) {
    hmTagPoint r;
    r.AddOffset(c.base, c.offset);
    EXPECT_NEAR(r.GetPos().x, c.pos.x, 1e-6f);
    EXPECT_NEAR(r.GetPos().y, c.pos.y, 1e-6f);
    EXPECT_NEAR(r.GetPos().z, c.pos.z, 1e-6f);
    EXPECT_EQ(r.HasHeading(), c.hasHeading);
    // Without a heading, GetHeading must still return 0.
    EXPECT_NEAR(r.GetHeading().GetValue(), c.heading, 1e-6f);
  }
  // The turn matches hmMatrix4RotationY exactly.
  hmMatrix4 ry;
  hmMatrix4RotationY(0.8f, ry);
  const hmAngle h(0.8f);
  const hmVector3 o3(1.5f, -2, 3);
  hmVector3 viaMatrix;
  hmMult(o3, ry, viaMatrix);
  hmTagPoint r;
  r.AddOffset(hmTagPoint(&origin, &h), hmTagPoint(&o3, nullptr));
  // Compared exactly, so both paths must use the same sine and cosine and round alike.
  EXPECT_EQ(r.GetPos().x, viaMatrix.x);
  EXPECT_EQ(r.GetPos().z, viaMatrix.z);
}

TEST(hmTagPoint, ConstructorsWrapHeadings) {
  const hmVector3 p(1, 2, 3);
  hmTagPoint t;
  EXPECT_FALSE(t.HasHeading());
  t.Set(&p, -1.0f);
  EXPECT_TRUE(t.HasHeading());
  EXPECT_NEAR(t.GetHeading().GetValue(), kHmTwoPi - 1, 1e-6f);
  hmTagPoint u;
  u = t;
  EXPECT_EQ(u.GetPos().z, 3.0f);
  EXPECT_TRUE(u.HasHeading());
}

TEST(hmMath, ScalarHelpers) {
  // Halves round away from zero, and values beyond the int range saturate.
  EXPECT_EQ(hmIntRound(-2.5f), -3);
  EXPECT_EQ(hmIntRound(2.5f), 3);
  EXPECT_EQ(hmIntRound(2.49f), 2);
  EXPECT_EQ(hmIntRound(1e20f), INT32_MAX);
  EXPECT_EQ(hmfClamp(5, 0, 1), 1.0f);
  EXPECT_EQ(hmfClamp(-5, 0, 1), 0.0f);
  EXPECT_EQ(hmfClamp(0.5f, 2, 1), 2.0f);  // lo above hi: lo
  EXPECT_EQ(hmfMax(1, 2), 2.0f);
  EXPECT_EQ(hmfAbs(-0.5f), 0.5f);
  EXPECT_EQ(std::bit_cast<uint32_t>(hmDegToRad(1.0f)), 0x3C8EFA35u);
  EXPECT_EQ(hmATan(1, 0), kPi / 2);
}

TEST(hmMath, HorizontalHelpers) {
  hmVector3 out;
  // With no horizontal length the direction falls back to +z, so callers never receive a NaN here.
  hmNormalizeXZ(hmVector3(0, 5, 0), out);
  EXPECT_EQ(out.x, 0.0f);
  EXPECT_EQ(out.z, 1.0f);
  hmNormalizeXZ(hmVector3(0, 0, 0), out);
  EXPECT_EQ(out.z, 1.0f);
  // The height is dropped before scaling: (3, 9, 0) becomes (2, 0, 0).
  hmNormalizeXZ(hmVector3(3, 9, 0), 2.0f, out);
  EXPECT_NEAR(out.x, 2.0f, 1e-6f);
  EXPECT_EQ(out.y, 0.0f);
  // Only x and z count: 3 * 3 + 4 * 4 = 25, whatever the heights.
  EXPECT_EQ(hmDistanceSquaredXZ(hmVector3(1, 100, 1), hmVector3(4, -7, 5)), 25.0f);
  EXPECT_EQ(hmDistanceXZ(hmVector3(1, 100, 1), hmVector3(4, -7, 5)), 5.0f);
  EXPECT_EQ(hmMagnitudeXZ(hmVector3(3, 1, 4)), 5.0f);
  hmNormalize(hmVector3(0, 3, 4), 10.0f, out);
  EXPECT_NEAR(out.z, 8.0f, 1e-6f);
}

TEST(hmMath, MatricesAndQuaternions) {
  hmMatrix4 t, r, m;
  hmMatrix4FromTranslation(hmVector3(1, 2, 3), t);
  hmMatrix4RotationZ(kPi / 2, r);
  hmMult(r, t, m);  // rotate, then translate
  hmVector3 p;
  // The rotation takes (1, 0, 0) to (0, 1, 0), then the translation gives (1, 3, 3). The other
  // order would give a different point.
  hmMult(hmVector3(1, 0, 0), m, p);
  EXPECT_NEAR(p.x, 1, 1e-6f);
  EXPECT_NEAR(p.y, 3, 1e-6f);
  EXPECT_NEAR(p.z, 3, 1e-6f);
  // The output is also the left operand, so the product must not overwrite elements it still has
  // to read.
  hmMult(r, t, r);  // in place
  for (int i = 0; i < 16; ++i) EXPECT_EQ(r.m[i], m.m[i]);
  hmMatrix4RotationX(kPi / 2, r);
  hmMult(hmVector3(0, 1, 0), r, p);
  EXPECT_NEAR(p.z, 1, 1e-6f);
  hmQuaternion q;
  hmQuaternionFromAxisAngle(hmVector3(0, 1, 0), kPi, q);
  // A quaternion holds the half angle: sin(pi / 2) = 1 on the axis and cos(pi / 2) = 0 in w.
  EXPECT_NEAR(q.y, 1, 1e-6f);
  EXPECT_NEAR(q.w, 0, 1e-6f);
  const hmVector4 v4 = AsHmVector4(hmVector3(1, 2, 3));
  EXPECT_EQ(v4.w, 1.0f);
  EXPECT_EQ(hmDot(v4, hmVector4(1, 1, 1, 1)), 7.0f);
}

TEST(hmRandom, RangesTable) {
  Vorn::Math::SeedRandom(7);
  for (int i = 0; i < 200; ++i) {
    EXPECT_EQ(hmRandRange(5, 5), 5);
    const int v = hmRandRange(-3, 4);
    EXPECT_GE(v, -3);
    EXPECT_LE(v, 4);
    const float f = hmfRandRange(2.0f, 3.0f);
    EXPECT_GE(f, 2.0f);
    EXPECT_LE(f, 3.0f);
  }
  // hmRandRange(0, 1) is the low bit of the draw.
  Vorn::Math::SeedRandom(99);
  const uint32_t draw = Vorn::Math::Random();
  Vorn::Math::SeedRandom(99);
  EXPECT_EQ(hmRandRange(0, 1), static_cast<int>(draw & 1));
  // lo + draw mod span, the remainder unsigned.
  Vorn::Math::SeedRandom(99);
  // Both ends are included, so the span is 10 - -10 + 1 = 21.
  EXPECT_EQ(hmRandRange(-10, 10), -10 + static_cast<int>(draw % 21u));
  // hmfRandRange scales a draw of 0..100000.
  Vorn::Math::SeedRandom(99);
  const int n = static_cast<int>(draw % 100001u);
  // The expression keeps the order multiply, divide, add, since the comparison is exact.
  EXPECT_EQ(hmfRandRange(1.0f, 5.0f), 1.0f + (4.0f * static_cast<float>(n)) / 100000.0f);
}

TEST(hmRandom, BadAndFullRangesAreDefined) {
  Vorn::Math::SeedRandom(3);
  const uint32_t first = Vorn::Math::Random();
  Vorn::Math::SeedRandom(3);
  EXPECT_EQ(hmRandRange(5, 4), 5);  // high end below low: the low end, one draw spent
  EXPECT_EQ(hmRandRange(10, -10), 10);
  Vorn::Math::SeedRandom(3);
  // The full span of 2^32 does not fit in 32 bits, so the draw is used whole, offset from the low
  // end with unsigned wraparound: a draw of 0 gives INT32_MIN.
  EXPECT_EQ(hmRandRange(INT32_MIN, INT32_MAX), static_cast<int>(first + 0x80000000u));
  // Float ranges the wrong way round stay between the ends.
  const float f = hmfRandRange(3.0f, 1.0f);
  EXPECT_GE(f, 1.0f);
  EXPECT_LE(f, 3.0f);
}

}  // namespace
