// The console's 4-bit DSP ADPCM, written from its published definition: frames of
// 8 bytes, a predictor/scale byte and 14 signed nibbles, each sample predicted from
// the two before it by one of eight coefficient pairs (5.11 fixed point).
#pragma once

#include <cstdint>
#include <vector>

namespace bank {

// The eight coefficient pairs every channel the writer encodes uses.
extern const int16_t kAdpcmCoefs[8][2];

// Frames for `samples`, choosing per frame the pair and scale that follow the
// sound best; `setup` gets the channel's 46-byte set-up block (coefficients, gain,
// initial predictor/scale, history, loop context), big-endian.
std::vector<uint8_t> EncodeAdpcm(const std::vector<int16_t>& samples, std::vector<uint8_t>* setup);
// Decodes frames back (for tests): `count` samples.
std::vector<int16_t> DecodeAdpcm(const std::vector<uint8_t>& frames, int count);

}  // namespace bank
