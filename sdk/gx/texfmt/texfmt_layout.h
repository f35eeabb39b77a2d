// Tile geometry shared by the decoder and the encoder.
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

}  // namespace sdk::texfmt
