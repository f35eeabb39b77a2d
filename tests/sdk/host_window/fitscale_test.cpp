#include <gtest/gtest.h>

#include "sdk/host/window/window.h"

namespace {

// The 640 x 480 picture on common desktops (usable areas: the screen less its
// panels); a window needs 40 more lines for its title bar.
TEST(WindowScale, TheLargestWholeScaleThatFitsTheUsableArea) {
  struct Case {
    int usableW, usableH, scale;
  };
  const Case cases[] = {
      {1366, 738, 1},   // a 768-line laptop: 960 + 40 lines do not fit
      {1920, 1050, 2},  // 1080p: 1000 lines fit, 1480 do not
      {1280, 1000, 2},  // exactly 960 + 40
      {1280, 999, 1},
      {2560, 1400, 2},  // 1440p: 1480 lines do not fit
      {3840, 2120, 4},  // 2160p: 1960 fit, 2440 do not
      {1900, 2120, 2},  // the width holds it back: 1920 > 1900
      {600, 400, 1},    // a smaller desktop still gets the picture at its size
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HostWindowFitScale(640, 480, c.usableW, c.usableH), c.scale)
        << c.usableW << " x " << c.usableH;
  }
}

}  // namespace
