// The video display through the software graphics processor: placement, the
// colours of a drawn picture worked out by hand from the truncated tables, a
// VP6 picture's borders and orientation, and the picture as a model's texture.
#include "movie/hwvideodisplaylist.h"

#include <gtest/gtest.h>

#include <cstring>

#include <string>
#include <vector>

#include "graphics/runtime/rendercontext.h"
#include "graphics/runtime/state.h"
#include "movie/bigyuvswizzler.h"
#include "foundation/system/creates.h"
#include "movie/moviemem.h"
#include "movie/vidp_vp6_codec.h"
#include "movie/vidp_mad_codec.h"
#include "movie_fixture.h"
#include "tests/graphics/methods/render_fixture.h"

namespace {

class VideoDisplay : public gfxtest::RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    // The graphics processor reads textures from the memory banks only.
    VIDP::vidp_sys.alloc = &MovieAllocMemFunc;
    VIDP::vidp_sys.free = &MovieFreeMemFunc;
    decoder = new VIDP::DECODER(&data);
    frame = VIDP::MAD_FRAME::Create(16, 16);
    ASSERT_NE(frame, nullptr);
    // Quadrants of 8x8 luma and 4x4 chroma samples.
    const int yuv[4][3] = {{128, 128, 128}, {255, 128, 255}, {16, 128, 128}, {100, 0, 255}};
    for (int q = 0; q < 4; ++q) {
      const int qx = (q & 1) * 8, qy = (q >> 1) * 8;
      for (int y = 0; y < 8; ++y) std::memset(frame->Y() + (qy + y) * 16 + qx, yuv[q][0], 8);
      for (int y = 0; y < 4; ++y) {
        std::memset(frame->U() + (qy / 2 + y) * 8 + qx / 2, yuv[q][1], 4);
        std::memset(frame->V() + (qy / 2 + y) * 8 + qx / 2, yuv[q][2], 4);
      }
    }
  }
  void TearDown() override {
    delete display;
    delete decoder;
    VIDP::Delete(frame);
    RenderTest::TearDown();
  }
  // Draws the held picture through the screen-space view, as the game does.
  std::vector<uint8_t> DrawnShot(bool redraw) {
    // A known background whatever the fixture's clear left.
    GXDrawDone();
    for (int y = 0; y < gfxtest::kShotH; ++y)
      for (int x = 0; x < gfxtest::kShotW; ++x) GXPokeARGB(uint16_t(x), uint16_t(y), 0xFF102030u);
    context_->GetExtension()->BeginScreenSpaceOrthographicView();
    if (redraw) display->ReDraw();
    else display->Draw(frame);
    context_->GetExtension()->EndScreenSpaceOrthographicView();
    return Shot();
  }
  VIDP::CODEC_IDATA data;
  VIDP::DECODER* decoder = nullptr;
  VIDP::MAD_FRAME* frame = nullptr;
  GCHW_VD* display = nullptr;
};

TEST_F(VideoDisplay, StartsCentredAndPlacesByPositionAndScale) {
  display = new GCHW_VD(decoder, frame, nullptr);
  // (640 - 16) / 2 and (480 - 16) / 2
  EXPECT_EQ(display->Left(), 312.0f);
  EXPECT_EQ(display->Top(), 232.0f);
  EXPECT_EQ(display->Right(), 328.0f);
  display->SetPosition(0, 0, -2);
  display->SetScale(1, 1);
  EXPECT_EQ(display->Left(), 0.0f);
  EXPECT_EQ(display->Top(), 0.0f);
  EXPECT_EQ(display->Right(), 16.0f);
  EXPECT_EQ(display->Bottom(), 16.0f);
  EXPECT_EQ(display->Held(), nullptr);
}

