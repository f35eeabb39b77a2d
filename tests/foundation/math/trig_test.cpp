#include "foundation/math/trig.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>

namespace {

using namespace Vorn::Math;

uint32_t Bits(float f) { return std::bit_cast<uint32_t>(f); }

// Values from an independent step-by-step evaluation of the reduction and the
// two polynomials in IEEE single precision.
struct TrigCase {
  float x;
  uint32_t sin, cos, sinPair, cosPair;
};
constexpr TrigCase kTrig[] = {
    {0.0f, 0x00000000u, 0x3F800000u, 0x00000000u, 0x3F800000u},
    {0.5f, 0x3EF57744u, 0x3F60A940u, 0x3EF57744u, 0x3F60A940u},
    {1.0f, 0x3F576AA4u, 0x3F0A5141u, 0x3F576AA4u, 0x3F0A5141u},
    {-1.0f, 0xBF576AA4u, 0x3F0A5141u, 0xBF576AA4u, 0x3F0A5141u},
    {1.5707964f, 0x3F800000u, 0x80000000u, 0x3F800000u, 0x80000000u},
    {2.0f, 0x3F68C7B8u, 0xBED51131u, 0x3F68C7B8u, 0xBED51131u},
    {-2.5f, 0xBF193579u, 0xBF4D17BFu, 0xBF193579u, 0xBF4D17BFu},
    {3.1415927f, 0x80000000u, 0xBF800000u, 0x80000000u, 0xBF800000u},
    {-3.1415927f, 0x80000000u, 0xBF800000u, 0x80000000u, 0xBF800000u},
    {4.712389f, 0xBF800000u, 0xB4000000u, 0xBF800000u, 0xB4000000u},
    {6.2831855f, 0x00000000u, 0x3F800000u, 0x00000000u, 0x3F800000u},
    {10.0f, 0xBF0B44F4u, 0xBF56CD66u, 0xBF0B44F4u, 0xBF56CD66u},
    {-7.25f, 0xBF52B56Cu, 0x3F11637Du, 0xBF52B56Cu, 0x3F11637Du},
    // The pair's cosine comes from sqrt(1 - s^2), so it may differ in the last bit.
    {100.0f, 0xBF01A156u, 0x3F5CC0D6u, 0xBF01A156u, 0x3F5CC0D7u},
    {0.78539819f, 0x3F3504F4u, 0x3F3504F3u, 0x3F3504F3u, 0x3F3504F3u},
};

TEST(Trig, PolynomialsAreBitExact) {
  for (const TrigCase& c : kTrig) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(Bits(fSin(c.x)), c.sin);
    EXPECT_EQ(Bits(fCos(c.x)), c.cos);
    float s = 9, co = 9;
    fSinCos(c.x, &s, &co);
    EXPECT_EQ(Bits(s), c.sinPair);
    EXPECT_EQ(Bits(co), c.cosPair);
  }
}

TEST(Trig, CloseToTheLibraryOverSeveralTurns) {
  for (float x = -20.0f; x <= 20.0f; x += 0.01f) {
    EXPECT_NEAR(fSin(x), std::sin(x), 2e-6f) << x;
    EXPECT_NEAR(fCos(x), std::cos(x), 2e-6f) << x;
  }
}

TEST(Trig, ReductionRoundsHalvesAwayFromZero) {
  // x*2/pi = +-0.5 exactly: n = +-1, so the remainder is x -+ pi/2 and the odd
  // quadrant's polynomial is used.
  const float half = 0.5f / std::bit_cast<float>(0x3F22F983u);
  ASSERT_EQ(half * std::bit_cast<float>(0x3F22F983u), 0.5f);
  EXPECT_NEAR(fSin(half), std::sin(half), 1e-6f);
  EXPECT_NEAR(fSin(-half), std::sin(-half), 1e-6f);
  // n = -1 behaves as quadrant 3 in the pair: sine = -C(r), cosine = S(r).
  float s, c;
  fSinCos(-1.5707964f, &s, &c);
  EXPECT_EQ(s, -1.0f);
  EXPECT_NEAR(c, 0.0f, 1e-7f);
}

