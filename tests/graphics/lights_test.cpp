/*
 * Checks what a positional light block sends to the graphics processor when it is used with a view
 * matrix. Capture records the calls into a display list and hands them back as register blocks,
 * with transform memory loads under Reg(0), which the helpers here decode. The light tests run on
 * the fixture because the capture buffer comes from its memory pools and the recording needs its
 * initialised processor.
 */
#include "graphics/runtime/lights.h"

#include <cstring>

#include "graphics_fixture.h"
#include "gx_capture.h"
#include "sdk/gx/commands.h"

namespace {

using gfxtest::Capture;
using gfxtest::GXCall;
using gfxtest::GXCapture;
using gfxtest::Reg;
using VornGL::PositionalLightBlock;

const MATRIX4 kIdentity = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

// Light loads go to transform memory; the first word says which light.
std::vector<uint32_t> LoadedLights(const std::vector<GXCall>& calls) {
  std::vector<uint32_t> lights;
  // The header's low half is the load address and its high half the word count less one, so the
  // mask must come first. Lights lie 16 words apart: an address 32 past the base is light 2.
  for (const GXCall& c : calls)
    if (c.reg == Reg(0)) lights.push_back(((c.words[0] & 0xFFFF) - sdk::gx::kXFLightMem) / 16);
  return lights;
}
float Word(const GXCall& load, uint32_t word) {
  float f;
  // Word 0 of the call is the header, so the light's own words start at 1. The bits are copied,
  // not converted.
  std::memcpy(&f, &load.words[1 + word], 4);
  return f;
}

class LightsTest : public gfxtest::GraphicsGXTest {};

TEST_F(LightsTest, ADefaultBlockLoadsNoLights) {
  PositionalLightBlock block;
  const auto calls = Capture([&] { block.Use(&kIdentity); });
  EXPECT_TRUE(LoadedLights(calls).empty());
  EXPECT_EQ(GXCapture::Only(calls, Reg::ChanCtrl),
            (std::vector<GXCall>{{Reg::ChanCtrl, {GX_COLOR0, 1, GX_SRC_REG, GX_SRC_REG, 0, GX_DF_CLAMP, GX_AF_SPOT}},
                                 {Reg::ChanCtrl, {GX_ALPHA0, 0, GX_SRC_REG, GX_SRC_REG, 0, GX_DF_NONE, GX_AF_NONE}}}));
  const auto amb = GXCapture::Only(calls, Reg::ChanAmbColor);
  ASSERT_EQ(amb.size(), 1u);
  const auto mat = GXCapture::Only(calls, Reg::ChanMatColor);
  ASSERT_EQ(mat.size(), 1u);
  EXPECT_NE(amb[0].words, mat[0].words);  // grey and white
}

TEST_F(LightsTest, EnabledLightsLoadInViewSpace) {
  PositionalLightBlock block;
  for (int i = 0; i < 4; ++i) block.Enable(i, true);
  block.Enable(3, false);
  block.SetColour(1, VornGL::FloatColour(0.999f, 0.5f, 0.0f, 1.0f));
  // 0.999 * 255 is 254.7, so this holds only if the colour is truncated; rounding would give 255.
  EXPECT_EQ(block.mLights[1].colour[0], 254);
  MATRIX4 view = kIdentity;
  view.m[3][0] = 5;
  view.m[3][1] = -2;
  block.mLights[2].spotFunction = GX_SP_COS;
  block.mLights[2].direction = COORD3(0, 0, -1);
  block.SetPointLight(2);
  const auto calls = Capture([&] { block.Use(&view); });
  const auto lights = LoadedLights(calls);
  EXPECT_EQ(lights, (std::vector<uint32_t>{0, 1, 2}));
  const auto ctrl = GXCapture::Only(calls, Reg::ChanCtrl);
  ASSERT_EQ(ctrl.size(), 2u);
  // One bit per light: 0xF without the Enable(3, false) above.
  EXPECT_EQ(ctrl[0].words[4], 0x7u) << "lights 0, 1 and 2";
  // A light at the world origin lands at the view's translation; a point light's
  // direction is sent as zero.
  std::vector<GXCall> loads;
  for (const GXCall& c : calls)
    if (c.reg == Reg(0)) loads.push_back(c);
  EXPECT_FLOAT_EQ(Word(loads[0], sdk::gx::kLightPosX), 5.0f);
  EXPECT_FLOAT_EQ(Word(loads[0], sdk::gx::kLightPosY), -2.0f);
  EXPECT_FLOAT_EQ(Word(loads[2], sdk::gx::kLightDirZ), 0.0f);
}

TEST(TexturePass, DrawsBesideTheMainPictureWhenBothFit) {
  // No render context: the picture is taken as 640 wide.
  EXPECT_EQ(VornGLInternal::TextureRenderContextPrivate::GetPhysicalXOffset(320.0f), 0);
}

}  // namespace
