// Skinned textured surfaces with 16-bit positions.
#include "graphics/runtime/tar.h"
#include "graphics/shaders/shadercommon.h"

using VornGL::GeoPrim;
using VornGL::TevStage;
using namespace VornGLShaders;

// A name's position here is its field index, so the sizes below must keep the same order:
// Coordinates is index 3 and takes 6 bytes an element.
const char* const BriskoTexture_HWSkin_FieldNames[] = {"PalletMatrixPtr", "Weights", "MVMatrix", "Coordinates", "Colours", "UVs", "Texture", "AlphaScaleValue", "State", nullptr};
const int BriskoTexture_HWSkin_FieldSizes[] = {64, 16, 64, 6, 4, 8, 92, 4, 8};

namespace {

void Stages(GeoPrim* prim, const Fields& f) {
  (void)prim;
  (void)f;
  PlainTextureStages();
}

// listOnly is set, so GameRender submits this method from a display list and draws nothing when
// the default program is in use.
GameMethod sInfo = {false, 0x5201, 3, SKIN_POS, false, true, true, true, false, true,
                     {{&Fields::Texture, 0, 0}, {nullptr, 0, 0}, {nullptr, 0, 0}}, 1, Stages, nullptr, {}};
}  // namespace

BRISKO_RENDER_METHOD(BriskoTexture_HWSkin, 1, sInfo, 0x04, 0x00, 0x05, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00)
