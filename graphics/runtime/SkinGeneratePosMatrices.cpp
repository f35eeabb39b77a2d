/*
 * Streams one position matrix per skin record to the graphics FIFO, after the whole set has been
 * checked.
 */
#include "graphics/runtime/SkinGenerateMatrices.h"
#include "sdk/gx/gx.h"

namespace VornGLInternal {

namespace {
// The position-matrix load command: header 0x10000B00, then the address.
void LoadPosition(int i, const float o[3][4]) {
  GXWGFifo.u32 = 0x10000B00u;
  // A 3x4 matrix fills 12 addresses, so record 2 loads at 24 and the tenth record ends at 119.
  GXWGFifo.u8 = static_cast<uint8_t>(12 * i);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) GXWGFifo.f32 = o[r][c];
}
}  // namespace

bool SkinGeneratePosMatrices(const void* records, int count, const void* palette, const MATRIX4& view) {
  if (!SkinCheck(records, count, palette)) return false;
  const auto* r = static_cast<const uint8_t*>(records);
  for (int i = 0; i < count; ++i) {
    float o[3][4];
    SkinGenerateMatrices(r + 16 * i, palette, view, o);
    LoadPosition(i, o);
  }
  return true;
}

}  // namespace VornGLInternal
