// Surfaces with a baked static shadow and the real-time shadow map.
#include "graphics/runtime/tar.h"
#include "graphics/shaders/shadercommon.h"

using VornGL::GeoPrim;
using VornGL::TevStage;
using namespace VornGLShaders;

// Darkens a textured surface by a baked shadow and the real-time shadow map together. Stages 1 to
// 3 combine the two shadows in the registers R0 and R1, leaving the surface colour of stage 0
// untouched in the previous register, and stage 4 blends that colour towards the shadow colour.
const char* const BriskoTextureStaticShadow_FieldNames[] = {"Parameters", "MVMatrix", "MMatrix", "Coordinates", "Colours", "UVs", "UVs1", "Texture", "Texture1", "Texture2", "ShadowProjection", "ShadowView", "ShadowColour", "AlphaScaleValue", "IsBackFaceCulled", "State", nullptr};
const int BriskoTextureStaticShadow_FieldSizes[] = {16, 64, 64, 12, 4, 8, 8, 92, 92, 92, 16, 64, 4, 4, 4, 8};

namespace {

void Stages(GeoPrim* prim, const Fields& f) {
  (void)prim;
  (void)f;
  GenPlain(0, 0);
  GenPlain(1, 1);
  GenProjected(2);
  VornGL::TARExtension::SetNumTexGens(3);
  ShadowProjection(prim, f);
  // R0 = the baked shadow, R1 = R0 less the real-time shadow, then both shadows
  // darken the surface together.
  TevStage& s1 = Stage(1);
  s1.SetTextureMapAndUVs(1, 1);
  s1.SetColourIn(GX_CC_ZERO, GX_CC_TEXC, GX_CC_KONST, GX_CC_ZERO);
  s1.SetKColourSel(GX_TEV_KCSEL_K0_A);
  s1.SetColourOp(GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, 1, GX_TEVREG0);
  // The colour goes to R0, but alpha still has to travel on through the previous register to stage
  // 4.
  PassAlpha(1);
  TevStage& s2 = Stage(2);
  s2.SetTextureMapAndUVs(2, 2);
  s2.SetColourIn(GX_CC_ZERO, GX_CC_TEXC, GX_CC_KONST, GX_CC_C0);
  s2.SetKColourSel(GX_TEV_KCSEL_K0_A);
  // The subtraction clamps at 0, so R1 keeps just the part of the baked shadow that exceeds the
  // real-time one.
  s2.SetColourOp(GX_TEV_SUB, GX_TB_ZERO, GX_CS_SCALE_1, 1, GX_TEVREG1);
  s2.SetAlphaIn(GX_CA_ZERO, GX_CA_TEXA, GX_CA_KONST, GX_CA_ZERO);
  s2.SetKAlphaSel(GX_TEV_KASEL_K0_A);
  s2.SetAlphaOp(GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, 1, GX_TEVREG1);
  TevStage& s3 = Stage(3);
  NoTexture(3);
  // Adds the real-time shadow back from the alpha of R1. With K0 alpha 0.5, baked 0.8 and
  // real-time 0.6 in colour and alpha, R0 is 0.4, R1 is 0.1 and the sum 0.1 + 0.3 is 0.4: the
  // stronger shadow, not the total of 0.7.
  s3.SetColourIn(GX_CC_A1, GX_CC_ZERO, GX_CC_ZERO, GX_CC_C1);
  s3.SetColourOp(GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, 1, GX_TEVREG0);
  PassAlpha(3);
  TevStage& s4 = Stage(4);
  NoTexture(4);
  // Blends from the surface to the K0 colour by R0: 0 leaves the surface as it is, 1 gives K0
  // alone.
  s4.SetColourIn(GX_CC_CPREV, GX_CC_KONST, GX_CC_C0, GX_CC_ZERO);
  s4.SetKColourSel(GX_TEV_KCSEL_K0);
  s4.SetAlphaIn(GX_CA_ZERO, GX_CA_APREV, GX_CA_KONST, GX_CA_ZERO);
  s4.SetKAlphaSel(GX_TEV_KASEL_K3_A);
  TevStage::SetNumActiveStages(5);
  // Bound by hand to the map stage 2 reads; clamping keeps the shadow from repeating outside it.
  BindTexture(Texture(prim, f.Texture2), 2, VornGL::CLAMP);
}

GameMethod sInfo = {true, 0xD200, 4, SKIN_NONE, false, true, false, true, false, true,
                     {{&Fields::Texture, 0, 0}, {&Fields::Texture1, 1, 1}, {nullptr, 0, 0}}, 2, Stages, nullptr, {}};
}  // namespace

BRISKO_RENDER_METHOD(BriskoTextureStaticShadow, 1, sInfo, 0x04, 0x00, 0x04, 0x01, 0x04, 0x02, 0x00, 0x00)
