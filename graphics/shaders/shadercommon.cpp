/*
 * Carries the shared work of the render methods: GameModelRender takes over the hardware for a
 * method and GameRender draws one primitive with it, both steered by the method's GameMethod.
 * Take-over resets stages and generators, declares vertex formats, loads matrices and opacity,
 * then calls the method's stages function, which builds on those defaults. It leaves the vertex
 * mask and index count in PCodeData, where the draw reads them back. Stage settings gather in the
 * shared gTevStages until GameRender calls SetHardware. Missing or unreadable fields yield null,
 * false or a fallback value instead of failing.
 */
#include "graphics/shaders/shadercommon.h"

#include <algorithm>
#include <cstring>

#include "graphics/runtime/SkinGenerateMatrices.h"
#include "graphics/runtime/lights.h"
#include "graphics/runtime/profiler.h"
#include "graphics/runtime/renderobjects.h"
#include "graphics/runtime/tar.h"
#include "graphics/runtime/transform.h"
#include "sdk/mtx/mtx.h"

// The starting value negates y: (2, 3, 5) becomes (2, -3, 5).
float gShadowTransformMatrix[3][4] = {{1, 0, 0, 0}, {0, -1, 0, 0}, {0, 0, 1, 0}};
float gWorldLightWaterCutoff = 41.0f;
float gWorldLightWaterScaler = 94.0f;

