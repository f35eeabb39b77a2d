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
  mLeft = float((int(mFbWidth) - placeW) / 2);
  mTop = float((int(mEfbHeight) - placeH) / 2);
  mRight = mLeft + float(placeW);
  mBottom = mTop + float(placeH);
  // The texture holds the picture without borders.
  mTexWidth = w;
  mTexHeight = h;
  mSwizzler = static_cast<tBigYUVSwizzler*>(VIDP::Alloc("VD::tBigSwizzler", int(sizeof(tBigYUVSwizzler)), 32));
  if (mSwizzler != nullptr) tBigYUVSwizzler_Build(mSwizzler);
  mTexObj = VIDP::Alloc("VD::TexObj", int(sizeof(GXTexObj)), 32);
  if (w > 0 && h > 0 && w % 4 == 0 && h % 4 == 0 && w <= 1024 && h <= 1024)
    mTexture = static_cast<uint8_t*>(VIDP::Alloc("VD::Texture", w * h * 4, 32));
  else if (first != nullptr)
    PRINT_string("GCHW_VD: cannot show a %dx%d picture\n", w, h);
}

GCHW_VD::~GCHW_VD() {
  // The graphics processor may still be reading the texture of the last draw.
  if (mTexture != nullptr) GXDrawDone();
  VIDP::Free(mSwizzler);
  VIDP::Free(mTexObj);
  VIDP::Free(mTexture);
  if (mFrame != nullptr) mDecoder->ReleaseFrame(mFrame);
}

void GCHW_VD::SetPosition(float x, float y, float z) {
  mLeft = x;
  mTop = y;
  mZ = z;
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
  if (mFrame != nullptr) mDecoder->ReleaseFrame(mFrame);
  mFrame = frame;
  if (Convert()) iDraw();
}

void GCHW_VD::ReDraw() {
  if (mFrame != nullptr && mTexture != nullptr) iDraw();
}

bool GCHW_VD::Convert() {
  if (mFrame == nullptr || mTexture == nullptr || mSwizzler == nullptr) return false;
  const int w = mTexWidth, h = mTexHeight;
  // The texture is rewritten in place: the previous draw must have read it.
  GXDrawDone();
  // Later pictures of another size are read with the first picture's sizes.
  if (mFrame->kind == 1) {
    auto* f = static_cast<VIDP::MAD_FRAME*>(mFrame);
    if (f->GetWidth() != w || f->GetHeight() != h) return false;
    tBigYUVSwizzler_Convert(mSwizzler, f->Y(), w, f->U(), f->V(), w / 2, w, h, mTexture);
    return true;
  }
  if (mFrame->kind == 3) {
    auto* f = static_cast<VIDP::VP6_FRAME*>(mFrame);
    uint8_t* planes = f->Planes();
    if (planes == nullptr || f->GetWidth() != w || f->GetHeight() != h) return false;
    const int W = w + 2 * kVp6Border, H = h + 2 * kVp6Border, cW = W / 2, cb = kVp6Border / 2;
    const uint8_t* y = planes + (kVp6Border + h - 1) * W + kVp6Border;
    const uint8_t* u = planes + W * H + (cb + h / 2 - 1) * cW + cb;
    const uint8_t* v = planes + W * H + cW * (H / 2) + (cb + h / 2 - 1) * cW + cb;
    // Stored bottom-up: read from the last row upwards.
    tBigYUVSwizzler_Convert(mSwizzler, y, -W, u, v, -cW, w, h, mTexture);
    return true;
  }
  return false;
}

void GCHW_VD::iDraw() {
  auto* tex = static_cast<GXTexObj*>(mTexObj);
  if (tex == nullptr) return;
  DCFlushRange(mTexture, uint32_t(mTexWidth * mTexHeight * 4));
  GXInitTexObj(tex, mTexture, uint16_t(mTexWidth), uint16_t(mTexHeight), GX_TF_RGBA8, GX_CLAMP, GX_CLAMP, GX_FALSE);
  GXInitTexObjLOD(tex, GX_NEAR, GX_NEAR, 0.0f, 0.0f, 0.0f, GX_FALSE, GX_FALSE, GX_ANISO_1);

  GeoPrimStateExtension saved;
  saved.mWord0 = GeoPrimStateExtension::gCurrentCompactState[0];
  saved.mWord1 = GeoPrimStateExtension::gCurrentCompactState[1];
  GeoPrimStateExtension state;
  state.SetPrimitiveType(PRIM_QUADS);
  state.SetCullEnable(false);
  state.SetTransparencyMethod(TRANSPARENCY_OPAQUE);
  state.SetAlphaBlendMode(BLEND_OPAQUE);
  state.SetZWritesEnable(false);
  state.SetDepthTestMethod(DEPTH_ALWAYS);
  state.Use();
  GXSetCurrentMtx(GX_IDENTITY);
  GeoPrimStateExtension::SetCurrentVertex((1u << 9) | (1u << 12) | (1u << 14), GX_DIRECT);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
  // One stage: the converted texture times the white vertex colour.
  TevStage::ResetToDefault();
  TevStage::SetHardware();
  TARExtension::SetTexCoordGen(0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY, false, GX_PTIDENTITY);
  TARExtension::SetNumTexGens(1);
  GXSetNumChans(1);
  GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_REG, GX_SRC_VTX, 0, GX_DF_NONE, GX_AF_NONE);
  GXLoadTexObj(tex, GX_TEXMAP0);
  const float corners[4][4] = {
      {mLeft, mTop, 0.0f, 0.0f}, {mRight, mTop, 1.0f, 0.0f}, {mRight, mBottom, 1.0f, 1.0f}, {mLeft, mBottom, 0.0f, 1.0f}};
  GXBegin(GX_QUADS, GX_VTXFMT0, 4);
  for (const auto& k : corners) {
    GXPosition3f32(k[0], k[1], mZ);
    GXColor1u32(0xFFFFFFFFu);
    GXTexCoord2f32(k[2], k[3]);
  }
  GXEnd();
  GeoPrimStateExtension::gStateInitialized = false;
  saved.Use();
}

namespace VIDP {
GCHW_VD* VornGL_VD_create(DECODER* decoder, FRAME* first, VornGL::Device*, VornGL::RenderContext* context) {
  GXRenderModeObj* mode = nullptr;
  if (context != nullptr) {
    void* xfb = nullptr;
    if (RenderContextExtension* ext = context->GetExtension()) ext->GetXfbInformation(xfb, mode);
  }
  return New<GCHW_VD>("GCHW_VD", decoder, first, mode);
}
}  // namespace VIDP