TEST_F(VideoDisplay, DrawsTheTableColoursOnScreen) {
  display = new GCHW_VD(decoder, frame, nullptr);
  display->SetPosition(100, 50, -2);
  display->SetScale(2, 2);
  const std::vector<uint8_t> shot = DrawnShot(false);
  EXPECT_EQ(display->Held(), frame);
  // (128, 128, 128) -> (128, 126, 128); (255, 128, 255) -> (255, 161, 255);
  // (16, 128, 128) -> (16, 14, 16); (100, 0, 255) -> (255, 50, 0); the quad
  // covers (100, 50) to (132, 82); outside it the background stays.
  EXPECT_EQ(PixelRGB(shot, 104, 54), 0x807E80u);
  EXPECT_EQ(PixelRGB(shot, 125, 54), 0xFFA1FFu);
  EXPECT_EQ(PixelRGB(shot, 104, 75), 0x100E10u);
  EXPECT_EQ(PixelRGB(shot, 131, 81), 0xFF3200u);
  EXPECT_EQ(PixelRGB(shot, 99, 54), 0x102030u);
  EXPECT_EQ(PixelRGB(shot, 132, 54), 0x102030u);
  // Redrawing without a new picture shows the same.
  const std::vector<uint8_t> again = DrawnShot(true);
  EXPECT_EQ(again, shot);
  const std::string golden = std::string(BRISKO_MOVIE_TEST_DIR) + "/golden/display_quadrants.png";
  const char* update = std::getenv("BRISKO_UPDATE_GOLDEN");
  if (update != nullptr && std::string(update) == "1") {
    ASSERT_TRUE(VIHostWritePng(golden, shot.data(), gfxtest::kShotW, gfxtest::kShotH));
  }
  std::vector<uint8_t> want;
  uint32_t w = 0, h = 0;
  ASSERT_TRUE(VIHostReadPng(golden, &want, &w, &h)) << golden;
  EXPECT_EQ(want, shot);
}