namespace VornGLShaders {

using VornGL::GeoPrim;
using VornGL::TevStage;
using VornGLInternal::FieldFloat;
using VornGLInternal::FieldMatrix;
using VornGLInternal::FieldWord;
using VornGLInternal::Readable;

namespace {
VornGL::ProfilerRegion gPolySubmission("Poly Submission", 0xAA0000FFu);
VornGL::ProfilerRegion gStateChanges("State Changes", 0xAA5000FFu);
VornGL::ProfilerRegion gSkinning("Skinning", 0xAA00AAFFu);
VornGL::ProfilerRegion gUseTexture("Use Texture", 0xFFFF50FFu);
VornGL::ProfilerRegion gDrawSetup("Draw Setup", 0x006080FFu);

struct Name {
  const char* name;
  int Fields::*field;
};
// Two names lead to Cull; a method listing both would keep the later index. The table is
// constexpr, so it is ready when static constructors call Resolve, whatever order the units start
// in.
constexpr Name kNames[] = {
    {"Parameters", &Fields::Parameters},
    {"MVMatrix", &Fields::MVMatrix},
    {"MMatrix", &Fields::MMatrix},
    {"ViewMatrix", &Fields::ViewMatrix},
    {"Coordinates", &Fields::Coordinates},
    {"Normals", &Fields::Normals},
    {"Colours", &Fields::Colours},
    {"UVs", &Fields::UVs},
    {"UVs1", &Fields::UVs1},
    {"Texture", &Fields::Texture},
    {"Texture1", &Fields::Texture1},
    {"Texture2", &Fields::Texture2},
    {"Texture3", &Fields::Texture3},
    {"SpecularMap", &Fields::SpecularMap},
    {"textureMatrixPalette", &Fields::textureMatrixPalette},
    {"TextureMatrix1", &Fields::TextureMatrix1},
    {"TextureMatrix2", &Fields::TextureMatrix2},
    {"LightBlock", &Fields::LightBlock},
    {"AlphaScaleValue", &Fields::AlphaScaleValue},
    {"IsBackFaceCulled", &Fields::Cull},
    {"CullEnabled", &Fields::Cull},
    {"ShadowView", &Fields::ShadowView},
    {"ShadowColour", &Fields::ShadowColour},
    {"PalletMatrixPtr", &Fields::PalletMatrixPtr},
    {"Weights", &Fields::Weights},
    {"ScaleMatrix", &Fields::ScaleMatrix},
    {"State", &Fields::State},
    {"ColourModulator", &Fields::ColourModulator},
    {"ColourTranslate", &Fields::ColourTranslate},
    {"MatDiffuseColour", &Fields::MatDiffuseColour},
    {"GeomName_TextureMatrix", &Fields::GeomName_TextureMatrix},
};
}  // namespace

// Walks the names up to the closing nullptr and stores each position in the matching member. A
// name not in kNames is passed over, and members without a name stay at -1.
void Fields::Resolve(const char* const* names) {
  for (int i = 0; names[i] != nullptr; ++i)
    for (const Name& n : kNames)
      if (std::strcmp(names[i], n.name) == 0) this->*n.field = i;
}

void Nothing(GeoPrim*) {}

// The -1 of an absent field turns into null here, which the readers below rely on.
void* Data(GeoPrim* prim, int field) { return field >= 0 ? prim->Data(field) : nullptr; }

void SetFieldArray(GeoPrim* prim, int field, GXAttr attr, uint8_t stride) {
  const void* data = Data(prim, field);
  uint64_t bytes = 0;
  if (data != nullptr) {
    // Both factors are widened first so that the product cannot wrap in 32 bits: 100 positions of
    // 6 bytes give 600.
    bytes = uint64_t(prim->Count(field)) * uint64_t(prim->GetRenderMethod()->mFieldSizes[field]);
    if (!Readable(data, bytes)) bytes = 0;
  }
  // A size too large for 32 bits is held at 0xFFFFFFFE instead of wrapping to a small one.
  VornGL::RenderMethod::SetArray(attr, data, stride, static_cast<uint32_t>(std::min<uint64_t>(bytes, 0xFFFFFFFEu)));
}

// Needs all 64 bytes of the sixteen floats. On false, out is left untouched, so callers must test
// the result before using it.
bool ReadMatrix(GeoPrim* prim, int field, MATRIX4& out) {
  const void* p = Data(prim, field);
  if (!Readable(p, 64)) return false;
  FieldMatrix(p, out);
  return true;
}

uint32_t ReadWord(GeoPrim* prim, int field, uint32_t fallback) {
  const void* p = Data(prim, field);
  return Readable(p, 4) ? FieldWord(p) : fallback;
}

VornGL::GeoPrimStateExtension* State(GeoPrim* prim, const Fields& f) {
  void* p = Data(prim, f.State);
  // States are made at link time, never laid out in the file.
  using VornGLInternal::RenderObjectKind;
  // The kind and size are checked before the cast because the field itself carries no type.
  if (!VornGLInternal::IsRenderObject(p, sizeof(VornGL::GeoPrimState), RenderObjectKind::kState)) return nullptr;
  return static_cast<VornGL::GeoPrimStateExtension*>(p);
}

VornGL::TAR* Texture(GeoPrim* prim, int field) {
  void* p = Data(prim, field);
  using VornGLInternal::RenderObjectKind;
  if (!VornGLInternal::IsRenderObject(p, sizeof(VornGL::TAR), RenderObjectKind::kTexture)) return nullptr;
  return static_cast<VornGL::TAR*>(p);
}

// Follows one more step than Texture: the field's 4 bytes are turned into a pointer, and it is the
// object behind it that must be a texture.
VornGL::TAR* TexturePtr(GeoPrim* prim, int field) {
  const void* p = Data(prim, field);
  if (!Readable(p, 4)) return nullptr;
  void* tar = VornGLInternal::FieldPointer(p);
  using VornGLInternal::RenderObjectKind;
  if (!VornGLInternal::IsRenderObject(tar, sizeof(VornGL::TAR), RenderObjectKind::kTexture)) return nullptr;
  return static_cast<VornGL::TAR*>(tar);
}

// Swaps rows and columns and drops the fourth column of the source. The translation in row 3 ends
// up in the last column: m[3][0] = 10 becomes out[0][3] = 10.
void ToGX(const MATRIX4& m, float out[3][4]) {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) out[r][c] = m.m[c][r];
}

void LoadPositionMatrix(const MATRIX4& m) {
  float g[3][4];
  ToGX(m, g);
  GXLoadPosMtxImm(g, GX_PNMTX0);
  GXSetCurrentMtx(GX_PNMTX0);
}

// GX takes just the upper 3x3 of this matrix, so its translation has no effect on normals.
void LoadNormalMatrix(const MATRIX4& m) {
  float g[3][4];
  ToGX(m, g);
  GXLoadNrmMtxImm(g, GX_PNMTX0);
}

TevStage& Stage(int i) { return VornGL::TevStages::gTevStages[i]; }

void NoTexture(int stage, uint32_t map, uint32_t coordinate) { Stage(stage).SetTextureMapAndUVs(map, coordinate); }

void PassAlpha(int stage) { Stage(stage).SetAlphaIn(GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_APREV); }

void SetKColour(int id, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  GXSetTevKColor(static_cast<GXTevKColorID>(id), GXColor{r, g, b, a});
}

