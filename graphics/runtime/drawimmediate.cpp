/*
 * Builds vertices straight into the current frame's volatile buffer and draws them as a GX display
 * list. Begin sets the vertex layout and reserves a three-byte header plus one vertex slot; the
 * Add calls fill that slot from its end towards its start, and AddCoord closes it and opens the
 * next. End completes the list, sets state, texture, matrix and colour channel, and calls it.
 * Vertex type and texture must be set before Begin and kept until End, and both must see the same
 * volatile buffer.
 */
#include "graphics/runtime/drawimmediate.h"

#include <cstring>
#include <initializer_list>

#include "foundation/system/creates.h"
#include "foundation/system/printstr.h"
#include "graphics/runtime/allocator.h"
#include "graphics/runtime/device.h"
#include "graphics/runtime/pcode.h"
#include "graphics/runtime/rendercontext.h"
#include "graphics/runtime/tar.h"
#include "graphics/runtime/tevstage.h"
#include "graphics/runtime/transform.h"
#include "graphics/runtime/viewport.h"
#include "sdk/gx/gx.h"
#include "sdk/os/os.h"

namespace VornGL {

namespace {

const MATRIX4 kIdentity = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

// frac counts the fractional bits of the fixed-point formats, so a GX_S16 position with 15 holds
// 0.5 as 16384, while a normal with 14 holds 1.0 as 16384. bytes is what the attribute adds to the
// stride.
struct Group {
  int flag;
  GXAttr attr;
  GXCompCnt count;
  GXCompType type;
  uint8_t frac;
  int bytes;
};
// Each group in vertex order; within a group the first flag that is set wins.
constexpr Group kPositions[] = {{0x2000, GX_VA_POS, GX_POS_XYZ, GX_F32, 0, 12},
                                {0x1000, GX_VA_POS, GX_POS_XYZ, GX_S16, 15, 6},
                                {0x0800, GX_VA_POS, GX_POS_XYZ, GX_S8, 7, 3}};
constexpr Group kNormals[] = {{0x0400, GX_VA_NRM, GX_NRM_XYZ, GX_F32, 0, 12},
                              {0x0200, GX_VA_NRM, GX_NRM_XYZ, GX_S16, 14, 6},
                              {0x0100, GX_VA_NRM, GX_NRM_XYZ, GX_S8, 6, 3}};
constexpr Group kColours[] = {{0x0080, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0, 4},
                              {0x0040, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA6, 0, 3},
                              {0x0020, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA4, 0, 2},
                              {0x0010, GX_VA_CLR0, GX_CLR_RGB, GX_RGB8, 0, 3},
                              {0x0008, GX_VA_CLR0, GX_CLR_RGB, GX_RGB565, 0, 2}};
constexpr Group kUVs[] = {{0x0004, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0, 8},
                          {0x0002, GX_VA_TEX0, GX_TEX_ST, GX_U16, 15, 4},
                          {0x0001, GX_VA_TEX0, GX_TEX_ST, GX_U8, 7, 2}};

template <size_t N> const Group* Pick(const Group (&groups)[N], int type) {
  for (const Group& g : groups)
    if (type & g.flag) return &g;
  return nullptr;
}

// Shifts give the console's big-endian order whatever the host's byte order: 1.0f, bits
// 0x3F800000, becomes 3F 80 00 00.
void PutBE32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 24);
  p[1] = uint8_t(v >> 16);
  p[2] = uint8_t(v >> 8);
  p[3] = uint8_t(v);
}

}  // namespace

void* DrawImmediate::operator new(std::size_t size) noexcept {
  return VornGLInternal::VornGLMalloc(static_cast<unsigned>(size), "VornGL::DrawImmediate");
}
void DrawImmediate::operator delete(void* p, std::size_t size) {
  VornGLInternal::VornGLFree(p, static_cast<unsigned>(size));
}

