// Skinned shadow casters with 16-bit positions.
#include "graphics/runtime/tar.h"
#include "graphics/shaders/shadercommon.h"

using VornGL::GeoPrim;
using VornGL::TevStage;
using namespace VornGLShaders;

// Registers a skinned shadow caster that draws without textures, its stages coming whole from the
// shared caster setup.
const char* const BriskoCompressShadow_HWSkin_FieldNames[] = {"PalletMatrixPtr", "Weights", "MVMatrix", "Coordinates", "Colours", "AlphaScaleValue", "State", nullptr};
// Matched to the names by position: Coordinates takes 6 bytes, three 16-bit values.
const int BriskoCompressShadow_HWSkin_FieldSizes[] = {64, 16, 64, 6, 4, 4, 8};

namespace {

void Stages(GeoPrim* prim, const Fields& f) {
  (void)prim;
  (void)f;
  ShadowCasterStages();
}

// The texture list is empty and its count 0, as no texture field is declared.
GameMethod sInfo = {false, 0x1201, 2, SKIN_POS, false, false, true, true, false, false,
                     {{nullptr, 0, 0}, {nullptr, 0, 0}, {nullptr, 0, 0}}, 0, Stages, nullptr, {}};
}  // namespace

BRISKO_RENDER_METHOD(BriskoCompressShadow_HWSkin, 1, sInfo, 0x05, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00)
