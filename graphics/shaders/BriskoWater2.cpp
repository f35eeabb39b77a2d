// Animated water: a water texture with two scrolling ripples added above a cutoff.
#include "graphics/runtime/tar.h"
#include "graphics/shaders/shadercommon.h"

using VornGL::GeoPrim;
using VornGL::TevStage;
using namespace VornGLShaders;

const char* const BriskoWater2_FieldNames[] = {"Parameters", "MVMatrix", "MMatrix", "ViewMatrix", "Coordinates", "Normals", "Colours", "UVs", "Texture", "Texture1", "TextureMatrix1", "TextureMatrix2", "LightBlock", "State", nullptr};
const int BriskoWater2_FieldSizes[] = {16, 64, 64, 64, 12, 6, 4, 8, 92, 92, 64, 64, 448, 8};

namespace {

void Stages(GeoPrim* prim, const Fields& f) {
  (void)prim;
  (void)f;
  // The State is set to blend here because this method has no AlphaScaleValue field, so the
  // opacity step of GameModelRender passes it by.
  if (VornGL::GeoPrimStateExtension* state = State(prim, f)) {
    state->SetTransparencyMethod(VornGL::TRANSPARENCY_BLENDED);
    state->SetAlphaBlendMode(VornGL::BLEND_ALPHA);
  }
  // All three generators start from the same vertex UVs: the water takes them unchanged, and each
  // ripple copy moves them through its own texture matrix.
  VornGL::TARExtension::SetTexCoordGen(0, GX_TG_MTX2x4, GX_TG_TEXCOORD0, GX_IDENTITY, false, GX_PTIDENTITY);
  VornGL::TARExtension::SetTexCoordGen(1, GX_TG_MTX2x4, GX_TG_TEXCOORD0, GX_TEXMTX0, false, GX_PTIDENTITY);
  VornGL::TARExtension::SetTexCoordGen(2, GX_TG_MTX2x4, GX_TG_TEXCOORD0, GX_TEXMTX1, false, GX_PTIDENTITY);
  VornGL::TARExtension::SetNumTexGens(3);
  MATRIX4 t;
  float g[3][4];
  // An unreadable matrix skips the load, and GX keeps what the slot already held.
  if (ReadMatrix(prim, f.TextureMatrix1, t)) {
    ToGX(t, g);
    GXLoadTexMtxImm(g, GX_TEXMTX0, GX_MTX2x4);
  }
  if (ReadMatrix(prim, f.TextureMatrix2, t)) {
    ToGX(t, g);
    GXLoadTexMtxImm(g, GX_TEXMTX1, GX_MTX2x4);
  }
  // Cutoff and scaler travel in the alphas of K0 and K1, cut to whole bytes: 41.0 loads as 41,
  // while 300 would wrap to 44.
  SetKColour(0, 0, 0, 0, static_cast<uint8_t>(static_cast<int>(gWorldLightWaterCutoff)));
  SetKColour(1, 0, 0, 0, static_cast<uint8_t>(static_cast<int>(gWorldLightWaterScaler)));
  const VornGLInternal::PCodeData* pd = prim->GetRenderMethod()->mpPCodeData;
  VornGL::TAR* ripple = Texture(prim, f.Texture1);
  // One texture goes on maps 1 and 2 so that each copy can be sampled with its own coordinates;
  // the water on map 0 is bound later by GameRender.
  if (pd->changeFlags[1]) BindTexture(ripple, 1, VornGL::REPEAT);
  if (pd->changeFlags[2]) BindTexture(ripple, 2, VornGL::REPEAT);
  // Two scrolling copies of one ripple texture; only what lies above the cutoff
  // is added to the water.
  TevStage& s0 = Stage(0);
  s0.SetColourIn(GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC);
  s0.SetAlphaIn(GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_TEXA);
  TevStage& s1 = Stage(1);
  s1.SetTextureMapAndUVs(1, 1);
  s1.SetColourIn(GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC);
  // Stages 1 to 3 write to register 2, which leaves the water of stage 0 in the previous register
  // until stage 4 needs it.
  s1.SetColourOp(GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, 1, GX_TEVREG2);
  s1.SetAlphaIn(GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO);
  s1.SetAlphaOp(GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, 1, GX_TEVREG2);
  TevStage& s2 = Stage(2);
  s2.SetTextureMapAndUVs(2, 2);
  // Adds the second copy to the first, clamped at 255.
  s2.SetColourIn(GX_CC_TEXC, GX_CC_ZERO, GX_CC_ZERO, GX_CC_C2);
  s2.SetColourOp(GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, 1, GX_TEVREG2);
  s2.SetAlphaIn(GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_A2);
  s2.SetAlphaOp(GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, 1, GX_TEVREG2);
  TevStage& s3 = Stage(3);
  NoTexture(3);
  s3.SetColourIn(GX_CC_C2, GX_CC_KONST, GX_CC_C2, GX_CC_ZERO);
  s3.SetKColourSel(GX_TEV_KCSEL_K0_A);
  // The compare looks at red alone and is strict: with a cutoff of 41, a sum whose red is 60 keeps
  // its whole colour, and one whose red is 41 becomes black.
  s3.SetColourOp(GX_TEV_COMP_R8_GT, GX_TB_ZERO, GX_CS_SCALE_1, 1, GX_TEVREG2);
  s3.SetAlphaIn(GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_A2);
  s3.SetAlphaOp(GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, 1, GX_TEVREG2);
  TevStage& s4 = Stage(4);
  NoTexture(4);
  // Adds ripple x scaler to the water: at 94, a ripple value of 100 adds about 37.
  s4.SetColourIn(GX_CC_ZERO, GX_CC_C2, GX_CC_KONST, GX_CC_CPREV);
  s4.SetKColourSel(GX_TEV_KCSEL_K1_A);
  PassAlpha(4);
  TevStage::SetNumActiveStages(5);
  UseLights(prim, f);
}

// Four indexes a vertex match its four arrays: positions, normals, colours and UVs.
GameMethod sInfo = {true, 0x5600, 4, SKIN_NONE, true, false, false, true, true, false,
                     {{&Fields::Texture, 0, 0}, {nullptr, 0, 0}, {nullptr, 0, 0}}, 1, Stages, nullptr, {}};
}  // namespace

BRISKO_RENDER_METHOD(BriskoWater2, 1, sInfo, 0x04, 0x00, 0x04, 0x01, 0x04, 0x02, 0x04, 0x02, 0x00, 0x00)
