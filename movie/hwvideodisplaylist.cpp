/*
 * Shows a decoded frame by pointing three 8-bit textures at its planes, letting the swizzler make
 * a colour picture of them and drawing that on a quad. The constructor fixes the texture sizes and
 * a centred position from the first frame; SetPosition and SetScale can move the quad later. Draw
 * takes over a frame and ReDraw repeats the held one, both through iDraw, which binds, sets up,
 * draws and then puts the saved render state back. A held frame returns to the decoder when it is
 * replaced or the display is destroyed, so the decoder must outlive the display.
 */
#include "movie/hwvideodisplaylist.h"

#include <cstring>

#include "foundation/system/creates.h"
#include "foundation/system/printstr.h"
#include "graphics/runtime/device.h"
#include "graphics/runtime/rendercontext.h"
#include "graphics/runtime/state.h"
#include "graphics/runtime/tar.h"
#include "graphics/runtime/tevstage.h"
#include "movie/bigyuvswizzler.h"
#include "movie/vidp_mad_codec.h"
#include "movie/vidp_vp6_codec.h"
#include "sdk/gx/gx.h"

using namespace VornGL;

namespace {
// Border on each side of a VP6 luma plane, in samples; the chroma planes have half of it, 24.
constexpr int kVp6Border = 48;
}

GCHW_VD::GCHW_VD(VIDP::DECODER* decoder, VIDP::FRAME* first, const GXRenderModeObj* mode) : mDecoder(decoder) {
  const int w = first != nullptr ? first->GetWidth() : 0;
  const int h = first != nullptr ? first->GetHeight() : 0;
  mWidth = float(w);
  mHeight = float(h);
  const bool vp6 = first != nullptr && first->kind == 3;
  const int placeW = vp6 ? w + 2 * kVp6Border : w;
  const int placeH = vp6 ? h + 2 * kVp6Border : h;
  if (mode != nullptr) {
    mFbWidth = mode->fbWidth;
    mEfbHeight = mode->efbHeight;
  }
  // Centres the picture in the frame buffer. A 512 x 384 frame of kind 1 on 640 x 480 gets left
  // 64, top 48, right 576 and bottom 432.
  mLeft = float((int(mFbWidth) - placeW) / 2);
  mTop = float((int(mEfbHeight) - placeH) / 2);
  mRight = mLeft + float(placeW);
  mBottom = mTop + float(placeH);
  // A VP6 texture spans the planes' stride, borders and all; its rows start
  // below the top border.
  mTexWidth = placeW;
  mTexHeight = h;
  const uint16_t tw = uint16_t(mTexWidth), th = uint16_t(mTexHeight);
  // Only size and format are set here. The data pointers stay null until BindPlanes fills them in
  // for each draw.
  GXInitTexObjCI(&mY, nullptr, tw, th, GX_TF_C8, GX_CLAMP, GX_CLAMP, GX_FALSE, 2);
  GXInitTexObjCI(&mU, nullptr, uint16_t(tw / 2), uint16_t(th / 2), GX_TF_C8, GX_CLAMP, GX_CLAMP, GX_FALSE, 0);
  GXInitTexObjCI(&mV, nullptr, uint16_t(tw / 2), uint16_t(th / 2), GX_TF_C8, GX_CLAMP, GX_CLAMP, GX_FALSE, 1);
  for (GXTexObj* t : {&mY, &mU, &mV})
    GXInitTexObjLOD(t, GX_NEAR, GX_NEAR, 0.0f, 0.0f, 0.0f, GX_FALSE, GX_FALSE, GX_ANISO_1);
  if (first != nullptr) mSwizzler = NEW_tBigYUVSwizzlerTexture(&mY, &mV, &mU);
}

GCHW_VD::~GCHW_VD() {
  DELETE_tBigYUVSwizzler(mSwizzler);
  if (mFrame != nullptr) mDecoder->ReleaseFrame(mFrame);
}

void GCHW_VD::SetPosition(float x, float y, float z) {
  mLeft = x;
  mTop = y;
  mZ = z;
  // The far edges are worked out again from the unscaled size, so position and scale can be set in
  // either order. With x 10, width 320 and scale 2 the right edge is 650.
  mRight = x + mWidth * mScaleX;
  mBottom = y + mHeight * mScaleY;
}

void GCHW_VD::SetScale(float sx, float sy) {
  mScaleX = sx;
  mScaleY = sy;
  mRight = mLeft + mWidth * sx;
  mBottom = mTop + mHeight * sy;
}

void GCHW_VD::Draw(VIDP::FRAME* frame) {
  // The old frame is released before the new one is stored, so the caller must not pass the frame
  // already held. A null frame leaves nothing held, and iDraw then draws nothing.
  if (mFrame != nullptr) mDecoder->ReleaseFrame(mFrame);
  mFrame = frame;
  iDraw();
}

void GCHW_VD::ReDraw() { iDraw(); }

