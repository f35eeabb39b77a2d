// Tile geometry shared by the decoder and the encoders, and the channels an
// encodable format keeps.
#pragma once

#include <cstdint>

namespace sdk::texfmt {

struct TileLayout {
  uint32_t tileWidth;   // texels
  uint32_t tileHeight;  // texels
  uint32_t tileBytes;   // 32, or 64 for the two-half 32-bit layouts
};

// False for a format with no known layout.
bool LayoutOf(uint32_t format, TileLayout* out);

// The texture format whose layout a copy format writes (itself for texture formats).
uint32_t StorageFormat(uint32_t format);

enum Channel : uint8_t { kR, kG, kB, kA, kLuma };

// What each encodable format stores: the channel of its intensity (or only)
// field and that of its alpha field; in the IA8 layout the alpha field is the
// first byte, so RG8 and GB8 keep their second-named channel there.
struct Source {
  Channel main;
  Channel second;
};
// False for a format that cannot be encoded.
bool ChannelsOf(uint32_t format, Source* out);

}  // namespace sdk::texfmt
