// Two textures blended by a mask texture.
#include "graphics/runtime/tar.h"
#include "graphics/shaders/shadercommon.h"

using VornGL::GeoPrim;
using VornGL::TevStage;
using namespace VornGLShaders;

// Blends two textures by a mask through the shared mask stages, then scales the alpha of the last
// stage by a constant.
const char* const BriskoTextureAlphaDXTBase_FieldNames[] = {"Parameters", "MVMatrix", "Coordinates", "Colours", "UVs", "UVs1", "Texture", "Texture1", "Texture2", "AlphaScaleValue", "IsBackFaceCulled", "State", nullptr};
const int BriskoTextureAlphaDXTBase_FieldSizes[] = {16, 64, 12, 4, 8, 8, 92, 92, 92, 4, 4, 8};

namespace {

void Stages(GeoPrim* prim, const Fields& f) {
  (void)prim;
  (void)f;
  MaskBlendStages();
  // Set after MaskBlendStages, so these alpha settings are the ones that hold for stage 2. The
  // previous alpha is multiplied by the alpha of K3: 0.8 and 0.5 give 0.4.
  TevStage& s2 = Stage(2);
  s2.SetAlphaIn(GX_CA_ZERO, GX_CA_APREV, GX_CA_KONST, GX_CA_ZERO);
  s2.SetKAlphaSel(GX_TEV_KASEL_K3_A);
  VornGL::TARExtension::SetNumTexGens(2);
  TevStage::SetNumActiveStages(3);
}

GameMethod sInfo = {true, 0xD200, 4, SKIN_NONE, false, true, false, true, false, true,
                     {{&Fields::Texture, 0, 0}, {&Fields::Texture1, 1, 1}, {&Fields::Texture2, 2, 2}}, 3, Stages, nullptr, {}};
}  // namespace

BRISKO_RENDER_METHOD(BriskoTextureAlphaDXTBase, 1, sInfo, 0x04, 0x00, 0x04, 0x01, 0x04, 0x02, 0x00, 0x00)
