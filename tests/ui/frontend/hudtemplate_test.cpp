// The test disc's minigame HUD template driven by the HUD functions, drawn
// through the graphics library and sdk/gx: its pieces start hidden, a mega
// meter shows its frame and a fill scaled from the left edge, a win banner
// shows for its player, the start animation plays its square and stops empty.
// Pixels are worked out from the template's placements and shapes (one unit a
// pixel, the window's corner moved to the piece looked at).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/ui/frontend/panel_fixture.h"
#include "ui/frontend/handlers/MinigameHandlers.h"

namespace {

using paneltest::PanelDrawTest;
using paneltest::SourceText;

constexpr uint32_t kMeterFrame = 0x000000u;
constexpr uint32_t kMeterFill = 0x20E040u;
constexpr uint32_t kBanner = 0xE0C020u;
constexpr uint32_t kStart = 0xE02020u;

std::vector<uint8_t> HudArchive() {
  brisko::tools::VizoPackSource source;
  source.movieText = SourceText("tests/disc/fe/screens/hud/HudTemplate.txt");
  std::string error;
  EXPECT_TRUE(brisko::tools::VizoParsePackText(SourceText("tests/disc/fe/screens/hud/HudTemplate_shapes.txt"), &source,
                                               &error))
      << error;
  std::vector<uint8_t> archive = brisko::tools::VizoPackArchive(source, "HudTemplate", {}, &error);
  EXPECT_FALSE(archive.empty()) << error;
  return archive;
}

class HudTemplateTest : public PanelDrawTest {
 protected:
  void SetUp() override {
    PanelDrawTest::SetUp();
    uint8_t *movie = nullptr, *constants = nullptr;
    uint32_t movieSize = 0, constantsSize = 0;
    VizoAuxLayerInfo* level = Resolve(HudArchive(), "HudTemplate", &movie, &movieSize, &constants, &constantsSize);
    ASSERT_NE(level, nullptr);
    ASSERT_NE(VizoTestAttachAtLevel0(movie, movieSize, constants, constantsSize, level, "HudTemplate"), nullptr);
    for (int i = 0; i < 3; ++i) VizoUpdate(30, 0xFFFFFFFFu);
  }
  // The picture of the 160 x 128 window whose top left corner is the movie's
  // unit (x, y).
  std::vector<uint8_t> Window(int x, int y) {
    viewport_->SetViewMatrix(
        MATRIX4{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {float(-x), float(-y), -5, 1}}});
    viewport_->ClearViewPort(VornGL::CLEAR_COLOUR);
    viewport_->ClearViewPort(VornGL::CLEAR_DEPTH);
    VizoRender(0xFFFFFFFFu);
    return Shot();
  }
};

TEST_F(HudTemplateTest, AMegaMeterShowsItsFillScaledFromTheLeft) {
  // meter0 at (147, 420): its frame covers 145-248 by 418-437, its fill
  // 147-246 by 420-435 at 100. The window starts at (140, 400).
  const std::vector<uint8_t> hidden = Window(140, 400);
  const uint32_t empty = PixelRGB(hidden, 80, 60);
  EXPECT_NE(empty, kMeterFrame);
  EXPECT_EQ(PixelRGB(hidden, 5, 18), empty) << "hidden until told";

  MinigameHandlers::MegaMeter_SetVisible(0, 1);
  MinigameHandlers::MegaMeter_SetValue(0, 50);
  VizoUpdate(30, 0xFFFFFFFFu);
  const std::vector<uint8_t> half = Window(140, 400);
  struct Pixel {
    const char* what;
    int x, y;
    uint32_t rgb;
  };
  const Pixel pixels[] = {
      {"the frame's top left corner: unit 145, 418", 5, 18, kMeterFrame},
      {"the fill's first pixel: unit 147, 420", 7, 20, kMeterFill},
      {"the fill's last pixel at half: unit 196, 435", 56, 35, kMeterFill},
      {"past the half fill: unit 197, 428", 57, 28, kMeterFrame},
      {"the frame's bottom right: unit 248, 437", 108, 37, kMeterFrame},
      {"past the frame: unit 249, 428", 109, 28, empty},
  };
  for (const Pixel& p : pixels) EXPECT_EQ(PixelRGB(half, p.x, p.y), p.rgb) << p.what;
  CheckPanelGolden("hud_template_meter");

  MinigameHandlers::MegaMeter_SetValue(0, 100);
  VizoUpdate(30, 0xFFFFFFFFu);
  EXPECT_EQ(PixelRGB(Window(140, 400), 106, 35), kMeterFill) << "full: unit 246, 435";
  MinigameHandlers::MegaMeter_SetVisible(0, 0);
  VizoUpdate(30, 0xFFFFFFFFu);
  EXPECT_EQ(PixelRGB(Window(140, 400), 7, 20), empty);
}

TEST_F(HudTemplateTest, TheWinBannerShowsForItsPlayer) {
  // winlose1 at (507, 260), 200 by 40; the window starts at (500, 250).
  MinigameHandlers::WinLose_SetVisible(0, 1);
  VizoUpdate(30, 0xFFFFFFFFu);
  std::vector<uint8_t> shot = Window(500, 250);
  const uint32_t empty = PixelRGB(shot, 3, 3);
  EXPECT_NE(PixelRGB(shot, 7, 10), kBanner) << "player 0's banner is elsewhere";
  MinigameHandlers::WinLose_SetVisible(1, 1);
  VizoUpdate(30, 0xFFFFFFFFu);
  shot = Window(500, 250);
  EXPECT_EQ(PixelRGB(shot, 7, 10), kBanner) << "unit 507, 260";
  EXPECT_EQ(PixelRGB(shot, 6, 10), empty) << "unit 506";
  EXPECT_EQ(PixelRGB(shot, 7, 49), kBanner) << "unit 507, 299";
  EXPECT_EQ(PixelRGB(shot, 7, 50), empty) << "unit 507, 300";
  MinigameHandlers::ResetAllWinLoseHuds();
  VizoUpdate(30, 0xFFFFFFFFu);
  EXPECT_EQ(PixelRGB(Window(500, 250), 7, 10), empty);
}

TEST_F(HudTemplateTest, TheStartAnimationPlaysItsSquareAndStopsEmpty) {
  // The square at (387, 180), 80 by 80; the window starts at (380, 170).
  const uint32_t empty = PixelRGB(Window(380, 170), 40, 40);
  MinigameHandlers::GameStartAnim_Play();
  VizoUpdate(30, 0xFFFFFFFFu);
  EXPECT_EQ(PixelRGB(Window(380, 170), 7, 10), kStart) << "unit 387, 180 on the animation's second frame";
  EXPECT_EQ(PixelRGB(Window(380, 170), 86, 89), kStart) << "unit 466, 259";
  for (int f = 0; f < 4; ++f) VizoUpdate(30, 0xFFFFFFFFu);
  EXPECT_EQ(PixelRGB(Window(380, 170), 40, 40), empty) << "ended and empty";
}

}  // namespace
