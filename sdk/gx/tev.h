// Texture environment: sixteen stages of colour and alpha combiners over
// rasterised colours, texture samples, registers and konstant colours, with
// swap tables and indirect texture-coordinate offsets.
#pragma once

#include <cstdint>

#include "sdk/gx/state.h"

namespace sdk::gx {

// What the rasteriser hands the environment for one pixel.
struct TevInputs {
  int32_t ras[2][4];  // lit colours 0..255
  float s[8], t[8];   // texture coordinates, normalised (after projection)
  float dsdx[8], dsdy[8], dtdx[8], dtdy[8];
};

// The combined colour (0..255 per channel) of the last active stage.
void RunTev(const PixelState& st, const TevInputs& in, uint8_t out[4]);

// One combiner step, exposed for tests: the result of a colour or alpha unit
// for one channel (a, b, c use their low 8 bits; d is signed).
int32_t TevCombine(int32_t a, int32_t b, int32_t c, int32_t d, uint32_t op, uint32_t bias,
                   uint32_t scale, bool clamp);

}  // namespace sdk::gx
