// The platform side drawing the test panel through the graphics library and
// sdk/gx, with pixels worked out from the shape descriptions, and its texture,
// colour and mask slots on their own.
#include <gtest/gtest.h>

#include <cstring>

#include "foundation/system/creates.h"
#include "tests/ui/frontend/panel_fixture.h"
#include "ui/frontend/VizoAuxVornGLHALX.h"
#include "ui/player/VizoCXForm.h"
#include "ui/player/VizoMath.h"

namespace {

using paneltest::PanelArchive;
using paneltest::PanelDrawTest;

constexpr uint32_t kBackground = 0x203040u;

// Every static piece of the panel in one picture. Pixel (x, y) is sampled at
// its centre (x + 0.5, y + 0.5).
TEST_F(PanelDrawTest, ThePanelDrawsItsShapesBitmapMaskAndColourTransform) {
  ASSERT_NE(Show(PanelArchive()), nullptr);
  VizoUpdate(30, 0xFFFFFFFFu);
  VizoRender(0xFFFFFFFFu);
  const std::vector<uint8_t> shot = Shot();
  struct Pixel {
    const char* what;
    int x, y;
    uint32_t rgb;
  };
  const Pixel pixels[] = {
      {"triangle inside its long edge: 29.5 + 29.5 = 59 < 60", 29, 29, 0xFF0000u},
      {"triangle outside its long edge: 30.5 + 30.5 = 61 > 60", 30, 30, kBackground},
      {"triangle's corner", 11, 11, 0xFF0000u},
      {"outline: 60.5 lies within 58-62", 60, 30, 0x00FF00u},
      {"outline: 62.5 lies past the edge's 2-unit half width", 62, 30, kBackground},
      {"outline's square corner cap: 58.5, 8.5", 58, 8, 0x00FF00u},
      {"inside the outline", 80, 30, kBackground},
      {"bitmap's blue 2 x 2 corner, four units a texel: 110-118", 112, 12, 0x0000FFu},
      {"bitmap beyond the corner", 130, 30, 0xFFFF00u},
      {"mask cuts the blue field: inside the mask", 20, 80, 0x0000FFu},
      {"masked-off corner of the field", 70, 110, kBackground},
      {"masked-off edge of the field", 5, 65, kBackground},
      {"colour transform: red, green x 0, blue + 128", 135, 95, 0xFF0080u},
      {"button's grey face", 95, 60, 0x808080u},
  };
  for (const Pixel& p : pixels) EXPECT_EQ(PixelRGB(shot, p.x, p.y), p.rgb) << p.what;
  CheckPanelGolden("fe_panel_static");
}

// Texture id 7 finds the image named "0007"; 8 finds none.
TEST_F(PanelDrawTest, TexturesAreFoundByTheirIdsName) {
  VizoAuxLayerInfo* level = Resolve(PanelArchive(), "panel");
  ASSERT_NE(level, nullptr);
  void* seven = gVizoFuncs.pLoadTexture(level, 7);
  ASSERT_NE(seven, nullptr);
  EXPECT_EQ(static_cast<SHAPE*>(seven)->width.get(), 8);
  EXPECT_EQ(gVizoFuncs.pLoadTexture(level, 8), nullptr);
  EXPECT_NE(gVizoFuncs.pLoadRenderingUnit(level, 1), nullptr);
  EXPECT_EQ(gVizoFuncs.pLoadRenderingUnit(level, 99), nullptr);
  VizoAuxVornGLHALX_ReleaseLayerInfo(level);
}

// Pushing A and B and popping A keeps B, and the mask is rebuilt with B only;
// popping B clears the depth.
TEST_F(PanelDrawTest, MasksRebuildWithWhatRemains) {
  VizoAuxLayerInfo* level = Resolve(PanelArchive(), "panel");
  ASSERT_NE(level, nullptr);
  void* a = gVizoFuncs.pLoadRenderingUnit(level, 8);  // 20 x 12 button face
  void* b = gVizoFuncs.pLoadRenderingUnit(level, 9);
  void* field = gVizoFuncs.pLoadRenderingUnit(level, 5);  // blue over 0-80 x 60-120
  ASSERT_TRUE(a != nullptr && b != nullptr && field != nullptr);
  auto at = [](float x, float y) {
    const VizoMatrix m = {1, 0, 0, 1, x, y};
    gVizoFuncs.pSetVertexMatrix(&m);
  };
  at(10, 70);
  gVizoFuncs.pDrawRenderingUnit(a, 1, 1);
  at(40, 90);
  gVizoFuncs.pDrawRenderingUnit(b, 1, 1);
  EXPECT_EQ(VizoAuxVornGLHALX_MaskCount(), 2);
  at(10, 70);
  gVizoFuncs.pDrawRenderingUnit(a, 2, 1);
  EXPECT_EQ(VizoAuxVornGLHALX_MaskCount(), 1);
  at(0, 0);
  gVizoFuncs.pDrawRenderingUnit(field, 0, 0);
  std::vector<uint8_t> shot = Shot();
  EXPECT_EQ(PixelRGB(shot, 15, 75), kBackground) << "mask A was taken away";
  EXPECT_EQ(PixelRGB(shot, 45, 95), 0x0000FFu) << "inside mask B (40-60 x 90-102)";
  EXPECT_EQ(PixelRGB(shot, 65, 95), kBackground) << "beside mask B";
  gVizoFuncs.pDrawRenderingUnit(b, 2, 1);
  EXPECT_EQ(VizoAuxVornGLHALX_MaskCount(), 0);
  gVizoFuncs.pDrawRenderingUnit(field, 0, 0);
  shot = Shot();
  EXPECT_EQ(PixelRGB(shot, 15, 75), 0x0000FFu) << "no mask: the depth was cleared";
  // A pop of what is not in force changes nothing.
  gVizoFuncs.pDrawRenderingUnit(b, 2, 1);
  EXPECT_EQ(VizoAuxVornGLHALX_MaskCount(), 0);
  VizoAuxVornGLHALX_ReleaseLayerInfo(level);
}

// Alpha in the top byte in, red in the top byte out; channels clamped.
TEST_F(PanelDrawTest, ColourTransformOfAColour) {
  struct Case {
    const char* what;
    float scale[4];      // alpha, red, green, blue
    float translate[4];
    uint32_t argb, want;
  };
  const Case cases[] = {
      {"red x 0.5 (the multiplier byte 127 of 255)", {1, 0.5f, 1, 1}, {0, 0, 0, 0}, 0x80FF0000u, 0x7F000080u},
      {"identity", {1, 1, 1, 1}, {0, 0, 0, 0}, 0x80FF0000u, 0xFF000080u},
      {"red pushed past 255 by the translate reads 255", {1, 1, 1, 1}, {0, 0.5f, 0, 0}, 0xFFC80000u, 0xFF0000FFu},
  };
  for (const Case& c : cases) {
    VizoCXForm cx;
    for (int i = 0; i < 4; ++i) {
      cx.multiply.SetValue(i, c.scale[i] * 255.0f);
      cx.add.SetValue(i, c.translate[i] * 255.0f);
    }
    gVizoFuncs.pSetColourTransform(&cx);
    EXPECT_EQ(VizoAuxVornGLHALX_TransformColour(c.argb), c.want) << c.what;
  }
}

// The transformed colour read back as a pixel: a red square under the scale
// (1, 0.5, 1, 1) draws red 127 (255 x 127 / 255), green 0, blue 0.
TEST_F(PanelDrawTest, TransformedColourReadBackAsAPixel) {
  VizoAuxLayerInfo* level = Resolve(PanelArchive(), "panel");
  ASSERT_NE(level, nullptr);
  void* red = gVizoFuncs.pLoadRenderingUnit(level, 6);
  ASSERT_NE(red, nullptr);
  VizoCXForm cx;
  cx.multiply.SetValue(0xFF7FFFFFu);
  cx.add.SetValue(0);
  gVizoFuncs.pSetColourTransform(&cx);
  const VizoMatrix m = {1, 0, 0, 1, -100, -60};
  gVizoFuncs.pSetVertexMatrix(&m);
  gVizoFuncs.pDrawRenderingUnit(red, 0, 0);
  const std::vector<uint8_t> shot = Shot();
  EXPECT_EQ(PixelRGB(shot, 30, 30), 0x7F0000u);
  VizoAuxVornGLHALX_ReleaseLayerInfo(level);
}

}  // namespace
