// Textured surfaces whose coordinates scroll through a texture matrix.
#include "graphics/runtime/tar.h"
#include "graphics/shaders/shadercommon.h"

using VornGL::GeoPrim;
using VornGL::TevStage;
using namespace VornGLShaders;

// Draws a texture with a matrix taken from each primitive's own data. Stages asks for the shared
// plain texture stages and ignores the primitive, while AnimateUVs points coordinate 0 at
// GX_TEXMTX0 and fills that matrix.
const char* const BriskoAnimatedTexture_FieldNames[] = {"Parameters", "MVMatrix", "Coordinates", "Colours", "UVs", "textureMatrixPalette", "Texture", "AlphaScaleValue", "State", nullptr};
const int BriskoAnimatedTexture_FieldSizes[] = {16, 64, 12, 4, 8, 4, 92, 4, 8};

namespace {

// Each primitive scrolls its coordinates through its own texture matrix.
void AnimateUVs(GeoPrim* prim, const Fields& f) {
  VornGL::TARExtension::SetTexCoordGen(0, GX_TG_MTX2x4, GX_TG_TEXCOORD0, GX_TEXMTX0, false, GX_PTIDENTITY);
  VornGL::TARExtension::SetNumTexGens(1);
  // The field holds a 4-byte pointer, not the matrix, so two reads are checked: the pointer, then
  // the 64 bytes it leads to. If either fails, GX_TEXMTX0 keeps what it held.
  const void* p = Data(prim, f.textureMatrixPalette);
  if (!VornGLInternal::Readable(p, 4)) return;
  const void* matrix = VornGLInternal::FieldPointer(p);
  if (!VornGLInternal::Readable(matrix, 64)) return;
  MATRIX4 t;
  VornGLInternal::FieldMatrix(matrix, t);
  float g[3][4];
  ToGX(t, g);
  // GX_MTX2x4 loads just the first two rows of g.
  GXLoadTexMtxImm(g, GX_TEXMTX0, GX_MTX2x4);
}

void Stages(GeoPrim* prim, const Fields& f) {
  (void)prim;
  (void)f;
  PlainTextureStages();
}

GameMethod sInfo = {true, 0x5200, 3, SKIN_NONE, false, true, false, true, false, true,
                     {{&Fields::Texture, 0, 0}, {nullptr, 0, 0}, {nullptr, 0, 0}}, 1, Stages, AnimateUVs, {}};
}  // namespace

BRISKO_RENDER_METHOD(BriskoAnimatedTexture, 1, sInfo, 0x04, 0x00, 0x00, 0x00)
