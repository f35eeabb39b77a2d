// The video display: draws decoded movie pictures as one screen-aligned quad,
// holding the frame it shows until the next one replaces it. The planes are
// bound in place as three 8-bit textures; the YUV swizzler makes the picture.
#pragma once

#include <cstdint>

#include "movie/vidpbase.h"
#include "sdk/gx/gx.h"

struct GXRenderModeObj;
struct tBigYUVSwizzler;
namespace VornGL {
class Device;
class RenderContext;
}  // namespace VornGL

class GCHW_VD {
 public:
  GCHW_VD(VIDP::DECODER* decoder, VIDP::FRAME* first, const GXRenderModeObj* mode);
  virtual ~GCHW_VD();
  GCHW_VD(const GCHW_VD&) = delete;
  GCHW_VD& operator=(const GCHW_VD&) = delete;
  virtual void SetPosition(float x, float y, float z);
  virtual void SetScale(float sx, float sy);
  virtual void Draw(VIDP::FRAME* frame);
  virtual void ReDraw();
  virtual void CompleteDraw() {}

  float Left() const { return mLeft; }
  float Top() const { return mTop; }
  float Right() const { return mRight; }
  float Bottom() const { return mBottom; }
  const VIDP::FRAME* Held() const { return mFrame; }
  // The Y texture's size (the chroma textures are half of each).
  int TextureWidth() const { return mTexWidth; }
  int TextureHeight() const { return mTexHeight; }

 private:
  void iDraw();
  // Points the three textures at the held frame's planes and gives the
  // texture coordinates of its kind (left, top, right, bottom); false when
  // the frame does not fit the first frame's sizes.
  bool BindPlanes(float st[4]);

  VIDP::DECODER* mDecoder;
  tBigYUVSwizzler* mSwizzler = nullptr;
  GXTexObj mY{}, mU{}, mV{};
  int mTexWidth = 0;
  int mTexHeight = 0;
  VIDP::FRAME* mFrame = nullptr;
  float mWidth = 0.0f;
  float mHeight = 0.0f;
  float mZ = 0.0f;
  float mLeft = 0.0f;
  float mTop = 0.0f;
  float mRight = 0.0f;
  float mBottom = 0.0f;
  float mScaleX = 1.0f;
  float mScaleY = 1.0f;
  uint16_t mFbWidth = 640;
  uint16_t mEfbHeight = 480;
};

namespace VIDP {
GCHW_VD* VornGL_VD_create(DECODER* decoder, FRAME* first, VornGL::Device* device, VornGL::RenderContext* context);
}
