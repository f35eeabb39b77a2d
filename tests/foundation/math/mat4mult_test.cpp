#include "foundation/math/mat4mult.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>

namespace {

// The plain loop the row-at-a-time product must match to the bit.
void PlainProduct(const float* a, const float* b, float* out) {
  float t[16];
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      t[4 * r + c] = a[4 * r] * b[c] + a[4 * r + 1] * b[4 + c] + a[4 * r + 2] * b[8 + c] + a[4 * r + 3] * b[12 + c];
  std::memcpy(out, t, sizeof t);
}

// Elements over many magnitudes and both signs, so that a sum taken in
// another order or fused rounds differently.
void Fill(std::mt19937& rng, float* m) {
  std::uniform_real_distribution<float> mantissa(-1.0f, 1.0f);
  std::uniform_int_distribution<int> exponent(-30, 30);
  for (int i = 0; i < 16; ++i) m[i] = std::ldexp(mantissa(rng), exponent(rng));
}

TEST(Mult4x4, MatchesThePlainLoopToTheBitAlsoInPlace) {
  std::mt19937 rng(1234);
  for (int trial = 0; trial < 2000; ++trial) {
    float a[16], b[16], expected[16], got[16];
    Fill(rng, a);
    Fill(rng, b);
    PlainProduct(a, b, expected);
    Vorn::Math::Mult4x4(a, b, got);
    ASSERT_EQ(std::memcmp(got, expected, sizeof got), 0) << "trial " << trial;
    float inA[16], inB[16];
    std::memcpy(inA, a, sizeof a);
    std::memcpy(inB, b, sizeof b);
    Vorn::Math::Mult4x4(inA, b, inA);
    Vorn::Math::Mult4x4(a, inB, inB);
    ASSERT_EQ(std::memcmp(inA, expected, sizeof inA), 0) << "out is a, trial " << trial;
    ASSERT_EQ(std::memcmp(inB, expected, sizeof inB), 0) << "out is b, trial " << trial;
  }
}

}  // namespace
