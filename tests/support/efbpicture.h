// The pictures the tests draw through the graphics processor: the scenes'
// usual camera, a frame of one drawn and the embedded frame buffer read back
// as RGBA bytes, and a pixel of it compared with a colour worked out by hand.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/render/engine.h"
#include "engine/render/scene.h"
#include "sdk/gx/gx.h"

namespace testgolden {

// The frame buffer's w x h from its top left corner, opaque, row by row.
inline std::vector<uint8_t> ReadEfbRgba(int w, int h) {
  std::vector<uint32_t> argb(size_t(w) * size_t(h));
  GXHostReadEFB(0, 0, uint32_t(w), uint32_t(h), argb.data());
  std::vector<uint8_t> rgba;
  rgba.reserve(argb.size() * 4);
  for (uint32_t word : argb) {
    const uint32_t v = __builtin_bswap32(word);
    rgba.insert(rgba.end(), {uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v), 255});
  }
  return rgba;
}

// 60 degrees across a 4:3 picture from 0.5 to 250 on black: at depth d a
// metre is 554.3 / d pixels across and 517.3 / d up in a 640 x 448 picture.
inline Ren::SceneOptions PerspectiveSceneOptions(int layers) {
  Ren::SceneOptions so;
  so.mType = Ren::SceneOptions::TYPE_PERSPECTIVE;
  so.mNear = 0.5f, so.mFar = 250.0f, so.mFieldOfView = 60.0f, so.mAspect = 4.0f / 3.0f;
  so.mNumLayers = layers;
  so.mBackgroundColour = VornGL::Colour(0x000000FFu);
  return so;
}

// One frame of the scene's first viewport, read back.
inline std::vector<uint8_t> DrawSceneRgba(Ren::Engine* engine, Ren::Scene* scene, int w, int h) {
  engine->BeginFrame();
  scene->Draw(0, true, true, -1, -1, false);
  GXDrawDone();
  std::vector<uint8_t> rgba = ReadEfbRgba(w, h);
  engine->EndFrame();
  return rgba;
}

// Pixel (x, y) of a picture w pixels wide within `tolerance` of rgb (0xRRGGBB)
// in each channel.
inline void ExpectPixelNear(const std::vector<uint8_t>& rgba, int w, int x, int y, uint32_t rgb,
                            const std::string& what, int tolerance = 6) {
  const uint8_t* p = &rgba[(size_t(y) * size_t(w) + size_t(x)) * 4];
  EXPECT_NEAR(p[0], int(rgb >> 16), tolerance) << what << " at " << x << "," << y;
  EXPECT_NEAR(p[1], int(rgb >> 8 & 0xFF), tolerance) << what << " at " << x << "," << y;
  EXPECT_NEAR(p[2], int(rgb & 0xFF), tolerance) << what << " at " << x << "," << y;
}

}  // namespace testgolden
