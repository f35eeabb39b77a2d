// The panel's tween as the movie runs it: the clip "tweened" moves from x 120
// to x 150 over ten steps of the linear curve, one step a frame, 3 units a step.
#include <gtest/gtest.h>

#include <vector>

#include "tests/ui/frontend/panel_fixture.h"
#include "ui/frontend/VeoAnimation.h"

namespace {

using paneltest::PanelArchive;
using paneltest::PanelDrawTest;

constexpr uint32_t kBackground = 0x203040u;
constexpr uint32_t kMagenta = 0xFF00FFu;

class PanelTweenTest : public PanelDrawTest {
 protected:
  // The left edge of the magenta square on row 60 (its rows are 56-65), or -1.
  int SquareLeft() {
    viewport_->ClearViewPort(VornGL::CLEAR_COLOUR);
    viewport_->ClearViewPort(VornGL::CLEAR_DEPTH);
    VizoRender(0xFFFFFFFFu);
    const std::vector<uint8_t> shot = Shot();
    for (int x = 110; x < gfxtest::kShotW; ++x)
      if (PixelRGB(shot, x, 60) == kMagenta) return x;
    return -1;
  }
};

TEST_F(PanelTweenTest, TheClipMovesThreeUnitsAFrameAndStopsAtItsEnd) {
  Qip::InitializeVizoExtObjs();
  ASSERT_NE(Show(PanelArchive()), nullptr);
  std::vector<int> lefts;
  for (int frame = 0; frame < 16; ++frame) {
    VizoUpdate(30, 0xFFFFFFFFu);
    lefts.push_back(SquareLeft());
  }
  ASSERT_EQ(lefts.front() >= 120 && lefts.front() <= 123, true) << lefts.front();
  for (size_t i = 1; i < lefts.size(); ++i) {
    const int step = lefts[i] - lefts[i - 1];
    if (lefts[i - 1] < 150) {
      EXPECT_EQ(step, 3) << "frame " << i;
    } else {
      EXPECT_EQ(step, 0) << "frame " << i;
    }
  }
  EXPECT_EQ(lefts.back(), 150);
  // The final picture: the square covers 150-159 on rows 56-65, and where it
  // started is background again.
  viewport_->ClearViewPort(VornGL::CLEAR_COLOUR);
  viewport_->ClearViewPort(VornGL::CLEAR_DEPTH);
  VizoRender(0xFFFFFFFFu);
  const std::vector<uint8_t> shot = Shot();
  EXPECT_EQ(PixelRGB(shot, 150, 56), kMagenta);
  EXPECT_EQ(PixelRGB(shot, 159, 65), kMagenta);
  EXPECT_EQ(PixelRGB(shot, 149, 60), kBackground);
  EXPECT_EQ(PixelRGB(shot, 155, 66), kBackground);
  EXPECT_EQ(PixelRGB(shot, 125, 60), kBackground);
  CheckPanelGolden("fe_panel_tween_end");
}

}  // namespace
