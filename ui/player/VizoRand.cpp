/*
 * Hands out a 624-word state one word at a time, tempering each as it leaves, and rebuilds the
 * whole state when the count runs out. Seeding fills the state and zeroes the count, so the next
 * draw does the rebuild.
 */
#include "ui/player/VizoRand.h"

uint32_t s_RandState[624];
int s_RandLeft = -1;
uint32_t* s_RandNext = nullptr;

namespace {

constexpr int kN = 624;
constexpr int kM = 397;
constexpr uint32_t kMatrix = 0x9908B0DFu;
constexpr uint32_t kUpper = 0x80000000u;
constexpr uint32_t kLower = 0x7FFFFFFFu;
constexpr uint32_t kDefaultSeed = 4357;

uint32_t Twist(uint32_t upper, uint32_t lower, uint32_t far) {
  const uint32_t y = (upper & kUpper) | (lower & kLower);
  return far ^ (y >> 1) ^ ((y & 1u) ? kMatrix : 0u);
}

void Regenerate() {
  for (int i = 0; i < kN; ++i) {
    // Works in place and in ascending order: from i = 227 on, the far word is one already rebuilt
    // in this pass.
    s_RandState[i] = Twist(s_RandState[i], s_RandState[(i + 1) % kN], s_RandState[(i + kM) % kN]);
  }
}

uint32_t Temper(uint32_t y) {
  y ^= y >> 11;
  y ^= (y << 7) & 0x9D2C5680u;
  y ^= (y << 15) & 0xEFC60000u;
  y ^= y >> 18;
  return y;
}

}  // namespace

void VizoSeedRand(uint32_t seed) {
  s_RandState[0] = seed | 1u;
  for (int i = 1; i < kN; ++i) s_RandState[i] = s_RandState[i - 1] * 69069u;
  s_RandLeft = 0;
}

uint32_t VizoRand() {
  if (--s_RandLeft >= 0) return Temper(*s_RandNext++);
  // Regeneration: after seeding (count 0), after 624 outputs, or never seeded (-1).
  if (s_RandLeft < -1) VizoSeedRand(kDefaultSeed);
  Regenerate();
  // Word 0 goes out now, which leaves 623.
  s_RandLeft = kN - 1;
  s_RandNext = s_RandState + 1;
  return Temper(s_RandState[0]);
}