DrawImmediate::DrawImmediate()
    : mStateFlag(false),
      mpTexture(nullptr),
      mLocalMatrix(kIdentity),
      mLocalMatrixFlag(false),
      mVertexType(0),
      mVertexCount(0),
      mpListStart(nullptr),
      mpCursor(nullptr),
      mpVertexEnd(nullptr),
      mStride(0),
      mUScale(1.0f),
      mVScale(1.0f),
      mOverflow(false),
      mRepeatNext(false) {}

void DrawImmediate::SetState(const GeoPrimState* state) {
  if (state == nullptr) {
    mStateFlag = false;
    return;
  }
  mState.mWord0 = state->mWord0;
  mState.mWord1 = state->mWord1;
  mStateFlag = true;
}

GeoPrimState* DrawImmediate::GetState() {
  mStateFlag = true;
  return &mState;
}

void DrawImmediate::SetLocalMatrix(const MATRIX4* matrix) {
  if (matrix == nullptr) {
    mLocalMatrixFlag = false;
    return;
  }
  mLocalMatrix = *matrix;
  mLocalMatrixFlag = true;
}

void DrawImmediate::Begin(PrimitiveType type) {
  GeoPrimStateExtension::ClearVertexDesc();
  mStride = 0;
  for (const Group* g : {Pick(kPositions, mVertexType), Pick(kNormals, mVertexType), Pick(kColours, mVertexType),
                         Pick(kUVs, mVertexType)}) {
    if (g == nullptr) continue;
    GeoPrimStateExtension::SetVertexDesc(g->attr, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT6, g->attr, g->count, g->type, g->frac);
    mStride += g->bytes;
  }
  if (mStateFlag) mState.SetPrimitiveType(type);
  mUScale = mVScale = 1.0f;
  // Screen vertices give texture coordinates in texels: with a shape 256 wide, u = 128 becomes
  // 0.5. A zero size leaves the scale at 1 instead of dividing by zero.
  if ((mVertexType & VT_SCREEN) && mpTexture != nullptr && mpTexture->GetShape() != nullptr) {
    const SHAPE* s = mpTexture->GetShape();
    if (s->width.get() != 0) mUScale = 1.0f / static_cast<float>(s->width.get());
    if (s->height.get() != 0) mVScale = 1.0f / static_cast<float>(s->height.get());
  }
  mVertexCount = 0;
  mOverflow = false;
  mRepeatNext = false;
  VolatileBuffer* vb = RenderContextExtension::GetCurrentVolatileBuffer();
  mpListStart = vb != nullptr ? static_cast<uint8_t*>(vb->Reserve(3 + static_cast<unsigned>(mStride))) : nullptr;
  if (mpListStart == nullptr) {
    // Nowhere to write: the vertices go to a scratch vertex and nothing is drawn.
    static uint8_t sDiscard[64];
    mOverflow = true;
    // The largest layout is 12 + 12 + 4 + 8 = 36 bytes, so a vertex of any type fits the 64-byte
    // scratch.
    mpCursor = mpVertexEnd = sDiscard + mStride;
    return;
  }
  mpListStart[0] = static_cast<uint8_t>(static_cast<unsigned>(type) | GX_VTXFMT6);
  // With F32 position, RGBA8 colour and F32 texture coordinates the stride is 24: the cursor
  // starts at offset 24 of the slot, the coordinates go to 16, the colour to 12 and the position
  // to 0.
  mpCursor = mpVertexEnd = mpListStart + 3 + mStride;
}

void DrawImmediate::PutFloat(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  PutBE32(mpCursor, u);
}

// mpVertexEnd - mStride is the first byte of the open slot; an attribute starting before it would
// overwrite the header or the previous vertex.
bool DrawImmediate::Room(int n) const { return mpCursor - n >= mpVertexEnd - mStride; }

void DrawImmediate::AddUV(float u, float v) {
  if (!Room(8)) return;
  mpCursor -= 8;
  PutFloat(u * mUScale);
  // PutFloat leaves the cursor alone, so it steps on for v and then returns to the attribute's
  // first byte, where the next one added must end.
  mpCursor += 4;
  PutFloat(v * mVScale);
  mpCursor -= 4;
}