// K3 alpha holds the opacity: GameModelRender loads it from AlphaScaleValue, and stage sets
// multiply by it through GX_TEV_KASEL_K3_A.
void SetK3Alpha(uint8_t a) { SetKColour(3, 0, 0, 0, a); }

void GenPlain(int coordinate, int source) {
  VornGL::TARExtension::SetTexCoordGen(coordinate, GX_TG_MTX2x4, GX_TG_TEX0 + source, GX_IDENTITY, false,
                                       GX_PTIDENTITY);
}

void GenProjected(int coordinate) {
  VornGL::TARExtension::SetTexCoordGen(coordinate, GX_TG_MTX3x4, GX_TG_POS, GX_TEXMTX0, false, GX_PTIDENTITY);
}

void ShadowProjection(GeoPrim* prim, const Fields& f) {
  MATRIX4 model, view;
  // Without both matrices, texture matrix 0 and K0 keep their earlier contents.
  if (!ReadMatrix(prim, f.MMatrix, model) || !ReadMatrix(prim, f.ShadowView, view)) return;
  // Column-vector forms of the model and shadow-view matrices.
  Mtx m, v, light, t;
  ToGX(model, m);
  ToGX(view, v);
  // Maps -1..1 onto texture space 0..1, so x = -0.5 lands on 0.25.
  C_MTXLightOrtho(light, 1, -1, -1, 1, 0.5f, 0.5f, 0.5f, 0.5f);
  // With column vectors the rightmost matrix acts first: model, shadow view, shadow transform,
  // then the light mapping. The later steps need C_MTXConcat to accept t as both input and output.
  C_MTXConcat(v, m, t);
  C_MTXConcat(gShadowTransformMatrix, t, t);
  C_MTXConcat(light, t, t);
  GXLoadTexMtxImm(t, GX_TEXMTX0, GX_MTX3x4);
  const uint32_t colour = ReadWord(prim, f.ShadowColour, 0);
  // Red is the top byte: 0x11223344 loads red 0x11 and alpha 0x44.
  SetKColour(0, uint8_t(colour >> 24), uint8_t(colour >> 16), uint8_t(colour >> 8), uint8_t(colour));
}

void ShadowStages(int stage, int map, int coordinate) {
  TevStage& s = Stage(stage);
  s.SetTextureMapAndUVs(map, coordinate);
  s.SetColourIn(GX_CC_ZERO, GX_CC_TEXC, GX_CC_KONST, GX_CC_ZERO);
  s.SetKColourSel(GX_TEV_KCSEL_K0_A);
  // The product goes to register 0 so that the base colour stays in the previous register for the
  // next stage.
  s.SetColourOp(GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, 1, GX_TEVREG0);
  s.SetAlphaIn(GX_CA_ZERO, GX_CA_TEXA, GX_CA_KONST, GX_CA_ZERO);
  s.SetKAlphaSel(GX_TEV_KASEL_K0_A);
  s.SetAlphaOp(GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, 1, GX_TEVREG0);
  TevStage& l = Stage(stage + 1);
  NoTexture(stage + 1);
  // Blends from the base towards the shadow colour. A texel of 0 leaves the base alone; a full
  // texel with K0 alpha 128 moves it about halfway.
  l.SetColourIn(GX_CC_CPREV, GX_CC_KONST, GX_CC_C0, GX_CC_ZERO);
  l.SetKColourSel(GX_TEV_KCSEL_K0);
  l.SetAlphaIn(GX_CA_ZERO, GX_CA_APREV, GX_CA_KONST, GX_CA_ZERO);
  l.SetKAlphaSel(GX_TEV_KASEL_K3_A);
}

void BindTexture(VornGL::TAR* tar, int map, int wrap) {
  // Lets callers pass the result of Texture straight in, null included.
  if (tar == nullptr) return;
  VornGL::Profiler scope(gUseTexture);
  if (wrap >= 0) tar->SetClampMode(static_cast<VornGL::ClampMode>(wrap));
  tar->TARExtension::Use(static_cast<uint32_t>(map), static_cast<uint32_t>(map));
}

