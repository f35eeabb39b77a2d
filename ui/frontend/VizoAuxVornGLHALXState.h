// What the platform side's parts share.
#pragma once

#include "foundation/system/halxmath.h"
#include "ui/frontend/VizoAuxVornGLHALX.h"

namespace VizoAuxInternal {

extern VornGL::ViewPort* gpViewPort;
extern VornGL::RenderContextBase* gpRenderContext;
extern MATRIX4 gVertexMatrix;
// Alpha, red, green, blue.
extern float gColourScale[4];
extern float gColourTranslate[4];
// The shader constants behind "ColourModulator" and "ColourTranslate" (red,
// green, blue, alpha), in the graphics library's memory.
extern float* gfColourModulator;
extern float* gfColourTranslate;

// The refusal line of a limit or a damaged piece.
void Refuse(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The host print slot, when there is one.
void HostPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));

bool InitDrawing();
void ShutdownDrawing();
void ResetMasks();
void InstallDrawingSlots();
// Waits until the graphics processor has read everything queued.
void WaitForDraws();

}  // namespace VizoAuxInternal
