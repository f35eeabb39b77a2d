/*
 * Turns a block of up to eight lights into GX light objects and the settings of one lighting
 * channel. The setters only fill fields; nothing reaches the hardware until Use, which moves the
 * enabled lights into view space, loads them and points the channel at them. Use must therefore
 * run again after the block or the view changes. A separate helper places render-to-texture passes
 * in the frame buffer.
 */
#include "graphics/runtime/lights.h"

#include "graphics/runtime/device.h"
#include "graphics/runtime/rendercontext.h"
#include "graphics/runtime/transform.h"
#include "sdk/gx/gx.h"

namespace VornGL {

namespace {
// v must lie within 0 to 1, as nothing is clamped; the fraction is cut off, so 0.5 gives 127.
uint8_t Channel(float v) { return static_cast<uint8_t>(static_cast<int>(v * 255.0f)); }
}  // namespace

PositionalLightBlock::PositionalLightBlock()
    : mAmbient{128, 128, 128, 255}, mMaterial{255, 255, 255, 255}, mDiffuseFunction(GX_DF_CLAMP),
      mMaterialFromVertex(0), mAmbientFromVertex(0), mColourLighting(1), mAlphaLighting(0), mSecondChannel(0) {}

void PositionalLightBlock::SetColour(int light, const FloatColour& c) {
  uint8_t* out = mLights[light].colour;
  out[0] = Channel(c.r);
  out[1] = Channel(c.g);
  out[2] = Channel(c.b);
  out[3] = Channel(c.a);
}

void PositionalLightBlock::SetAmbientColour(const FloatColour& c) {
  mAmbient[0] = Channel(c.r);
  mAmbient[1] = Channel(c.g);
  mAmbient[2] = Channel(c.b);
  mAmbient[3] = Channel(c.a);
}

void PositionalLightBlock::SetPosition(int light, const COORD3& position) { mLights[light].position = position; }

// With the spot function off, Use ignores the light's direction and cutoff.
void PositionalLightBlock::SetPointLight(int light) {
  mLights[light].spotCutoff = 90.0f;
  mLights[light].spotFunction = GX_SP_OFF;
}

void PositionalLightBlock::Enable(int light, bool on) { mLights[light].enabled = on; }

void PositionalLightBlock::Use(const MATRIX4* view) const {
  Transform full, rotation;
  full.BuildMatrix(view);
  rotation = full;
  // Directions must turn with the view but not move: with a view shifted by (0, 0, -10), a light
  // at the origin goes to (0, 0, -10) while its direction (0, 0, -1) stays.
  rotation.m[3][0] = rotation.m[3][1] = rotation.m[3][2] = 0.0f;
  rotation.m[3][3] = 1.0f;
  uint32_t mask = 0;
  for (int i = 0; i < 8; ++i) {
    const Light& l = mLights[i];
    if (!l.enabled) continue;
    GXLightObj obj;
    GXInitLightColor(&obj, GXColor{l.colour[0], l.colour[1], l.colour[2], l.colour[3]});
    COORD3 p;
    full.TransformPoint(l.position, p);
    GXInitLightPos(&obj, p.x, p.y, p.z);
    if (l.spotFunction == GX_SP_OFF) {
      GXInitLightDir(&obj, 0.0f, 0.0f, 0.0f);
      GXInitLightSpot(&obj, 90.0f, GX_SP_OFF);
    } else {
      COORD3 d;
      rotation.TransformPoint(l.direction, d);
      GXInitLightDir(&obj, d.x, d.y, d.z);
      GXInitLightSpot(&obj, l.spotCutoff, static_cast<GXSpotFn>(l.spotFunction));
    }
    GXInitLightDistAttn(&obj, l.referenceDistance, l.referenceBrightness, static_cast<GXDistAttnFn>(l.distanceFunction));
    // Light IDs are single bits, so lights 0 and 2 give mask 5; a disabled light is neither loaded
    // nor in the mask.
    GXLoadLightObjImm(&obj, static_cast<GXLightID>(1u << i));
    mask |= 1u << i;
  }
  const GXChannelID pair = mSecondChannel ? GX_COLOR1A1 : GX_COLOR0A0;
  const GXChannelID colour = mSecondChannel ? GX_COLOR1 : GX_COLOR0;
  const GXChannelID alpha = mSecondChannel ? GX_ALPHA1 : GX_ALPHA0;
  GXSetChanMatColor(pair, GXColor{mMaterial[0], mMaterial[1], mMaterial[2], mMaterial[3]});
  GXSetChanAmbColor(pair, GXColor{mAmbient[0], mAmbient[1], mAmbient[2], mAmbient[3]});
  const GXColorSrc ambient = mAmbientFromVertex ? GX_SRC_VTX : GX_SRC_REG;
  const GXColorSrc material = mMaterialFromVertex ? GX_SRC_VTX : GX_SRC_REG;
  const auto diffuse = static_cast<GXDiffuseFn>(mDiffuseFunction);
  // A half that is switched off passes the mMaterial register through unlit, whatever the vertex
  // flags say.
  if (mColourLighting)
    GXSetChanCtrl(colour, GX_TRUE, ambient, material, mask, diffuse, GX_AF_SPOT);
  else
    GXSetChanCtrl(colour, GX_FALSE, GX_SRC_REG, GX_SRC_REG, GX_LIGHT_NULL, GX_DF_NONE, GX_AF_NONE);
  if (mAlphaLighting)
    GXSetChanCtrl(alpha, GX_TRUE, ambient, material, mask, diffuse, GX_AF_SPOT);
  else
    GXSetChanCtrl(alpha, GX_FALSE, GX_SRC_REG, GX_SRC_REG, GX_LIGHT_NULL, GX_DF_NONE, GX_AF_NONE);
}

}  // namespace VornGL

namespace VornGLInternal {

int TextureRenderContextPrivate::GetPhysicalXOffset(float textureContextWidth) {
  float width = 640.0f, height = 480.0f;
  if (const VornGL::RenderContextBase* current = VornGL::Device::GetCurrentRenderContextStatic())
    current->GetSize(width, height);
  // A picture 320 wide and a pass 256 wide take 576, so the pass starts at 320. Without a context
  // the width stays 640, and a pass of positive width goes to 0.
  return width + textureContextWidth <= 640.0f ? static_cast<int>(width) : 0;
}

}  // namespace VornGLInternal