// The picture as the texture of a model in the scene: the quadrant picture's
// planes bound as three 8-bit textures, the swizzler set up, then a square
// model of two triangles at (40, 30) to (72, 62) whose texture coordinates
// turn the picture a quarter clockwise: u runs down the model and v from right
// to left. So the picture's top-left quadrant (128, 128, 128) shows top right,
// its top-right one (255, 128, 255) bottom right, its bottom-left one
// (16, 128, 128) top left and its bottom-right one (100, 0, 255) bottom left,
// 16 pixels each, in the table colours worked out above.
TEST_F(VideoDisplay, ThePictureIsTheTextureOfAModelInTheScene) {
  GXTexObj y, u, v;
  GXInitTexObjCI(&y, frame->Y(), 16, 16, GX_TF_C8, GX_CLAMP, GX_CLAMP, GX_FALSE, 2);
  GXInitTexObjCI(&u, frame->U(), 8, 8, GX_TF_C8, GX_CLAMP, GX_CLAMP, GX_FALSE, 0);
  GXInitTexObjCI(&v, frame->V(), 8, 8, GX_TF_C8, GX_CLAMP, GX_CLAMP, GX_FALSE, 1);
  tBigYUVSwizzler* swizzler = NEW_tBigYUVSwizzlerTexture(&y, &v, &u);
  ASSERT_NE(swizzler, nullptr);
  GXTexObj small;
  GXInitTexObjCI(&small, frame->U(), 4, 4, GX_TF_C8, GX_CLAMP, GX_CLAMP, GX_FALSE, 0);
  EXPECT_FALSE(tBigYUVSwizzler_DrawSetup(swizzler, &y, &v, &small)) << "not the sizes it was made for";

  GXDrawDone();
  for (int py = 0; py < gfxtest::kShotH; ++py)
    for (int px = 0; px < gfxtest::kShotW; ++px) GXPokeARGB(uint16_t(px), uint16_t(py), 0xFF102030u);
  context_->GetExtension()->BeginScreenSpaceOrthographicView();
  ASSERT_TRUE(tBigYUVSwizzler_DrawSetup(swizzler, &y, &v, &u));
  // The model's own drawing state: both sides, no depth, white vertices.
  VornGL::GeoPrimStateExtension state;
  state.SetPrimitiveType(VornGL::PRIM_TRIANGLES);
  state.SetCullEnable(false);
  state.SetTransparencyMethod(VornGL::TRANSPARENCY_OPAQUE);
  state.SetAlphaBlendMode(VornGL::BLEND_OPAQUE);
  state.SetZWritesEnable(false);
  state.SetDepthTestMethod(VornGL::DEPTH_ALWAYS);
  state.Use();
  GXSetCurrentMtx(GX_IDENTITY);
  VornGL::GeoPrimStateExtension::SetCurrentVertex((1u << 9) | (1u << 12) | (1u << 14), GX_DIRECT);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
  GXSetNumChans(1);
  GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_REG, GX_SRC_VTX, 0, GX_DF_NONE, GX_AF_NONE);
  const float corners[4][4] = {{40, 30, 0, 1}, {72, 30, 0, 0}, {72, 62, 1, 0}, {40, 62, 1, 1}};
  const int order[6] = {0, 1, 2, 0, 2, 3};
  GXBegin(GX_TRIANGLES, GX_VTXFMT0, 6);
  for (int i : order) {
    GXPosition3f32(corners[i][0], corners[i][1], -2.0f);
    GXColor1u32(0xFFFFFFFFu);
    GXTexCoord2f32(corners[i][2], corners[i][3]);
  }
  GXEnd();
  VornGL::GeoPrimStateExtension::gStateInitialized = false;
  context_->GetExtension()->EndScreenSpaceOrthographicView();
  const std::vector<uint8_t> shot = Shot();
  EXPECT_EQ(PixelRGB(shot, 64, 38), 0x807E80u) << "the top-left quadrant, top right";
  EXPECT_EQ(PixelRGB(shot, 64, 54), 0xFFA1FFu) << "the top-right quadrant, bottom right";
  EXPECT_EQ(PixelRGB(shot, 48, 38), 0x100E10u) << "the bottom-left quadrant, top left";
  EXPECT_EQ(PixelRGB(shot, 48, 54), 0xFF3200u) << "the bottom-right quadrant, bottom left";
  EXPECT_EQ(PixelRGB(shot, 39, 38), 0x102030u) << "left of the model";
  EXPECT_EQ(PixelRGB(shot, 72, 38), 0x102030u) << "right of it";
  EXPECT_EQ(PixelRGB(shot, 50, 29), 0x102030u) << "above it";
  EXPECT_EQ(PixelRGB(shot, 50, 30), 0x100E10u) << "its first row";
  DELETE_tBigYUVSwizzler(swizzler);
  const std::string golden = std::string(BRISKO_MOVIE_TEST_DIR) + "/golden/display_on_a_model.png";
  const char* update = std::getenv("BRISKO_UPDATE_GOLDEN");
  if (update != nullptr && std::string(update) == "1") {
    ASSERT_TRUE(VIHostWritePng(golden, shot.data(), gfxtest::kShotW, gfxtest::kShotH));
  }
  std::vector<uint8_t> want;
  uint32_t w = 0, h = 0;
  ASSERT_TRUE(VIHostReadPng(golden, &want, &w, &h)) << golden;
  EXPECT_EQ(want, shot);
}

