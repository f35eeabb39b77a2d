// Alpha-textured surfaces receiving the shadow map.
#include "graphics/runtime/tar.h"
#include "graphics/shaders/shadercommon.h"

using VornGL::GeoPrim;
using VornGL::TevStage;
using namespace VornGLShaders;

// Draws a texture darkened by the shadow map, with alpha from a second texture. The shadow takes
// stages 1 and 2, and stage 2 also fetches the alpha, which saves a stage of its own.
const char* const BriskoTextureAlphaDXTShadow_FieldNames[] = {"Parameters", "MVMatrix", "MMatrix", "Coordinates", "Colours", "UVs", "Texture", "Texture1", "Texture2", "ShadowProjection", "ShadowView", "ShadowColour", "AlphaScaleValue", "IsBackFaceCulled", "State", nullptr};
const int BriskoTextureAlphaDXTShadow_FieldSizes[] = {16, 64, 64, 12, 4, 8, 92, 92, 92, 16, 64, 4, 4, 4, 8};

namespace {

void Stages(GeoPrim* prim, const Fields& f) {
  (void)prim;
  (void)f;
  GenPlain(0, 0);
  GenProjected(1);
  VornGL::TARExtension::SetNumTexGens(2);
  ShadowProjection(prim, f);
  // Starts at stage 1 and reads map 2 with the projected coordinate 1.
  ShadowStages(1, 2, 1);
  // The last stage also samples the alpha texture.
  TevStage& s = Stage(2);
  s.SetTextureMapAndUVs(1, 0);
  s.SetAlphaIn(GX_CA_ZERO, GX_CA_TEXA, GX_CA_KONST, GX_CA_ZERO);
  TevStage::SetNumActiveStages(3);
  // Clamping repeats the edge texels for projected coordinates outside the map, where wrapping
  // would repeat the shadow.
  BindTexture(Texture(prim, f.Texture2), 2, VornGL::CLAMP);
}

GameMethod sInfo = {true, 0x5200, 3, SKIN_NONE, false, true, false, true, false, true,
                     {{&Fields::Texture, 0, 0}, {&Fields::Texture1, 1, 1}, {nullptr, 0, 0}}, 2, Stages, nullptr, {}};
}  // namespace

BRISKO_RENDER_METHOD(BriskoTextureAlphaDXTShadow, 1, sInfo, 0x04, 0x00, 0x04, 0x01, 0x04, 0x02, 0x00, 0x00)