// Sets neither stage 0, the generator count nor the active stage count; the caller has to supply
// those, with the first texture's colour coming out of stage 0.
void MaskBlendStages() {
  GenPlain(0, 0);
  GenPlain(1, 1);
  TevStage& s1 = Stage(1);
  s1.SetTextureMapAndUVs(1, 1);
  s1.SetColourIn(GX_CC_ZERO, GX_CC_TEXC, GX_CC_RASC, GX_CC_ZERO);
  s1.SetColourOp(GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, 1, GX_TEVREG0);
  s1.SetAlphaIn(GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO);
  s1.SetAlphaOp(GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, 1, GX_TEVREG0);
  TevStage& s2 = Stage(2);
  s2.SetTextureMapAndUVs(2, 1);
  // A mask texel of 0 keeps the first texture and 255 replaces it with the second.
  s2.SetColourIn(GX_CC_CPREV, GX_CC_C0, GX_CC_TEXC, GX_CC_ZERO);
}

void PlainTextureStages() {
  GenPlain(0, 0);
  VornGL::TARExtension::SetNumTexGens(1);
  // Changes just the alpha; the colour inputs remain as ResetToDefault left them.
  Stage(0).SetAlphaIn(GX_CA_ZERO, GX_CA_TEXA, GX_CA_KONST, GX_CA_ZERO);
  Stage(0).SetKAlphaSel(GX_TEV_KASEL_K3_A);
  TevStage::SetNumActiveStages(1);
}

void ShadowCasterStages() {
  // A plain white silhouette for the shadow texture.
  VornGL::TARExtension::SetNumTexGens(0);
  TevStage& s = Stage(0);
  NoTexture(0);
  s.SetColourIn(GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ONE);
  s.SetAlphaIn(GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_KONST);
  s.SetKAlphaSel(GX_TEV_KASEL_K3_A);
  TevStage::SetNumActiveStages(1);
}

void ToonStages(GeoPrim* prim, const Fields& f, bool sphereMatrix) {
  UseLights(prim, f);
  if (VornGL::TAR* ramp = TexturePtr(prim, f.SpecularMap)) {
    // Normals near the rim give coordinates close to 0 or 1, where a repeating ramp would filter
    // in texels from its opposite edge.
    ramp->SetClampMode(VornGL::CLAMP);
    if (prim->GetRenderMethod()->mpPCodeData->changeFlags[1]) BindTexture(ramp, 1, -1);
  }
  GenPlain(0, 0);
  VornGL::TARExtension::SetTexCoordGen(1, GX_TG_MTX2x4, GX_TG_NRM, GX_TEXMTX0, false, GX_PTIDENTITY);
  VornGL::TARExtension::SetNumTexGens(2);
  MATRIX4 mv;
  // When sphereMatrix is false, texture matrix 0 is left for the caller's side to provide.
  if (sphereMatrix && ReadMatrix(prim, f.MVMatrix, mv)) {
    // Texture coordinate 1 = (0.5 + 0.5 nx, 0.5 - 0.5 ny) of the view-space normal.
    const float m[2][4] = {{0.5f * mv.m[0][0], 0.5f * mv.m[1][0], 0.5f * mv.m[2][0], 0.5f},
                           {-0.5f * mv.m[0][1], -0.5f * mv.m[1][1], -0.5f * mv.m[2][1], 0.5f}};
    GXLoadTexMtxImm(m, GX_TEXMTX0, GX_MTX2x4);
  }
  // The ramp adds its colour and scales the lit base by its alpha.
  TevStage& s = Stage(1);
  s.SetTextureMapAndUVs(1, 1);
  s.SetColourIn(GX_CC_ZERO, GX_CC_CPREV, GX_CC_TEXA, GX_CC_TEXC);
  s.SetAlphaIn(GX_CA_ZERO, GX_CA_APREV, GX_CA_KONST, GX_CA_ZERO);
  s.SetKAlphaSel(GX_TEV_KASEL_K3_A);
  TevStage::SetNumActiveStages(2);
}

void ReceiverShadowStages(GeoPrim* prim, const Fields& f, bool scale2) {
  GenPlain(0, 0);
  GenProjected(1);
  VornGL::TARExtension::SetNumTexGens(2);
  ShadowProjection(prim, f);
  // Doubling happens in stage 0, before the shadow blend, so the shadow colour itself is not
  // doubled. A value of 100 becomes 200, and 150 clamps to 255.
  if (scale2) Stage(0).SetColourOp(GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_2, 1, GX_TEVPREV);
  ShadowStages(1, 1, 1);
  TevStage::SetNumActiveStages(3);
  // Clamping makes points outside the shadow map take its edge texels instead of a repeated
  // shadow.
  BindTexture(Texture(prim, f.Texture1), 1, VornGL::CLAMP);
}

