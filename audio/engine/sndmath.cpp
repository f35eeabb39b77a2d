/*
 * Does the engine's number work: cents become a pitch, angles and pans go through tables built on
 * first use, and engine codes are mapped to results. These conversions depend only on their
 * arguments. The random numbers come from one shared six-word state, which SNDI_randomseed
 * replaces and each iSNDrandom call, also through randrange, advances.
 */
#include "audio/engine/sndmath.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace Snd {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Entry k: how far 2^((k+1)/256) lies above 1.0, in 256ths.
const std::array<uint8_t, 256>& Cents() {
  static const std::array<uint8_t, 256> table = [] {
    std::array<uint8_t, 256> t{};
    for (int k = 0; k < 256; ++k) {
      const double v = std::floor(256.0 * std::pow(2.0, (k + 1) / 256.0) - 256.0);
      t[k] = static_cast<uint8_t>(v > 255.0 ? 255.0 : v);
    }
    return t;
  }();
  return table;
}

// The first quarter wave, 0 to 65535.
const std::array<uint16_t, 257>& QuarterSine() {
  static const std::array<uint16_t, 257> table = [] {
    std::array<uint16_t, 257> t{};
    for (int k = 0; k <= 256; ++k)
      t[k] = static_cast<uint16_t>(std::lround(65535.0 * std::sin(k * kPi / 512.0)));
    return t;
  }();
  return table;
}

const std::array<uint16_t, 128>& PanToAzimuth() {
  static const std::array<uint16_t, 128> table = [] {
    std::array<uint16_t, 128> t{};
    for (int pan = 0; pan < 128; ++pan) {
      const double span = pan < 64 ? 64.0 : 63.0;
      // Pan 64 is the centre, with 64 steps to its left and 63 to its right, so the two spans let
      // both ends reach a quarter turn. Pan 0 gives -16384, which the mask stores as 0xc000.
      const long az = std::lround(16384.0 * std::sin(kPi / 2.0 * (pan - 64) / span));
      t[pan] = static_cast<uint16_t>(az & 0xffff);
    }
    // The rows the mixes were balanced against.
    t[1] = 0xc007;
    t[63] = 0xfe6f;
    t[126] = 0x3ff9;
    t[127] = 0x3fff;  // full right, one unit short of a quarter turn
    return t;
  }();
  return table;
}

constexpr uint32_t kSeedOrigin[6] = {0xf22d0e56, 0x883126e9, 0xc624dd2f,
                                     0x0702c49c, 0x9e353f7d, 0x6fdf3b64};
uint32_t gRandom[6] = {kSeedOrigin[0], kSeedOrigin[1], kSeedOrigin[2],
                       kSeedOrigin[3], kSeedOrigin[4], kSeedOrigin[5]};

}  // namespace

int iSNDdetunetolinear(int cents) {
  // Twelve octaves down or six up already leave the 16-bit pitch at its ends.
  cents = std::clamp(cents, -12 * 1200, 6 * 1200);
  int value = 4096;
  while (cents >= 1200) {
    value *= 2;
    cents -= 1200;
  }
  while (cents <= -1200) {
    value /= 2;
    cents += 1200;
  }
  // 13981 / 65536 is close to 256 / 1200, so k counts 256ths of an octave: 100 cents give k = 21,
  // entry 15 and 4096 * 271 / 256 = 4336. A negative k is looked up one octave higher, hence the
  // 512: -100 cents give k = -22 and 4096 * 483 / 512 = 3864.
  const int k = (cents * 13981) >> 16;
  if (k >= 0) return value * (256 + Cents()[k]) / 256;
  return value * (256 + Cents()[256 + k]) / 512;
}

int iSNDsin(int angle) {
  const int index = angle & 0xff;
  const auto& t = QuarterSine();
  switch ((angle >> 8) & 3) {
    case 0: return t[index];
    // The falling quarter reads the table backwards; angle 256 needs entry 256, which is why the
    // table has 257 entries.
    case 1: return t[256 - index];
    case 2: return -t[index];
    default: return -t[256 - index];
  }
}

float SNDI_sin(float x) {
  while (x > 2.0f * float(kPi)) x -= 2.0f * float(kPi);
  float term = x, sum = x;
  for (int n = 3; n <= 13; n += 2) {
    // Each Taylor term is made from the one before, so no powers or factorials are computed.
    term *= -x * x / float((n - 1) * n);
    sum += term;
  }
  return sum;
}

float SNDI_cos(float x) {
  while (x > 2.0f * float(kPi)) x -= 2.0f * float(kPi);
  float term = 1.0f, sum = 1.0f;
  for (int n = 2; n <= 12; n += 2) {
    term *= -x * x / float((n - 1) * n);
    sum += term;
  }
  return sum;
}

uint16_t SNDI_pantoazimuth(int pan) {
  return PanToAzimuth()[pan < 0 ? 0 : pan > 127 ? 127 : pan];
}

int SNDI_ftoiround(float value) {
  return static_cast<int>(value >= 0.0f ? value + 0.5f : value - 0.5f);
}

void SNDI_randomseed(unsigned seed) {
  for (int i = 0; i < 6; ++i) gRandom[i] = seed + kSeedOrigin[i];
}

uint32_t iSNDrandom() {
  // One long addition: each word adds the one below it, carries ripple upwards.
  uint64_t carry = 0;
  for (int i = 4; i >= 0; --i) {
    const uint64_t sum = uint64_t{gRandom[i]} + gRandom[i + 1] + carry;
    gRandom[i] = static_cast<uint32_t>(sum);
    carry = sum >> 32;
  }
  // The six words are then incremented as one number, from word 5 upwards, stopping at the first
  // word that does not wrap to 0.
  for (int i = 5; i >= 0 && ++gRandom[i] == 0; --i) {
  }
  return gRandom[0];
}

int randrange(int n) {
  n = n < 0 ? 0 : n > 65536 ? 65536 : n;
  // The 15 random bits become -16384 to 16383, so n = 100 gives -100 to 99. The clamp on n keeps
  // the product within 2^30.
  return (n * (static_cast<int>(iSNDrandom() & 0x7fff) - 0x4000)) >> 14;
}

int SndErrToResult(int code) {
  switch (code) {
    case 0: return 0;
    case -19: return -1;
    case -18: return -7;
    case -15: return -8;
    case -14: return -4;
    case -10: return -9;
    case -9: return -2;
    case -6: return -2;
    case -8: return -10;
    case -7: return -11;
    default: return -6;
  }
}

}  // namespace Snd
