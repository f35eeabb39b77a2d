// Encodes 16-bit PCM into 15-byte XA ADPCM blocks of 28 samples, choosing for
// each block the filter and shift that the decoder reproduces most closely.
#pragma once

#include <cstdint>
#include <vector>

namespace Tools::Xa {

// The last block is padded with zeros. `rawEvery` > 0 writes every such block
// as a raw block instead (history and 28 plain samples).
std::vector<uint8_t> Encode(const std::vector<int16_t>& pcm, int rawEvery = 0);

}  // namespace Tools::Xa
