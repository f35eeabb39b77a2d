// Skinned lit placeables with 16-bit positions.
#include "graphics/runtime/tar.h"
#include "graphics/shaders/shadercommon.h"

using VornGL::GeoPrim;
using VornGL::TevStage;
using namespace VornGLShaders;

// Registers skinned, lit geometry that is shaded by the shared toon stages.
const char* const BriskoLitPlaceable_HWSkin_FieldNames[] = {"Parameters", "PalletMatrixPtr", "Weights", "MVMatrix", "ViewMatrix", "Coordinates", "Normals", "UVs", "Texture", "SpecularMap", "LightBlock", "AlphaScaleValue", "State", nullptr};
// Matched to the names by position: Coordinates and Normals take 6 bytes each, three 16-bit
// values.
const int BriskoLitPlaceable_HWSkin_FieldSizes[] = {16, 64, 16, 64, 64, 6, 6, 8, 92, 4, 448, 4, 8};

namespace {

void Stages(GeoPrim* prim, const Fields& f) {
  (void)prim;
  (void)f;
  ToonStages(prim, f, false);
}

// The list names Texture alone, hence the count of 1; SpecularMap and LightBlock are declared as
// fields but stay outside it.
GameMethod sInfo = {false, 0x4605, 3, SKIN_POS_NORMAL_SPHERE, true, false, true, false, false, true,
                     {{&Fields::Texture, 0, 0}, {nullptr, 0, 0}, {nullptr, 0, 0}}, 1, Stages, nullptr, {}};
}  // namespace

BRISKO_RENDER_METHOD(BriskoLitPlaceable_HWSkin, 2, sInfo, 0x04, 0x00, 0x05, 0x00, 0x01, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00)
