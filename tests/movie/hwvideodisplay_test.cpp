// The video display through the software graphics processor: placement, and
// the colours of a drawn picture worked out by hand from the truncated tables.
#include "movie/hwvideodisplaylist.h"

#include <gtest/gtest.h>

#include <cstring>

#include <string>
#include <vector>

#include "movie/moviemem.h"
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

}  // namespace
