/*
 * Computes sine, cosine and arc cosine from short polynomials, and runs the six-word random
 * generator. The sine and cosine functions first reduce the angle to a quadrant number and a small
 * remainder, evaluate a polynomial on the remainder, then use the low two bits of the quadrant to
 * pick function and sign. The generator's state is one global array that drawing, seeding and
 * restoring all change.
 */
#include "foundation/math/trig.h"

#include <bit>
#include <cmath>

namespace Vorn::Math {
namespace {

constexpr float kTwoOverPi = std::bit_cast<float>(0x3F22F983u);  // 0.63661975
constexpr float kHalfPi = std::bit_cast<float>(0x3FC90FDBu);     // 1.5707964
constexpr float kRootHalf = 0.70710677f;

// Truncation towards zero that saturates like the console's float-to-int
// conversion instead of being undefined for huge or non-finite values.
int32_t TruncToS32(float q) {
  if (q != q) return INT32_MIN;
  if (q >= 2147483648.0f) return INT32_MAX;
  if (q < -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(q);
}

// Quadrant n (x*2/pi rounded half away from zero) and remainder r.
int32_t Reduce(float x, float* r) {
  // For x = 2, q is about 1.27, plus 0.5 truncates to n = 1, leaving r about 0.429. fSin then
  // returns the cosine of 0.429, about 0.909.
  float q = x * kTwoOverPi;
  q = (x >= 0.0f) ? q + 0.5f : q - 0.5f;
  const int32_t n = TruncToS32(q);
  *r = std::fma(-static_cast<float>(n), kHalfPi, x);  // one fused multiply-subtract
  return n;
}

// Nested evaluation from the highest power down; it is accurate for the small remainders Reduce
// leaves, not for arbitrary angles.
float PolySin(float r) {
  const float z = r * r;
  float t = 1.0f / 362880.0f;
  t = -1.0f / 5040.0f + z * t;
  t = 1.0f / 120.0f + z * t;
  t = -1.0f / 6.0f + z * t;
  t = 1.0f + z * t;
  return r * t;
}

float PolyCos(float r) {
  const float z = r * r;
  float t = 1.0f / 40320.0f;
  t = -1.0f / 720.0f + z * t;
  t = 1.0f / 24.0f + z * t;
  t = -1.0f / 2.0f + z * t;
  return 1.0f + z * t;
}

float RootF(float v) { return static_cast<float>(std::sqrt(static_cast<double>(v))); }

// Takes the square of a value and returns its arc sine divided by that value, so callers multiply
// the value back in.
float PolyASin(float u) {
  float t = asinparam[3];
  t = asinparam[2] + u * t;
  t = asinparam[1] + u * t;
  t = asinparam[0] + u * t;
  return 1.0f + u * t;
}

constexpr uint32_t kSeedOffsets[6] = {0xF22D0E56u, 0x883126E9u, 0xC624DD2Fu,
                                      0x0702C49Cu, 0x9E353F7Du, 0x6FDF3B64u};
// The starting state equals that of SeedRandom(0).
uint32_t gRandom[6] = {kSeedOffsets[0], kSeedOffsets[1], kSeedOffsets[2],
                       kSeedOffsets[3], kSeedOffsets[4], kSeedOffsets[5]};

}  // namespace

const float asinparam[4] = {
    std::bit_cast<float>(0x3E2BBA25u), std::bit_cast<float>(0x3D8A908Bu),
    std::bit_cast<float>(0x3D55033Au), std::bit_cast<float>(0x3D6137ABu)};

float fSin(float x) {
  float r;
  const int32_t n = Reduce(x, &r);
  const float v = (n & 1) ? PolyCos(r) : PolySin(r);
  return (n & 2) ? -v : v;
}

float fCos(float x) {
  float r;
  const int32_t n = Reduce(x, &r);
  const float v = (n & 1) ? PolySin(r) : PolyCos(r);
  // Cosine is negative in quadrants 1 and 2, where n + 1 has bit 1 set. Adding as unsigned avoids
  // overflow when n has saturated at INT32_MAX.
  const uint32_t n1 = static_cast<uint32_t>(n) + 1u;
  return (n1 & 2u) ? -v : v;
}

void fSinCos(float x, float* sine, float* cosine) {
  float r;
  const int32_t n = Reduce(x, &r);
  const float s = PolySin(r);
  // The remainder stays within about an eighth of a turn for ordinary angles, so the positive root
  // is right. The cosine's last bits can differ from those of fCos.
  const float c = RootF(1.0f - s * s);
  switch (n & 3) {
    case 0: *sine = s; *cosine = c; break;
    case 1: *sine = c; *cosine = -s; break;
    case 2: *sine = -s; *cosine = -c; break;
    default: *sine = -c; *cosine = s; break;
  }
}

float fACos(float x) {
  // Near either end the arc sine is taken of sqrt(1 - x*x), which keeps the polynomial's argument
  // small. An x of 1 gives 0 and -1 gives pi.
  if (x < -kRootHalf) {
    const float u = 1.0f - x * x;
    const float s = RootF(u);
    return kHalfPi - (s * PolyASin(u) - kHalfPi);
  }
  if (x > kRootHalf) {
    const float u = 1.0f - x * x;
    const float s = RootF(u);
    return kHalfPi - (kHalfPi - s * PolyASin(u));
  }
  return kHalfPi - x * PolyASin(x * x);
}

uint32_t Random() {
  uint32_t* s = gRandom;
  uint32_t t = s[4] + s[5];
  // An unsigned sum smaller than one of its operands has wrapped, which is how the carry is found.
  // It passes on into the next word down.
  uint32_t c = t < s[4] ? 1u : 0u;
  s[4] = t;
  uint32_t a = t + c;
  for (int k = 3; k >= 1; --k) {
    t = s[k] + a;
    c = t < s[k] ? 1u : 0u;
    s[k] = t;
    a = t + c;
  }
  s[0] += a;
  // A multi-word counter keeps the period long even when the chain settles.
  if (++s[5] == 0 && ++s[4] == 0 && ++s[3] == 0 && ++s[2] == 0 && ++s[1] == 0) ++s[0];
  return s[0];
}

void SeedRandom(uint32_t seed) {
  for (int i = 0; i < 6; ++i) gRandom[i] = seed + kSeedOffsets[i];
}

RandomState GetRandomState() {
  RandomState st;
  for (int i = 0; i < 6; ++i) st.s[i] = gRandom[i];
  return st;
}

void SetRandomState(const RandomState& state) {
  for (int i = 0; i < 6; ++i) gRandom[i] = state.s[i];
}

}  // namespace Vorn::Math
