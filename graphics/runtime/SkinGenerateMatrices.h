// Skinning matrices: for each skin record of a primitive, the blend of up to
// three bone matrices of the palette, combined with the model-view matrix and
// streamed into the graphics processor's matrix memory.
#pragma once

#include <cstdint>

#include "foundation/system/halxmath.h"

namespace VornGLInternal {

// The console has ten position-matrix slots.
constexpr int kMaxSkinRecords = 10;

// records: 16-byte skin records (three weight words whose low 8 bits are bone
// indexes, one unused word); palette: 4x4 matrices in column-vector form;
// view: row-vector model-view matrix. Each word and float is read in the
// byte order its memory holds (see FieldWord). Returns false, loading nothing,
// when the count is above ten or a record or bone lies outside memory.
bool SkinGeneratePosMatrices(const void* records, int count, const void* palette, const MATRIX4& view);
bool SkinGeneratePosNormalAndSphereMapMatrices(const void* records, int count, const void* palette,
                                               const MATRIX4& view);

// The shared step: the 3x4 column-vector matrix O of record i.
void SkinGenerateMatrices(const void* record, const void* palette, const MATRIX4& view, float out[3][4]);
// Holds the records and every bone they name against readable memory.
bool SkinCheck(const void* records, int count, const void* palette);

}  // namespace VornGLInternal