// A VP6 picture of 8 x 8 sits in planes with a border of 48 on each side
// (stride 104) and is stored bottom-up: its textures are 104 x 8 and 52 x 4.
// Plane rows 48-51 (the picture's bottom half) hold Y 16, rows 52-55 (its top
// half) Y 255, everything else Y 128; chroma 128 throughout. Placed at (10, 10)
// at scale 1 the quad covers 10-18 both ways and shows (255, 253, 255) in its
// top half, (16, 14, 16) in its bottom half and no border grey at its sides.
TEST_F(VideoDisplay, AVp6PictureLosesItsBordersAndIsShownUpsideUp) {
  constexpr int w = 8, h = 8, W = w + 96, H = h + 96;
  const int bytes = W * H + 2 * (W / 2) * (H / 2);
  auto* planes = static_cast<uint8_t*>(VIDP::Alloc("test planes", bytes, 32));
  ASSERT_NE(planes, nullptr);
  std::memset(planes, 128, size_t(bytes));
  for (int row = 48; row < 56; ++row) std::memset(planes + row * W + 48, row < 52 ? 16 : 255, w);
  auto* shape = static_cast<SHAPE*>(VIDP::Alloc("test shape", 16, 16));
  ASSERT_NE(shape, nullptr);
  std::memset(shape, 0, 16);
  shape->width = uint16_t(w);
  shape->height = uint16_t(h);
  auto* vp6 = new VIDP::VP6_FRAME;
  vp6->picture = shape;
  vp6->mPlanes = planes;
  display = new GCHW_VD(decoder, vp6, nullptr);
  EXPECT_EQ(display->TextureWidth(), 104);
  EXPECT_EQ(display->TextureHeight(), 8);
  // (640 - 104) / 2 and (480 - 104) / 2: the bordered size is centred.
  EXPECT_EQ(display->Left(), 268.0f);
  EXPECT_EQ(display->Top(), 188.0f);
  display->SetPosition(10, 10, -2);
  display->SetScale(1, 1);
  GXDrawDone();
  for (int py = 0; py < gfxtest::kShotH; ++py)
    for (int px = 0; px < gfxtest::kShotW; ++px) GXPokeARGB(uint16_t(px), uint16_t(py), 0xFF102030u);
  context_->GetExtension()->BeginScreenSpaceOrthographicView();
  display->Draw(vp6);
  context_->GetExtension()->EndScreenSpaceOrthographicView();
  const std::vector<uint8_t> shot = Shot();
  for (int x : {10, 13, 17}) {
    EXPECT_EQ(PixelRGB(shot, x, 11), 0xFFFDFFu) << x << ": the top half";
    EXPECT_EQ(PixelRGB(shot, x, 16), 0x100E10u) << x << ": the bottom half";
  }
  EXPECT_EQ(PixelRGB(shot, 9, 11), 0x102030u);
  EXPECT_EQ(PixelRGB(shot, 18, 11), 0x102030u);
  // The display hands the frame back to the decoder, which owns it here.
  delete display;
  display = nullptr;
  vp6->mPlanes = nullptr;
  delete vp6;
  VIDP::Free(planes);
}

// Sizes a swizzler is not made for: none is made.
TEST_F(VideoDisplay, TexturesThatDoNotMakeAPictureGiveNoSwizzler) {
  const struct {
    uint16_t yw, yh, cw, ch;
    const char* why;
  } cases[] = {
      {16, 16, 8, 8, nullptr},         // the quadrant picture: made
      {18, 16, 9, 8, "not a multiple of 4 wide"},
      {16, 14, 8, 7, "not a multiple of 4 high"},
      {2048, 16, 1024, 8, "wider than 1024"},
      {16, 16, 8, 4, "chroma not half the height"},
      {16, 16, 16, 16, "chroma not half the width"},
  };
  for (const auto& c : cases) {
    GXTexObj y, u, v;
    GXInitTexObjCI(&y, frame->Y(), c.yw, c.yh, GX_TF_C8, GX_CLAMP, GX_CLAMP, GX_FALSE, 2);
    GXInitTexObjCI(&u, frame->U(), c.cw, c.ch, GX_TF_C8, GX_CLAMP, GX_CLAMP, GX_FALSE, 0);
    GXInitTexObjCI(&v, frame->V(), c.cw, c.ch, GX_TF_C8, GX_CLAMP, GX_CLAMP, GX_FALSE, 1);
    tBigYUVSwizzler* s = NEW_tBigYUVSwizzlerTexture(&y, &v, &u);
    EXPECT_EQ(s != nullptr, c.why == nullptr) << (c.why != nullptr ? c.why : "made");
    DELETE_tBigYUVSwizzler(s);
  }
}

}  // namespace
