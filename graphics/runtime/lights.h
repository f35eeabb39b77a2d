// Up to eight point or spot lights with the ambient and material colours and
// the switches of one colour channel, loaded in view space by Use.
#pragma once

#include <cstdint>

#include "foundation/system/halxmath.h"
#include "graphics/runtime/colour.h"

namespace VornGL {

class RenderContextBase;

class PositionalLightBlock {
 public:
  struct Light {
    COORD3 position{0, 0, 0};
    COORD3 direction{0, 0, -1};
    float spotCutoff = 90.0f;
    float referenceDistance = 1.0f;
    float referenceBrightness = 0.5f;
    uint8_t colour[4] = {255, 255, 255, 255};
    int spotFunction = 0;
    int distanceFunction = 0;
    int enabled = 0;
  };

  PositionalLightBlock();

  void SetColour(int light, const FloatColour& colour);
  void SetAmbientColour(const FloatColour& colour);
  void SetPosition(int light, const COORD3& position);
  void SetPointLight(int light);
  void Enable(int light, bool on);
  void Use(const MATRIX4* view) const;

  uint8_t mAmbient[4];
  uint8_t mMaterial[4];
  int mDiffuseFunction;
  Light mLights[8];
  int mMaterialFromVertex;
  int mAmbientFromVertex;
  int mColourLighting;
  int mAlphaLighting;
  int mSecondChannel;
};

}  // namespace VornGL

namespace VornGLInternal {

struct TextureRenderContextPrivate {
  // Where a render-to-texture pass of the given width draws in the frame
  // buffer: beside the main picture when both fit in 640 pixels, else at 0.
  static int GetPhysicalXOffset(float textureContextWidth);
};

}  // namespace VornGLInternal
