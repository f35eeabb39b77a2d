// Baked-light surfaces receiving the shadow map, at double intensity.
#include "graphics/runtime/tar.h"
#include "graphics/shaders/shadercommon.h"

using VornGL::GeoPrim;
using VornGL::TevStage;
using namespace VornGLShaders;

// Registers a shadow-receiving surface whose stages come whole from the shared receiver setup,
// called with its last argument true.
const char* const BriskoTextureBakedLightShadowDouble_FieldNames[] = {"Parameters", "MVMatrix", "MMatrix", "Coordinates", "Colours", "UVs", "Texture", "Texture1", "ShadowProjection", "ShadowView", "ShadowColour", "AlphaScaleValue", "State", nullptr};
const int BriskoTextureBakedLightShadowDouble_FieldSizes[] = {16, 64, 64, 12, 4, 8, 92, 92, 16, 64, 4, 4, 8};

namespace {

void Stages(GeoPrim* prim, const Fields& f) {
  (void)prim;
  (void)f;
  // The helper gets the primitive and its fields, since the shadow's projection, view and colour
  // are per-primitive data.
  ReceiverShadowStages(prim, f, true);
}

// The list holds the surface texture alone; Texture1 is a declared field outside it.
GameMethod sInfo = {true, 0x5200, 3, SKIN_NONE, false, false, false, true, false, true,
                     {{&Fields::Texture, 0, 0}, {nullptr, 0, 0}, {nullptr, 0, 0}}, 1, Stages, nullptr, {}};
}  // namespace

BRISKO_RENDER_METHOD(BriskoTextureBakedLightShadowDouble, 1, sInfo, 0x04, 0x00, 0x04, 0x01, 0x00, 0x00)