void DrawImmediate::AddColour(unsigned colour) {
  if (!Room(4)) return;
  mpCursor -= 4;
  PutBE32(mpCursor, colour);
}

void DrawImmediate::AddCoord(const COORD3& p) {
  // Attributes the vertex type lacks have no place: they are not written.
  if (!Room(12)) {
    CloseVertex();
    return;
  }
  mpCursor -= 12;
  PutFloat(p.x);
  mpCursor += 4;
  PutFloat(p.y);
  mpCursor += 4;
  PutFloat(p.z);
  mpCursor -= 8;
  CloseVertex();
}

void DrawImmediate::AddCoord(const COORD4& p) { AddCoord(COORD3(p.x, p.y, p.z)); }

void DrawImmediate::CloseVertex() {
  if (mOverflow) {
    mpCursor = mpVertexEnd;  // keep writing over the same vertex
    return;
  }
  VolatileBuffer* vb = RenderContextExtension::GetCurrentVolatileBuffer();
  // mpWrite is already the end of the slot just filled, so this asks for room for one more; even
  // the last vertex of a primitive needs that spare slot.
  if (vb->mpWrite + mStride > vb->mpStart + vb->mSize) {
    PRINT_string(PRINT_CH_GRAPHICS, "VornGL::DrawImmediate: volatile buffer full, primitive dropped\n");
    mOverflow = true;
    mpCursor = mpVertexEnd;  // rewrite the last reserved vertex; nothing is drawn
    return;
  }
  ++mVertexCount;
  vb->mpWrite += mStride;
  mpCursor = mpVertexEnd = vb->mpWrite;
  if (mRepeatNext) {
    // Cleared first, because RepeatLastVertex comes back into CloseVertex and would otherwise
    // repeat until the buffer is full.
    mRepeatNext = false;
    RepeatLastVertex();
  }
}

// The vertex closed last lies just before the slot the next one is written in.
void DrawImmediate::RepeatLastVertex() {
  if (mVertexCount == 0 || mOverflow) return;
  std::memcpy(mpVertexEnd - mStride, mpVertexEnd - 2 * mStride, static_cast<size_t>(mStride));
  CloseVertex();
}

void DrawImmediate::JoinStrip() {
  if (mVertexCount == 0 || mOverflow) return;
  // Taken before the repeats change the count. After 5 vertices two copies make 7, the next
  // strip's first vertex lands at index 7 and its copy at 8, so the new strip starts at an even
  // index; after 4, one copy makes it start at 6.
  const bool odd = (mVertexCount & 1) != 0;
  RepeatLastVertex();
  if (odd) RepeatLastVertex();
  mRepeatNext = true;
}

