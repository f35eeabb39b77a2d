// The UI movies' textured shapes, with the movie's colour transform. An 8-bit
// index image with a double palette carries a full RGBA colour per index
// through two intensity-alpha palettes: the first gives red and alpha, the
// second green and blue.
#include "foundation/system/creates.h"
#include "graphics/runtime/tar.h"
#include "graphics/runtime/transform.h"
#include "graphics/shaders/vizocommon.h"

using VornGL::GeoPrim;
using VornGL::TevStage;
using namespace VornGLShaders;

const char* const TextureVizo_FieldNames[] = {"Parameters",      "MVMatrix",        "ScaleMatrix",      "State",
                                              "Texture",         "GeomName_TextureMatrix", "Coordinates",
                                              "ColourModulator", "ColourTranslate", "MatDiffuseColour", nullptr};
const int TextureVizo_FieldSizes[] = {16, 64, 64, 8, 92, 64, 6, 16, 16, 4};

namespace {

// The members run in a different order from the name table: Texture and its matrix are 4 and 5
// there but come last here. Reordering the table means changing these numbers too.
const VizoFields kFields = {0, 1, 2, 3, 6, 7, 8, 9, 4, 5};

// True just for an image of type 0x19 whose palette is of type 0x33. A null at any step gives
// false, which sends the caller down the plain two-stage path.
bool TwoPalettes(const VornGL::TAR* tar) {
  if (tar == nullptr) return false;
  const SHAPE* image = tar->GetShape();
  if (image == nullptr || SHAPE_gettype(image) != 0x19) return false;
  const SHAPE* clut = SHAPE_clut(const_cast<SHAPE*>(image));
  return clut != nullptr && SHAPE_gettype(clut) == 0x33;
}

void GeomRenderTextureVizo(GeoPrim* prim) {
  MATRIX4 scale, tex;
  if (!ReadMatrix(prim, kFields.ScaleMatrix, scale) || !ReadMatrix(prim, kFields.GeomName_TextureMatrix, tex)) return;
  VornGL::Transform t;
  t.BuildMatrix(&tex);
  // The scale is prepended so that it acts on the position before the texture matrix does.
  t.PrependMatrix(&scale);
  float g[3][4];
  ToGX(*t.AsMatrix(), g);
  GXLoadTexMtxImm(g, GX_TEXMTX0, GX_MTX3x4);
}

void RenderTextureVizo(GeoPrim* prim) {
  SetFieldArray(prim, kFields.Coordinates, GX_VA_POS, 6);
  VornGL::TAR* tar = Texture(prim, kFields.Texture);
  // The shapes have no UV field, so the coordinate is made from the position through texture
  // matrix 0, which GeomRenderTextureVizo loads.
  VornGL::TARExtension::SetTexCoordGen(0, GX_TG_MTX2x4, GX_TG_POS, GX_TEXMTX0, false, GX_PTIDENTITY);
  VornGL::TARExtension::SetNumTexGens(1);
  if (!TwoPalettes(tar)) {
    TevStage& s0 = Stage(0);
    s0.SetTextureMapAndUVs(0, 0);
    // Over the two stages colour becomes T x C0 x C1 + C2, while alpha becomes T x A0 x A1 with
    // nothing added.
    s0.SetColourIn(GX_CC_ZERO, GX_CC_TEXC, GX_CC_C0, GX_CC_ZERO);
    s0.SetAlphaIn(GX_CA_ZERO, GX_CA_TEXA, GX_CA_A0, GX_CA_ZERO);
    TevStage& s1 = Stage(1);
    NoTexture(1, GX_TEXMAP_NULL, GX_TEXCOORD_NULL);
    s1.SetColourIn(GX_CC_ZERO, GX_CC_CPREV, GX_CC_C1, GX_CC_C2);
    s1.SetAlphaIn(GX_CA_ZERO, GX_CA_APREV, GX_CA_A1, GX_CA_ZERO);
    TevStage::SetNumActiveStages(2);
  } else {
    // K0 and K1 serve as channel masks for the lerps below: full red and full green.
    SetKColour(0, 255, 0, 0, 0);
    SetKColour(1, 0, 255, 0, 0);
    TevStage& s0 = Stage(0);
    s0.SetTextureMapAndUVs(1, 0);
    // The green mask picks the texel's alpha for green and leaves its intensity in red and blue.
    // Alpha is zero for now because stage 1 supplies it.
    s0.SetColourIn(GX_CC_TEXC, GX_CC_TEXA, GX_CC_KONST, GX_CC_ZERO);
    s0.SetKColourSel(GX_TEV_KCSEL_K1);
    s0.SetAlphaIn(GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO);
    TevStage& s1 = Stage(1);
    s1.SetTextureMapAndUVs(0, 0);
    // The red mask replaces red alone with the intensity of map 0. If map 1 gives intensity 30 and
    // alpha 90, and map 0 gives 200 and 128, the result is red 200, green 90, blue 30, alpha 128.
    s1.SetColourIn(GX_CC_CPREV, GX_CC_TEXC, GX_CC_KONST, GX_CC_ZERO);
    s1.SetKColourSel(GX_TEV_KCSEL_K0);
    s1.SetAlphaIn(GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_TEXA);
    TevStage& s2 = Stage(2);
    NoTexture(2, GX_TEXMAP_NULL, GX_TEXCOORD_NULL);
    // From here on the merged colour goes through the same multiplies and addition as in the plain
    // path.
    s2.SetColourIn(GX_CC_ZERO, GX_CC_CPREV, GX_CC_C0, GX_CC_ZERO);
    s2.SetAlphaIn(GX_CA_ZERO, GX_CA_APREV, GX_CA_A0, GX_CA_ZERO);
    TevStage& s3 = Stage(3);
    NoTexture(3, GX_TEXMAP_NULL, GX_TEXCOORD_NULL);
    s3.SetColourIn(GX_CC_ZERO, GX_CC_CPREV, GX_CC_C1, GX_CC_C2);
    s3.SetAlphaIn(GX_CA_ZERO, GX_CA_APREV, GX_CA_A1, GX_CA_ZERO);
    TevStage::SetNumActiveStages(4);
  }
  VizoDiffuse(prim, kFields);
  // A wrap of -1 leaves the texture's own clamp mode alone.
  if (prim->GetRenderMethod()->mpPCodeData->changeFlags[0]) BindTexture(tar, 0, -1);
  VizoDraw(prim, kFields);
}

void ModelRenderTextureVizo(GeoPrim* prim) { VizoModelRender(prim, kFields, false); }

}  // namespace

BRISKO_METHOD_RECORD(TextureVizo, 1, RenderTextureVizo, GeomRenderTextureVizo, ModelRenderTextureVizo,
                     0x04, 0x00, 0x00, 0x00)