struct ACosCase {
  float x;
  uint32_t bits;
};
constexpr ACosCase kACos[] = {
    {1.0f, 0x00000000u},        {-1.0f, 0x40490FDBu},       {0.0f, 0x3FC90FDBu},
    {0.5f, 0x3F860AD5u},        {-0.5f, 0x40060A70u},       {0.70710677f, 0x3F4910AFu},
    {-0.70710677f, 0x4016CBAFu}, {0.7071068f, 0x3F490F05u}, {-0.7071068f, 0x4016CC1Au},
    {0.9f, 0x3EE6ED70u},        {-0.9f, 0x402C322Du},       {0.25f, 0x3FA8B7B7u},
};

TEST(Trig, ArcCosineIsBitExactIncludingBranchBoundaries) {
  for (const ACosCase& c : kACos) EXPECT_EQ(Bits(fACos(c.x)), c.bits) << c.x;
  EXPECT_EQ(fACos(-1.0f), 3.1415927f);
}

TEST(Trig, ArcSineTableBits) {
  EXPECT_EQ(Bits(asinparam[0]), 0x3E2BBA25u);
  EXPECT_EQ(Bits(asinparam[1]), 0x3D8A908Bu);
  EXPECT_EQ(Bits(asinparam[2]), 0x3D55033Au);
  EXPECT_EQ(Bits(asinparam[3]), 0x3D6137ABu);
}

TEST(Trig, AbsoluteValue) {
  EXPECT_EQ(fAbs(-2.5f), 2.5f);
  EXPECT_EQ(fAbs(3.0f), 3.0f);
}

// The generator's state is global: the start-up state is taken before any test
// runs, and every case sets the state it needs.
const RandomState kStateAtStartUp = GetRandomState();

TEST(Random, StartUpStateIsSeedZero) {
  const RandomState& start = kStateAtStartUp;
  const uint32_t offsets[6] = {0xF22D0E56u, 0x883126E9u, 0xC624DD2Fu,
                               0x0702C49Cu, 0x9E353F7Du, 0x6FDF3B64u};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(start.s[i], offsets[i]);
  SeedRandom(0);
  const RandomState seeded = GetRandomState();
  for (int i = 0; i < 6; ++i) EXPECT_EQ(seeded.s[i], offsets[i]);
}

TEST(Random, SequencesFromSeeds) {
  struct Case {
    uint32_t seed;
    uint32_t values[5];
  };
  const Case cases[] = {
      {0, {0x559a51edu, 0x274ea7f5u, 0xe827f7e0u, 0x76b65632u, 0x7f1b3febu}},
      {12345, {0x559b7343u, 0x27529ca2u, 0xe8328458u, 0x76ce1240u, 0x7f4ab807u}},
  };
  for (const Case& c : cases) {
    SeedRandom(c.seed);
    for (uint32_t v : c.values) {
      const uint32_t r = Random();
      EXPECT_EQ(r, v) << "seed " << c.seed;
      EXPECT_EQ(r, GetRandomState().s[0]);  // every result is the new s0
    }
  }
}

TEST(Random, CounterCarriesIntoTheFirstWord) {
  // After the add chain s1..s5 are all ones, so the counter wraps every word and
  // bumps s0 a second time.
  SetRandomState({{0x12345678u, 0, 0, 0, 0, 0xFFFFFFFFu}});
  EXPECT_EQ(Random(), 0x12345678u);
  const RandomState s = GetRandomState();
  EXPECT_EQ(s.s[0], 0x12345678u);
  for (int i = 1; i < 6; ++i) EXPECT_EQ(s.s[i], 0u) << i;
}

TEST(Random, AddChainCarries) {
  SetRandomState({{0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu}});
  EXPECT_EQ(Random(), 0xFFFFFFFEu);
  EXPECT_EQ(Random(), 0xFFFFFFFAu);
  EXPECT_EQ(Random(), 0xFFFFFFF1u);
  const RandomState s = GetRandomState();
  const uint32_t expect[6] = {0xFFFFFFF1u, 0xFFFFFFF6u, 0xFFFFFFFAu, 0xFFFFFFFEu, 0, 2};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(s.s[i], expect[i]) << i;
}

}  // namespace
