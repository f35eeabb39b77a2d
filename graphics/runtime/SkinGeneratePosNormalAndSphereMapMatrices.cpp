/*
 * Streams three matrices per skin record, for position, normal and sphere map, all derived from
 * the one blended matrix.
 */
#include "graphics/runtime/SkinGenerateMatrices.h"
#include "sdk/gx/gx.h"

namespace VornGLInternal {

bool SkinGeneratePosNormalAndSphereMapMatrices(const void* records, int count, const void* palette,
                                               const MATRIX4& view) {
  if (!SkinCheck(records, count, palette)) return false;
  const auto* r = static_cast<const uint8_t*>(records);
  for (int i = 0; i < count; ++i) {
    float o[3][4];
    SkinGenerateMatrices(r + 16 * i, palette, view, o);
    GXWGFifo.u32 = 0x10000B00u;
    GXWGFifo.u8 = static_cast<uint8_t>(12 * i);
    for (int row = 0; row < 3; ++row)
      for (int c = 0; c < 4; ++c) GXWGFifo.f32 = o[row][c];
    // The normal matrix is the rotation part as it stands (not inverted).
    GXWGFifo.u32 = 0x10000804u;
    // Nine floats per 3x3 matrix: record 2 loads at 18.
    GXWGFifo.u8 = static_cast<uint8_t>(9 * i);
    for (int row = 0; row < 3; ++row)
      for (int c = 0; c < 3; ++c) GXWGFifo.f32 = o[row][c];
    // Normal to sphere-map coordinates: s = 0.5 + 0.5 nx, t = 0.5 - 0.5 ny.
    GXWGFifo.u32 = 0x10000700u;
    // Starts right behind the ten position matrices (10 * 12 = 120), so record 1 loads at 132.
    GXWGFifo.u8 = static_cast<uint8_t>(120 + 12 * i);
    // The halving is folded into the matrix row and the fourth column adds the offset: nx of -1
    // gives s = 0, and 1 gives s = 1.
    GXWGFifo.f32 = 0.5f * o[0][0];
    GXWGFifo.f32 = 0.5f * o[0][1];
    GXWGFifo.f32 = 0.5f * o[0][2];
    GXWGFifo.f32 = 0.5f;
    GXWGFifo.f32 = -0.5f * o[1][0];
    GXWGFifo.f32 = -0.5f * o[1][1];
    GXWGFifo.f32 = -0.5f * o[1][2];
    GXWGFifo.f32 = 0.5f;
  }
  return true;
}

}  // namespace VornGLInternal
