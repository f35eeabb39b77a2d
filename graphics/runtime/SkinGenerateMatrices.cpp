/*
 * Blends the palette bones a skin record names and multiplies the result by the view matrix.
 * SkinGenerateMatrices tests no bounds itself, so SkinCheck has to pass first.
 */
#include "graphics/runtime/SkinGenerateMatrices.h"

#include "graphics/runtime/rendermethod.h"

namespace VornGLInternal {

namespace {
void PaletteMatrix(const void* palette, unsigned bone, float m[4][4]) {
  const auto* p = static_cast<const uint8_t*>(palette) + 64u * bone;
  for (int i = 0; i < 16; ++i) m[i / 4][i % 4] = FieldFloat(p + 4 * i);
}
}  // namespace

bool SkinCheck(const void* records, int count, const void* palette) {
  if (count < 0 || count > kMaxSkinRecords) return false;
  if (count == 0) return true;
  if (!Readable(records, 16u * static_cast<unsigned>(count))) return false;
  unsigned highest = 0;
  const auto* r = static_cast<const uint8_t*>(records);
  for (int i = 0; i < count; ++i)
    for (int k = 0; k < 3; ++k) {
      const unsigned bone = FieldWord(r + 16 * i + 4 * k) & 0xFF;
      if (bone > highest) highest = bone;
    }
  // Bones are numbered from 0, so a highest index of 5 needs six matrices, 384 bytes.
  return Readable(palette, 64u * (highest + 1));
}

void SkinGenerateMatrices(const void* record, const void* palette, const MATRIX4& v, float o[3][4]) {
  const auto* r = static_cast<const uint8_t*>(record);
  float b[4][4];
  // A zero second weight means a single bone: the first counts in full whatever its weight, and
  // the third is ignored.
  if (FieldFloat(r + 4) == 0.0f) {
    PaletteMatrix(palette, FieldWord(r) & 0xFF, b);
  } else {
    float p[3][4][4];
    float w[3];
    for (int k = 0; k < 3; ++k) {
      // The index bits stay in the weight, where they disturb only the lowest mantissa bits: 0.5
      // with bone 5 reads as about 0.5000003.
      w[k] = FieldFloat(r + 4 * k);
      PaletteMatrix(palette, FieldWord(r + 4 * k) & 0xFF, p[k]);
    }
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) b[i][j] = w[0] * p[0][i][j] + w[1] * p[1][i][j] + w[2] * p[2][i][j];
  }
  // The view matrix is in row-vector form, so it is indexed transposed here to give a
  // column-vector product.
  for (int row = 0; row < 3; ++row)
    for (int c = 0; c < 4; ++c)
      o[row][c] = v.m[0][row] * b[0][c] + v.m[1][row] * b[1][c] + v.m[2][row] * b[2][c] + v.m[3][row] * b[3][c];
}

}  // namespace VornGLInternal
