// Fast single-precision trigonometry and the one gameplay random generator.
//
// The polynomials and the generator are part of the game's behaviour: replays,
// AI choices and animation all depend on their exact bits, so they are computed
// step by step in a fixed order and must never be swapped for library calls.
#pragma once

#include <cstdint>

namespace Vorn::Math {

float fSin(float x);
float fCos(float x);
void fSinCos(float x, float* sine, float* cosine);
float fACos(float x);  // x in [-1, 1]; not clamped
inline float fAbs(float x) { return x >= 0.0f ? x : -x; }

// Arc-sine coefficients of fACos.
extern const float asinparam[4];

// Next value of the shared generator (main thread only).
uint32_t Random();
void SeedRandom(uint32_t seed);

// The generator's six words, for tests and for saving a repeatable state.
struct RandomState {
  uint32_t s[6];
};
RandomState GetRandomState();
void SetRandomState(const RandomState& state);

}  // namespace Vorn::Math
