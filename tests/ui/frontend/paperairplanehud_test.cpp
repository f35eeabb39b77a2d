// The test disc's paper-airplane HUD through the front end: the course strip
// under the picture shows a mark at each checkpoint fraction the course left
// with the front end (asked for as the HUD loads) and each plane's marker at
// the progress of the last "MiniMap_SetValue". The strip is placed at stage
// (147, 452) and is 560 units long, so a fraction f stands at unit
// 147 + 560 f; a mark covers 2 units either side and rows 446 to 466, a
// marker 4 units either side and rows 448 to 464, the strip rows 452 to 460.
#include <gtest/gtest.h>

#include <cstdint>

#include "tests/ui/frontend/screen_fixture.h"
#include "ui/frontend/handlers/MinigameHandlers.h"
#include "world/minigamehud.h"

namespace {

using fetest::ScreenTest;

constexpr uint32_t kStrip = 0xF0F0F0u;
constexpr uint32_t kMark = 0x2040C0u;
constexpr uint32_t kPlayer0 = 0xFF8000u;
constexpr uint32_t kPlayer1 = 0x60E0FFu;

class PaperAirplaneHudTest : public ScreenTest {
 protected:
  void TearDown() override {
    MinigameHud::Get().SetPaperAirplaneCheckPoints(nullptr, 0);
    ScreenTest::TearDown();
  }
  void Show() {
    Run("PAIR");
    MinigameHud::Get().SetupMinigameHandlers(Enums::MINIGAME_PAPERAIRPLANES);
    ShowDiscScreen("paperairplanehud/PaperAirplaneHud", "PaperAirplaneHud");
  }
  // The colour at the stage's unit (x, y).
  uint32_t At(int x, int y) { return PixelRGB(Window(x - 10, y - 10), 10, 10); }
  struct Pixel {
    const char* what;
    int x, y;
    uint32_t rgb;
  };
  void Expect(const Pixel* pixels, int count) {
    for (int i = 0; i < count; ++i) EXPECT_EQ(At(pixels[i].x, pixels[i].y), pixels[i].rgb) << pixels[i].what;
  }
};

// Course 0 of the test disc: checkpoints at x = -25, -50, -75 and -95 of its
// 100 m, the fractions the course hands over.
TEST_F(PaperAirplaneHudTest, TheStripShowsTheCheckpointsAndEachPlanesProgress) {
  const float checkpoints[] = {0.25f, 0.5f, 0.75f, 0.95f};
  MinigameHud::Get().SetPaperAirplaneCheckPoints(checkpoints, 4);
  Show();
  const Pixel before[] = {
      {"0.25: unit 287, above the strip", 287, 447, kMark},
      {"0.25 over the strip", 287, 456, kMark},
      {"0.95: unit 679", 679, 456, kMark},
      {"between marks the strip", 300, 456, kStrip},
      {"no marker before the first progress: the start, unit 147", 149, 456, kStrip},
  };
  Expect(before, 5);

  const float progress[] = {0.5f, 0.1f};
  MinigameHud::Get().MiniMap_SetValue(progress, 2);
  Qip::Update(30);
  const Pixel flying[] = {
      {"player 0 at 0.5: unit 427, over the checkpoint mark", 427, 456, kPlayer0},
      {"the mark stands out above the marker", 427, 447, kMark},
      {"player 1 at 0.1: unit 203", 203, 456, kPlayer1},
      {"player 1's marker ends 4 units out", 209, 456, kStrip},
  };
  Expect(flying, 4);

  const float alone[] = {0.75f};
  MinigameHud::Get().MiniMap_SetValue(alone, 1);
  Qip::Update(30);
  const Pixel onePlane[] = {
      {"player 0 moved on to 0.75: unit 567", 567, 456, kPlayer0},
      {"and left 0.5's mark", 427, 456, kMark},
      {"a plane no longer listed has no marker", 203, 456, kStrip},
  };
  Expect(onePlane, 3);
}

// A race or points game leaves no checkpoints: the strip has no marks; of a
// longer list only the first eight are marked.
TEST_F(PaperAirplaneHudTest, NoCheckpointsNoMarksAndAtMostEight) {
  Show();
  EXPECT_EQ(At(287, 456), kStrip);
  EXPECT_NE(At(287, 447), kMark);

  const float nine[] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f};
  MinigameHud::Get().SetPaperAirplaneCheckPoints(nine, 9);
  Show();
  EXPECT_EQ(At(595, 456), kMark) << "the eighth, 0.8: unit 595";
  EXPECT_EQ(At(651, 456), kStrip) << "the ninth, 0.9: unit 651";
}

}  // namespace