void DrawImmediate::End() {
  if (mpListStart == nullptr) {
    mVertexCount = 0;
    mpCursor = nullptr;
    mOverflow = false;
    return;
  }
  VolatileBuffer* vb = RenderContextExtension::GetCurrentVolatileBuffer();
  mpListStart[1] = static_cast<uint8_t>(mVertexCount >> 8);
  mpListStart[2] = static_cast<uint8_t>(mVertexCount);
  // For 3 vertices of stride 24 in a list starting on a 32-byte boundary, the data ends at 75, the
  // spare slot at 99 and the list at 128. Bytes 75 to 127 become zeros, which GX reads as
  // no-operations; without them it would take leftovers in the spare slot for commands.
  uint8_t* lastEnd = mpListStart + 3 + mVertexCount * mStride;
  const uintptr_t endAddress = (reinterpret_cast<uintptr_t>(vb->mpWrite) + 31u) & ~uintptr_t{31};
  uint8_t* listEnd = reinterpret_cast<uint8_t*>(endAddress);
  if (listEnd > vb->mpStart + vb->mSize) listEnd = vb->mpStart + vb->mSize;
  if (listEnd > lastEnd) std::memset(lastEnd, 0, static_cast<size_t>(listEnd - lastEnd));
  vb->mpWrite = listEnd;
  // The graphics processor reads main memory, not the data cache, so the list is written back
  // before it is called.
  DCStoreRangeNoSync(mpListStart, static_cast<uint32_t>(listEnd - mpListStart));

  const bool screen = (mVertexType & VT_SCREEN) != 0;
  if (mStateFlag) {
    if (screen) {
      mState.SetDepthTestMethod(DEPTH_ALWAYS);
      mState.SetZWritesEnable(false);
    }
    mState.Use();
  }
  TevStage::ResetToDefault();
  TARExtension::ResetTexCoordGens();
  const bool hasUV = Pick(kUVs, mVertexType) != nullptr;
  if (mpTexture != nullptr) {
    mpTexture->Use();
    if (hasUV) {
      TARExtension::SetTexCoordGen(0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY, false, GX_PTIDENTITY);
      TARExtension::SetNumTexGens(1);
    } else {
      TARExtension::SetNumTexGens(0);
    }
  } else {
    TARExtension::SetNumTexGens(0);
    TevStage& s = TevStages::gTevStages[0];
    s.SetTextureMapAndUVs(GX_TEXMAP_NULL, GX_TEXCOORD_NULL);
    // The stage adds its last input to a blend of the first three; with those zero, the rasterised
    // colour passes through unchanged.
    s.SetColourIn(GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_RASC);
    s.SetAlphaIn(GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_RASA);
  }
  RenderContextBase* context = Device::GetCurrentContextStatic();
  RenderContextExtension* ext = context != nullptr ? context->GetExtension() : nullptr;
  if (screen) {
    if (ext != nullptr) ext->BeginScreenSpaceOrthographicView();
    if (!mStateFlag) {
      GXSetZMode(GX_FALSE, GX_ALWAYS, GX_FALSE);
      GeoPrimStateExtension::gStateInitialized = false;
    }
    GXSetCurrentMtx(GX_IDENTITY);
  } else if (mLocalMatrixFlag) {
    Transform m;
    m.BuildMatrix(&mLocalMatrix);
    ViewPort* vp = context != nullptr ? context->GetCurrentViewPort() : nullptr;
    if (vp != nullptr) m.AppendMatrix(&vp->GetViewMatrix());
    float mtx[3][4];
    // Transform keeps the translation in row 3 and GX in column 3, so the copy swaps rows and
    // columns.
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 4; ++c) mtx[r][c] = m.m[c][r];
    GXLoadPosMtxImm(mtx, GX_PNMTX0);
    GXSetCurrentMtx(GX_PNMTX0);
  }
  GXSetChanMatColor(GX_COLOR0A0, GXColor{255, 255, 255, 255});
  // A vertex type with normals leaves the channel controls as they were, so lighting set up
  // beforehand applies. Without normals lighting is off and the output is the material: the vertex
  // colour, or the white register.
  if (Pick(kNormals, mVertexType) == nullptr) {
    GXSetChanAmbColor(GX_COLOR0A0, GXColor{255, 255, 255, 255});
    GXSetNumChans(1);
    const GXColorSrc material = Pick(kColours, mVertexType) != nullptr ? GX_SRC_VTX : GX_SRC_REG;
    GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_REG, material, 0, GX_DF_CLAMP, GX_AF_NONE);
    GXSetChanCtrl(GX_COLOR1A1, GX_FALSE, GX_SRC_REG, GX_SRC_REG, 0, GX_DF_NONE, GX_AF_NONE);
  }
  if (mVertexCount != 0 && !mOverflow) {
    TevStage::SetHardware();
    VornGLInternal::CallDisplayList(mpListStart, static_cast<unsigned>(listEnd - mpListStart), false);
  }
  if (screen && ext != nullptr) ext->EndScreenSpaceOrthographicView();
  mVertexCount = 0;
  mpListStart = nullptr;
  mpCursor = nullptr;
  // Overflowed() loses its answer here, so callers must ask before End.
  mOverflow = false;
  mRepeatNext = false;
}

}  // namespace VornGL