void GameModelRender(GameMethod& m, GeoPrim* prim) {
  VornGL::Profiler scope(gDrawSetup);
  const Fields& f = m.fields;
  VornGLInternal::PCodeData* pd = prim->GetRenderMethod()->mpPCodeData;
  GXSetChanAmbColor(GX_COLOR0A0, GXColor{255, 255, 255, 255});
  GXSetChanMatColor(GX_COLOR0A0, GXColor{255, 255, 255, 255});
  // Stage functions set just the parts they change, so settings left by the previous method must
  // be cleared first.
  TevStage::ResetToDefault();
  VornGL::TARExtension::ResetTexCoordGens();

  using VornGL::GeoPrimStateExtension;
  if (m.floatPositions) GeoPrimStateExtension::SetAttributeFormat(0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
  // Normals have 14 fraction bits: 16384 stands for 1.0.
  if (f.Normals >= 0) GeoPrimStateExtension::SetAttributeFormat(0, GX_VA_NRM, GX_NRM_XYZ, GX_S16, 14);
  if (f.Colours >= 0) GeoPrimStateExtension::SetAttributeFormat(0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
  if (f.UVs >= 0) GeoPrimStateExtension::SetAttributeFormat(0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
  if (f.UVs1 >= 0) GeoPrimStateExtension::SetAttributeFormat(0, GX_VA_TEX1, GX_TEX_ST, GX_F32, 0);

  GXSetNumChans(m.lit ? 0 : 1);
  pd->indexesPerVertex = m.indexesPerVertex;
  pd->vertexMask = static_cast<int>(m.mask);
  GeoPrimStateExtension::SetCurrentVertex(m.mask, 0xFFFFFFFFu);
  pd->renderMethodFlag = m.lit ? 0 : 1;

  // Skinned methods get their matrices in GameRender, from each primitive's palette.
  if (m.skin == SKIN_NONE) {
    MATRIX4 mv;
    if (ReadMatrix(prim, f.MVMatrix, mv)) {
      LoadPositionMatrix(mv);
      if (m.normalMatrix) LoadNormalMatrix(mv);
    }
  }
  if (f.AlphaScaleValue >= 0) {
    // An unreadable opacity counts as 255, which is opaque. With m.opacity set, anything other
    // than 255 switches the State to blending.
    const uint32_t alpha = ReadWord(prim, f.AlphaScaleValue, 255);
    if (m.opacity) {
      if (GeoPrimStateExtension* s = State(prim, f)) {
        if (alpha == 255) {
          s->SetTransparencyMethod(VornGL::TRANSPARENCY_OPAQUE);
          s->SetAlphaBlendMode(VornGL::BLEND_OPAQUE);
        } else {
          s->SetTransparencyMethod(VornGL::TRANSPARENCY_BLENDED);
          s->SetAlphaBlendMode(VornGL::BLEND_ALPHA);
          s->SetAlphaCompareValue(4);
        }
      }
    }
    SetK3Alpha(static_cast<uint8_t>(alpha));
  }
  // Runs after the channel count and opacity are set, because a stages function may override them:
  // UseLights raises the count from 0 to 1.
  if (m.stages != nullptr) m.stages(prim, f);
  // An unlit channel takes its colour directly from the vertices. Lit methods skip this so that it
  // does not replace the channel setup of the light block.
  if (!m.lit) {
    GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_VTX, GX_SRC_VTX, 0, GX_DF_CLAMP, GX_AF_NONE);
    GXSetChanCtrl(GX_COLOR1A1, GX_FALSE, GX_SRC_VTX, GX_SRC_VTX, 0, GX_DF_NONE, GX_AF_NONE);
  }
}

// Lit methods: the light block supplies the rasterised colour.
void UseLights(GeoPrim* prim, const Fields& f) {
  void* block = Data(prim, f.LightBlock);
  MATRIX4 view;
  // The block is used in place as a live object, so one lying inside gDrawImage is turned down. A
  // refusal leaves the channel count of a lit method at 0.
  if (block == nullptr || VornGLInternal::gDrawImage.Contains(block) ||
      !Readable(block, sizeof(VornGL::PositionalLightBlock)) || !ReadMatrix(prim, f.ViewMatrix, view))
    return;
  static_cast<VornGL::PositionalLightBlock*>(block)->Use(&view);
  GXSetNumChans(1);
}

void GameRender(GameMethod& m, GeoPrim* prim) {
  const Fields& f = m.fields;
  VornGLInternal::PCodeData* pd = prim->GetRenderMethod()->mpPCodeData;
  // Three floats take 12 bytes and three 16-bit values take 6.
  const int posStride = m.floatPositions ? 12 : 6;
  struct Array {
    int field;
    GXAttr attr;
    int stride;
  } const arrays[] = {{f.Coordinates, GX_VA_POS, posStride}, {f.Normals, GX_VA_NRM, 6}, {f.Colours, GX_VA_CLR0, 4},
                      {f.UVs, GX_VA_TEX0, 8}, {f.UVs1, GX_VA_TEX1, 8}};
  for (const Array& a : arrays)
    if (a.field >= 0) SetFieldArray(prim, a.field, a.attr, static_cast<uint8_t>(a.stride));

  // A failed skinning step withholds the draw but not the rest of the function, so the state
  // changes and the clean-up at the end still happen.
  bool drawable = true;
  if (m.skin != SKIN_NONE) {
    VornGL::Profiler scope(gSkinning);
    MATRIX4 mv;
    const void* palettePtr = Data(prim, f.PalletMatrixPtr);
    const void* palette = Readable(palettePtr, 4) ? VornGLInternal::FieldPointer(palettePtr) : nullptr;
    const int count = static_cast<int>(prim->Count(f.Weights));
    drawable = ReadMatrix(prim, f.MVMatrix, mv) && palette != nullptr &&
               (m.skin == SKIN_POS
                    ? VornGLInternal::SkinGeneratePosMatrices(Data(prim, f.Weights), count, palette, mv)
                    : VornGLInternal::SkinGeneratePosNormalAndSphereMapMatrices(Data(prim, f.Weights), count, palette,
                                                                                mv));
  }
  if (m.perRender != nullptr) m.perRender(prim, f);
  for (int i = 0; i < m.bindCount; ++i) {
    const Bind& b = m.binds[i];
    // Binds just the textures whose change flag is raised.
    if (pd->changeFlags[b.flag]) BindTexture(Texture(prim, f.*b.field), b.map, m.repeat ? VornGL::REPEAT : -1);
  }
  if (m.overBright) TevStage::SetPS2StyleOverBright(true, false);
  VornGL::GeoPrimStateExtension* state = State(prim, f);
  {
    VornGL::Profiler scope(gStateChanges);
    if (state != nullptr) {
      VornGL::PrimitiveType type = VornGL::PRIM_TRIANGLES;
      state->GetPrimitiveType(type);
      pd->primitiveType = type;
      // Culling has to be settled before Use applies the State.
      if (f.Cull >= 0) state->SetCullEnable(ReadWord(prim, f.Cull, 0) != 0);
      state->Use();
    }
    // Comes after perRender and the over-bright switch so that their stage changes reach the
    // hardware before the draw.
    TevStage::SetHardware();
  }
  if (drawable) {
    VornGL::Profiler scope(gPolySubmission);
    if (pd->defaultProgramUsed == 0) {
      if (pd->displayList != nullptr)
        VornGLInternal::CallDisplayList(pd->displayList, pd->displayListSize, pd->directCall != 0);
    } else if (!m.listOnly) {
      const uint32_t count = ReadWord(prim, f.Parameters, 0);
      // Indexes are 16-bit, so the count may not pass 65535, and each array present must hold at
      // least that many elements: 300 vertices with 299 UVs draw nothing. An unreadable Parameters
      // gives 0 and also draws nothing.
      bool fits = count <= 0xFFFF;
      for (const Array& a : arrays)
        if (a.field >= 0 && prim->Count(a.field) < count) fits = false;
      if (fits && count > 0) {
        VornGL::GeoPrimStateExtension::SetCurrentVertex(static_cast<unsigned>(pd->vertexMask), GX_INDEX16);
        VornGLInternal::DrawHandBuilt(static_cast<int>(count), static_cast<unsigned>(pd->primitiveType),
                                      static_cast<unsigned>(pd->indexesPerVertex),
                                      static_cast<unsigned>(pd->vertexMask));
      }
    }
  }
  // Switched off again so that the next method does not inherit it.
  if (m.overBright) TevStage::SetPS2StyleOverBright(false, false);
  VornGLInternal::UndoVariations(pd);
}

}  // namespace VornGLShaders
