// Mask-blended textures receiving the shadow map.
#include "graphics/runtime/tar.h"
#include "graphics/shaders/shadercommon.h"

using VornGL::GeoPrim;
using VornGL::TevStage;
using namespace VornGLShaders;

// Draws the mask blend in stages 0 to 2 and lays the shadow map over it in stages 3 and 4, using a
// third, projected coordinate.
const char* const BriskoTextureAlphaDXTBaseShadow_FieldNames[] = {"Parameters", "MVMatrix", "MMatrix", "Coordinates", "Colours", "UVs", "UVs1", "Texture", "Texture1", "Texture2", "Texture3", "ShadowProjection", "ShadowView", "ShadowColour", "AlphaScaleValue", "IsBackFaceCulled", "State", nullptr};
const int BriskoTextureAlphaDXTBaseShadow_FieldSizes[] = {16, 64, 64, 12, 4, 8, 8, 92, 92, 92, 92, 16, 64, 4, 4, 4, 8};

namespace {

void Stages(GeoPrim* prim, const Fields& f) {
  (void)prim;
  (void)f;
  MaskBlendStages();
  PassAlpha(2);
  GenProjected(2);
  VornGL::TARExtension::SetNumTexGens(3);
  ShadowProjection(prim, f);
  // The shadow starts at stage 3 and reads map 3 with coordinate 2, so these numbers must agree
  // with GenProjected above and BindTexture below.
  ShadowStages(3, 3, 2);
  TevStage::SetNumActiveStages(5);
  // Bound by hand, because the three entries of the list in sInfo are taken by the blend textures.
  BindTexture(Texture(prim, f.Texture3), 3, -1);
}

GameMethod sInfo = {true, 0xD200, 4, SKIN_NONE, false, true, false, true, false, true,
                     {{&Fields::Texture, 0, 0}, {&Fields::Texture1, 1, 1}, {&Fields::Texture2, 2, 2}}, 3, Stages, nullptr, {}};
}  // namespace

BRISKO_RENDER_METHOD(BriskoTextureAlphaDXTBaseShadow, 1, sInfo, 0x04, 0x00, 0x04, 0x01, 0x04, 0x02, 0x04, 0x03, 0x00, 0x00)