bool GCHW_VD::BindPlanes(float st[4]) {
  if (mFrame == nullptr) return false;
  const int w = int(mWidth), h = int(mHeight);
  // Later pictures of another size are read with the first picture's sizes.
  if (mFrame->GetWidth() != w || mFrame->GetHeight() != h) return false;
  if (mFrame->kind == 1) {
    auto* f = static_cast<VIDP::MAD_FRAME*>(mFrame);
    GXInitTexObjData(&mY, f->Y());
    GXInitTexObjData(&mU, f->U());
    GXInitTexObjData(&mV, f->V());
    // These planes have no border, so the whole texture is shown, top row first.
    st[0] = 0.0f, st[1] = 0.0f, st[2] = 1.0f, st[3] = 1.0f;
    return true;
  }
  if (mFrame->kind == 3) {
    uint8_t* planes = static_cast<VIDP::VP6_FRAME*>(mFrame)->Planes();
    if (planes == nullptr) return false;
    // The planes lie one after another, Y, U, V, borders included. For a 320 x 240 picture W is
    // 416, H 336 and cW 208, so U starts at 139776 and V at 174720. Each texture then skips its
    // top border, 48 rows of Y (19968 bytes) or 24 of chroma.
    const int W = mTexWidth, H = h + 2 * kVp6Border, cW = W / 2, cb = kVp6Border / 2;
    uint8_t* u = planes + W * H;
    uint8_t* v = u + cW * (H / 2);
    GXInitTexObjData(&mY, planes + kVp6Border * W);
    GXInitTexObjData(&mU, u + cb * cW);
    GXInitTexObjData(&mV, v + cb * cW);
    // The side borders are cut off, and the picture is stored bottom-up.
    st[0] = float(kVp6Border) / float(W), st[1] = 1.0f, st[2] = float(W - kVp6Border) / float(W), st[3] = 0.0f;
    return true;
  }
  return false;
}

void GCHW_VD::iDraw() {
  float st[4];
  if (!BindPlanes(st)) return;
  GeoPrimStateExtension saved;
  // Copies the current state words before the set-up below changes them, so that the last line can
  // put them back.
  saved.mWord0 = GeoPrimStateExtension::gCurrentCompactState[0];
  saved.mWord1 = GeoPrimStateExtension::gCurrentCompactState[1];
  if (!tBigYUVSwizzler_DrawSetup(mSwizzler, &mY, &mV, &mU)) return;
  GeoPrimStateExtension state;
  state.SetPrimitiveType(PRIM_QUADS);
  state.SetCullEnable(false);
  // Opaque, with no depth test or depth writes, the quad covers what was drawn before it and
  // leaves the depth buffer as it was. Without culling, its winding does not matter.
  state.SetTransparencyMethod(TRANSPARENCY_OPAQUE);
  state.SetAlphaBlendMode(BLEND_OPAQUE);
  state.SetZWritesEnable(false);
  state.SetDepthTestMethod(DEPTH_ALWAYS);
  state.Use();
  GXSetCurrentMtx(GX_IDENTITY);
  GeoPrimStateExtension::SetCurrentVertex((1u << 9) | (1u << 12) | (1u << 14), GX_DIRECT);
  // Format 0 must match what the loop below sends for each vertex: three floats, one packed
  // colour, two floats. Change both together.
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
  GXSetNumChans(1);
  GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_REG, GX_SRC_VTX, 0, GX_DF_NONE, GX_AF_NONE);
  const float corners[4][4] = {{mLeft, mTop, st[0], st[1]},
                               {mRight, mTop, st[2], st[1]},
                               {mRight, mBottom, st[2], st[3]},
                               {mLeft, mBottom, st[0], st[3]}};
  GXBegin(GX_QUADS, GX_VTXFMT0, 4);
  for (const auto& k : corners) {
    GXPosition3f32(k[0], k[1], mZ);
    // White keeps the picture's own colours, since the texture stage multiplies by this value.
    GXColor1u32(0xFFFFFFFFu);
    GXTexCoord2f32(k[2], k[3]);
  }
  GXEnd();
  // The direct calls above went around the state tracking, so it is marked uninitialised before
  // the saved state is used again.
  GeoPrimStateExtension::gStateInitialized = false;
  saved.Use();
}

namespace VIDP {
GCHW_VD* VornGL_VD_create(DECODER* decoder, FRAME* first, VornGL::Device*, VornGL::RenderContext* context) {
  // Without a context or its extension the mode stays null, and the display centres on its default
  // 640 x 480.
  GXRenderModeObj* mode = nullptr;
  if (context != nullptr) {
    void* xfb = nullptr;
    if (RenderContextExtension* ext = context->GetExtension()) ext->GetXfbInformation(xfb, mode);
  }
  return New<GCHW_VD>("GCHW_VD", decoder, first, mode);
}
}  // namespace VIDP
