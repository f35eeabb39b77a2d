// The primitives' byte programs: which vertex attributes are indexed or
// direct, which fields go into the frame's volatile buffer, which scratch
// buffers to reserve there and which display list draws the primitive; and
// the two ways the geometry is submitted.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/system/halxmath.h"
#include "graphics/runtime/rendermethod.h"

namespace VornGLInternal {

enum PCodeNewRenderMethodFlag : int { PCODE_SAME_METHOD = 0, PCODE_NEW_METHOD = 1 };

// The variation index of the model being drawn.
extern int CurrentVariation;

// The model scale matrix: scale on the diagonal, offset in the last row.
void ModelSetScale(const COORD4& scale, const COORD4& offset);

// Runs the primitive's program. False when it could not run (a program that
// breaks the format, a field it reads outside its data, a volatile buffer
// that is full): nothing it did is left behind and the primitive must not be
// drawn.
bool ProcessPCode(VornGL::GeoPrim* prim, PCodeNewRenderMethodFlag flag);
// The render method's last step: undoes the variation instructions.
void UndoVariations(const PCodeData* pd);

void CallDisplayList(const void* list, unsigned size, bool direct);
void DrawHandBuilt(int count, unsigned primitive, unsigned indexesPerVertex, unsigned vertexMask);

// Checks a program from an asset file against the method it drives: every
// instruction inside [program, program + available), known opcodes, field
// indexes below the method's field count, lists no longer than the method's
// arrays, change flags 0 to 7, variation instructions standing together, and
// a display list inside the image. Null when good, else what is wrong.
const char* CheckPCode(const uint8_t* program, size_t available, const VornGL::RenderMethod& method,
                       const ImageRange& image);

constexpr uint8_t pcodestride[13] = {1, 1, 6, 0, 2, 0, 0, 9, 2, 2, 2, 2, 0};

}  // namespace VornGLInternal
