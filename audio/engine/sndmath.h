// The sound engine's fixed-point arithmetic: cents to linear pitch, the table
// sine, pan to azimuth, rounding and the engine's random generator.
#pragma once

#include <cstdint>

namespace Snd {

// Linear pitch with 4096 = 1.0 for a detune in cents.
int iSNDdetunetolinear(int cents);
// 10-bit angle (1024 a full turn) to a sine of amplitude 65535.
int iSNDsin(int angle);
float SNDI_sin(float radians);
float SNDI_cos(float radians);
// Pan 0 (full left) to 127 (full right) to an azimuth, 0 to 65535 a full turn.
uint16_t SNDI_pantoazimuth(int pan);
// Halves round away from zero.
int SNDI_ftoiround(float value);

void SNDI_randomseed(unsigned seed);
uint32_t iSNDrandom();
// About -n to +n; n is clamped to 0..65536.
int randrange(int n);

// Engine codes to the facade's results.
int SndErrToResult(int engineCode);

}  // namespace Snd
