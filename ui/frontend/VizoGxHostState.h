// What the small graphics-library host's parts share: the player's current
// matrix and colour transform, and the screen-space view they draw in.
#pragma once

#include "foundation/system/halxmath.h"
#include "ui/player/VizoCXForm.h"
#include "ui/player/VizoMath.h"

namespace VornGL {
class Model;
}  // namespace VornGL

namespace VizoGxHostInternal {

extern VizoMatrix gMatrix;
extern VizoCXForm gCX;
extern int gDraws;
// The shader constants behind "ColourModulator" and "ColourTranslate" (red,
// green, blue, alpha), in the graphics library's memory: the linker stores
// their bank addresses.
extern float* gpModulator;
extern float* gpTranslate;

// Opens and closes the library's screen-space view around one draw.
void BeginScreenView();
void EndScreenView();

// The world matrix of the player's matrix over a rectangle at depth z.
MATRIX4 WorldOf(const VizoMatrix& m, float left, float top, float width, float height, float z);

// Mask handling for a model (with its world matrix) or a string (matrix unused).
enum class MaskKind { kModel, kString };
void MaskOperation(MaskKind kind, const void* object, VornGL::Model* model, const MATRIX4& world, int operation);
void ResetMasks();

// Text slots.
void InstallText();
void ResetText();

}  // namespace VizoGxHostInternal
