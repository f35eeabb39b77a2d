/*
 * Prepares and issues the draws of the UI methods from a primitive's fields. VizoModelRender
 * resets the vertex and TEV state, loads the position matrix and colour registers and applies the
 * State; VizoDiffuse fills the register that stage 0 multiplies by. VizoDraw comes last, since it
 * sends the TEV stages to the hardware and its hand-built path draws with the primitive type that
 * VizoModelRender stored in the render method's PCodeData.
 */
#include "graphics/shaders/vizocommon.h"

#include "graphics/runtime/renderobjects.h"
#include "graphics/runtime/state.h"
#include "graphics/runtime/transform.h"

namespace VornGLShaders {

using VornGL::GeoPrim;
using VornGL::TevStage;
using VornGLInternal::FieldFloat;
using VornGLInternal::Readable;

uint8_t VizoChannel(float v) {
  // Written as a negated test so that NaN, which fails every comparison, ends here and never
  // reaches the cast to int.
  if (!(v > 0.0f)) return 0;
  if (v >= 1.0f) return 255;
  // v is now strictly between 0 and 1, so the cast cannot overflow; 0.5 gives 127.5 and is stored
  // as 127.
  return static_cast<uint8_t>(static_cast<int>(v * 255.0f));
}

namespace {
// On failure out keeps its value, so a caller puts its default there first and may ignore the
// result.
bool ReadColour(GeoPrim* prim, int field, GXColor& out) {
  const auto* p = static_cast<const uint8_t*>(Data(prim, field));
  if (!Readable(p, 16)) return false;
  out = GXColor{VizoChannel(FieldFloat(p)), VizoChannel(FieldFloat(p + 4)), VizoChannel(FieldFloat(p + 8)),
                VizoChannel(FieldFloat(p + 12))};
  return true;
}
}  // namespace

void VizoDiffuse(GeoPrim* prim, const VizoFields& f) {
  const uint32_t c = ReadWord(prim, f.MatDiffuseColour, 0xFFFFFFFFu);
  // Red sits in the word's top byte and alpha in its lowest: 0x80402010 becomes r 0x80, g 0x40, b
  // 0x20, a 0x10.
  GXSetTevColor(GX_TEVREG1, GXColor{uint8_t(c >> 24), uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)});
}

void VizoModelRender(GeoPrim* prim, const VizoFields& f, bool stage0) {
  VornGLInternal::PCodeData* pd = prim->GetRenderMethod()->mpPCodeData;
  GXSetChanAmbColor(GX_COLOR0A0, GXColor{255, 255, 255, 255});
  GXSetChanMatColor(GX_COLOR0A0, GXColor{255, 255, 255, 255});
  TevStage::ResetToDefault();
  VornGL::TARExtension::ResetTexCoordGens();
  // With 15 fraction bits a raw 16384 is 0.5, so positions span -1 to just under 1 before the
  // matrix scales them.
  VornGL::GeoPrimStateExtension::SetAttributeFormat(0, GX_VA_POS, GX_POS_XYZ, GX_S16, 15);
  VornGL::TARExtension::SetNumTexGens(0);
  GXSetNumChans(0);
  pd->indexesPerVertex = 1;
  pd->vertexMask = 0x200;
  VornGL::GeoPrimStateExtension::SetCurrentVertex(0x200, 0xFFFFFFFFu);
  pd->renderMethodFlag = 0;
  MATRIX4 mv, scale;
  // Both matrices are needed; if either can't be read, no position matrix is loaded here.
  if (ReadMatrix(prim, f.MVMatrix, mv) && ReadMatrix(prim, f.ScaleMatrix, scale)) {
    VornGL::Transform t;
    t.BuildMatrix(&mv);
    t.PrependMatrix(&scale);
    LoadPositionMatrix(*t.AsMatrix());
  }
  // These defaults change nothing: multiply by white, add zero. A field that can't be read
  // therefore leaves the colour as it was.
  GXColor r0{255, 255, 255, 255}, r2{0, 0, 0, 0};
  ReadColour(prim, f.ColourModulator, r0);
  ReadColour(prim, f.ColourTranslate, r2);
  GXSetTevColor(GX_TEVREG0, r0);
  GXSetTevColor(GX_TEVREG2, r2);
  // Without stage0 the stages stay as ResetToDefault left them, and the caller sets up its own
  // before VizoDraw.
  if (stage0) {
    // Colour = R0 x R1 + R2; alpha = R0 alpha x R1 alpha.
    TevStage& s = Stage(0);
    NoTexture(0, GX_TEXMAP_NULL, GX_TEXCOORD_NULL);
    // A stage computes d + (1 - c) * a + c * b, so a zero in the first input leaves c * b + d.
    s.SetColourIn(GX_CC_ZERO, GX_CC_C0, GX_CC_C1, GX_CC_C2);
    s.SetAlphaIn(GX_CA_ZERO, GX_CA_A0, GX_CA_A1, GX_CA_ZERO);
    TevStage::SetNumActiveStages(1);
  }
  GXSetNumChans(1);
  GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_REG, GX_SRC_REG, 0, GX_DF_CLAMP, GX_AF_NONE);
  GXSetChanCtrl(GX_COLOR1A1, GX_FALSE, GX_SRC_REG, GX_SRC_REG, 0, GX_DF_NONE, GX_AF_NONE);
  void* state = Data(prim, f.State);
  // Only a state the linker made: the pointer is file data.
  if (VornGLInternal::IsRenderObject(state, sizeof(VornGL::GeoPrimState), VornGLInternal::RenderObjectKind::kState)) {
    auto* s = static_cast<VornGL::GeoPrimStateExtension*>(state);
    // Gives the stored type a defined value even if the call below doesn't write one.
    VornGL::PrimitiveType type = VornGL::PRIM_TRIANGLES;
    s->GetPrimitiveType(type);
    pd->primitiveType = type;
    s->Use();
  }
}

void VizoDraw(GeoPrim* prim, const VizoFields& f) {
  VornGLInternal::PCodeData* pd = prim->GetRenderMethod()->mpPCodeData;
  TevStage::SetHardware();
  if (pd->defaultProgramUsed == 0) {
    if (pd->displayList != nullptr) VornGLInternal::CallDisplayList(pd->displayList, pd->displayListSize, pd->directCall != 0);
  } else {
    const uint32_t count = ReadWord(prim, f.Parameters, 0);
    // The draw uses 16-bit indexes, and each needs its own coordinate: a count of 6 with 4
    // coordinates draws nothing.
    if (count > 0 && count <= 0xFFFF && prim->Count(f.Coordinates) >= count) {
      VornGL::GeoPrimStateExtension::SetCurrentVertex(0x200, GX_INDEX16);
      VornGLInternal::DrawHandBuilt(static_cast<int>(count), static_cast<unsigned>(pd->primitiveType), 1, 0x200);
    }
  }
  // Runs on both paths, even when nothing was drawn.
  VornGLInternal::UndoVariations(pd);
}

}  // namespace VornGLShaders
