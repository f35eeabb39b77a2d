/*
 * Compares the effect library's cosine, colours, quaternions, vectors, matrices and profiler
 * counter with values worked out by hand. The tests share nothing but a constant for pi and need
 * no set-up, so they can run in any order. Several of them pin down conventions that other code
 * depends on: bytes packed lowest first, row vectors, and integer scaling that truncates.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "effects/pyrelfx/pyrelmaths.h"

namespace {
constexpr float kPi = 3.14159265f;

TEST(PyrelMaths, FastCosineAtItsLandmarks) {
  struct Case {
    // The tolerance belongs to each case: the one beyond a full turn is allowed ten times the
    // error of the same angle within the first turn.
    float x, want, tolerance;
  } cases[] = {{0, 1, 1e-6f}, {kPi, -1, 1e-4f}, {1.5f * kPi, 0, 1e-4f}, {kPi / 3, 0.5f, 1e-4f},
               {2 * kPi + kPi / 3, 0.5f, 1e-3f}};
  for (const Case& c : cases) EXPECT_NEAR(qcosf(c.x), c.want, c.tolerance) << c.x;
}

TEST(PyrelMaths, ColoursSaturateAndScaleByAQuarterKilobyte) {
  EXPECT_EQ((cColour8(200, 100, 50, 255) + cColour8(100, 100, 100, 10)).rgba, cColour8(255, 200, 150, 255).rgba);
  // The product is divided by 256 and not by 255, so full times full loses one step: 255 x 255 /
  // 256 = 254.
  EXPECT_EQ((cColour8(255, 255, 255, 255) * static_cast<unsigned char>(255)).rgba, cColour8(254, 254, 254, 254).rgba);
  // Red sits in the lowest byte.
  EXPECT_EQ(cColour8(1, 2, 3, 4).rgba, 0x04030201u);
  // Lerp of a colour with itself is darker: 100 × 255/256 truncated is 99.
  cColour8 c;
  c.Lerp(cColour8(100, 100, 100, 100), cColour8(100, 100, 100, 100), 0.5f);
  EXPECT_EQ(c.R(), 99u);
}

TEST(PyrelMaths, SlerpTakesLinearWeightsForEqualAndOppositeQuaternions) {
  cQuat q;
  q.Set(0, 0.6f, 0, 0.8f);
  cQuat neg;
  // A quaternion and its negative stand for the same rotation, so the blend must stay at q
  // throughout. Plain weights would cancel to zero halfway.
  neg.Set(-q.x, -q.y, -q.z, -q.w);
  for (float t : {0.0f, 0.3f, 0.5f, 1.0f}) {
    cQuat r;
    r.Slerp(q, q, t);
    EXPECT_NEAR(r.y, 0.6f, 1e-6f);
    EXPECT_NEAR(r.w, 0.8f, 1e-6f);
    r.Slerp(q, neg, t);
    EXPECT_NEAR(r.y, 0.6f, 1e-6f) << t;
    EXPECT_NEAR(r.w, 0.8f, 1e-6f) << t;
  }
  // Halfway between identity and a half turn about y is a quarter turn.
  cQuat a, b, r;
  a.Set(0, 0, 0, 1);
  b.Set(0, 1, 0, 0);
  r.Slerp(a, b, 0.5f);
  EXPECT_NEAR(r.y, std::sqrt(0.5f), 2e-3f);
  EXPECT_NEAR(r.w, std::sqrt(0.5f), 2e-3f);
}

TEST(PyrelMaths, VectorsKeepOrZeroTheirW) {
  const cVector v(1, 2, 3);
  EXPECT_EQ(v.w, 0);
  cVector t;
  // Add writes x, y and z only, so the 7 put in w here has to survive it.
  t.Set(0, 0, 0, 7);
  t.Add(cVector(1, 1, 1), cVector(2, 2, 2));
  EXPECT_EQ(t.x, 3);
  EXPECT_EQ(t.w, 7);
  cVector c;
  c.FromU32(0x80FF0001u);
  // The lowest byte goes to x, so 0x80FF0001 reads as 1, 0, 255, 128, and packing it again gives
  // the same word.
  EXPECT_EQ(c.x, 1);
  EXPECT_EQ(c.z, 255);
  EXPECT_EQ(c.w, 128);
  EXPECT_EQ(c.ToU32(), 0x80FF0001u);
}

TEST(PyrelMaths, MatrixQuaternionRoundTripAndTranslationRow) {
  // A quarter turn about z in row-vector form maps x to y.
  cMatrix m = cMatrix::Identity();
  m.row[0].Set(0, 1, 0, 0);
  m.row[1].Set(-1, 0, 0, 0);
  cQuat q;
  q.FromMatrix(m);
  cMatrix back;
  q.ToMatrix(back);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(back.At(r, c), m.At(r, c), 1e-5f) << r << c;
  cMatrix t;
  t.BuildTranslation(cVector(5, 6, 7));
  // With row vectors the left factor applies first, so the translation is added after the turn and
  // stays (5, 6, 7). In the other order At(3, 0) would be -6.
  const cMatrix p = m * t;
  EXPECT_EQ(p.At(3, 0), 5);
  EXPECT_EQ(p.At(0, 1), 1);
}

TEST(PyrelMaths, ProfilerCounterRestartsOnOverflow) {
  sProfilerCounter c;
  c.Init();
  c.Update(10);
  c.Update(30);
  EXPECT_EQ(c.count, 2u);
  EXPECT_EQ(c.average, 20u);
  EXPECT_EQ(c.largest, 30u);
  // The running total is 40, and adding this value would pass 32 bits. The counter starts again
  // with the new sample as its only one.
  c.Update(0xFFFFFFF0u);
  EXPECT_EQ(c.count, 1u);
  EXPECT_EQ(c.total, 0xFFFFFFF0u);
}
}  // namespace
