// Textured surfaces whose alpha comes from a second texture.
#include "graphics/runtime/tar.h"
#include "graphics/shaders/shadercommon.h"

using VornGL::GeoPrim;
using VornGL::TevStage;
using namespace VornGLShaders;

// Draws a surface with colour from one texture and alpha from another, both sampled with the same
// coordinate. Stages adds a second stage for the alpha and leaves stage 0 as it finds it.
const char* const BriskoTextureAlphaDXT_FieldNames[] = {"Parameters", "MVMatrix", "Coordinates", "Colours", "UVs", "Texture", "Texture1", "AlphaScaleValue", "IsBackFaceCulled", "State", nullptr};
const int BriskoTextureAlphaDXT_FieldSizes[] = {16, 64, 12, 4, 8, 92, 92, 4, 4, 8};

namespace {

void Stages(GeoPrim* prim, const Fields& f) {
  (void)prim;
  (void)f;
  GenPlain(0, 0);
  VornGL::TARExtension::SetNumTexGens(1);
  // The colour texture carries no usable alpha; the second texture supplies it.
  TevStage& s = Stage(1);
  s.SetTextureMapAndUVs(1, 0);
  s.SetColourIn(GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_CPREV);
  // The result is the texture's alpha times the alpha of K3, replacing the alpha of stage 0: 0.5
  // in the texture and 0.5 in K3 give 0.25.
  s.SetAlphaIn(GX_CA_ZERO, GX_CA_TEXA, GX_CA_KONST, GX_CA_ZERO);
  s.SetKAlphaSel(GX_TEV_KASEL_K3_A);
  TevStage::SetNumActiveStages(2);
}

GameMethod sInfo = {true, 0x5200, 3, SKIN_NONE, false, true, false, true, false, true,
                     {{&Fields::Texture, 0, 0}, {&Fields::Texture1, 1, 1}, {nullptr, 0, 0}}, 2, Stages, nullptr, {}};
}  // namespace

BRISKO_RENDER_METHOD(BriskoTextureAlphaDXT, 1, sInfo, 0x04, 0x00, 0x04, 0x01, 0x00, 0x00)
