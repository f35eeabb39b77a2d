// One voice's block: fetch and decode its samples, resample, apply the envelope
// and the mix gains, and add it into the buses. The mixer's hot loop.
#pragma once

#include <cstdint>

#include "sdk/ai/ai.h"
#include "sdk/ax/ax.h"

namespace axi {

struct Bus {
  int32_t main[3][kAIHostBlockFrames];  // left, right, surround
  int32_t auxA[4][kAIHostBlockFrames];  // left, right, surround, unused
  int32_t rmt[AX_MAX_RMT_CHANNELS][AX_RMT_SAMPLES_PER_FRAME];  // controller outputs at 6000 Hz
  void Clear();
};

// The published 4-bit DSP ADPCM step: a nibble (-8..7) with the frame's
// predictor/scale byte and the two previous samples.
int16_t DecodeAdpcm(int nibble, uint8_t predScale, const uint16_t (&coefs)[8][2], int16_t yn1,
                    int16_t yn2);

// Renders one block of a running voice into the bus and advances it; a voice that
// reaches the end of a sample without a loop, or whose addresses leave the
// console's memory, stops.
void RenderVoice(AXPB& pb, Bus& bus);

}  // namespace axi
