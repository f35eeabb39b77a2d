// The disc error window and the battery icons as the graphics processor draws
// them over a frame in progress, against golden pictures of the whole screen
// and a few pixels worked out from the box and icon images.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "foundation/base/MemMgr.h"
#include "foundation/system/timerthread.h"
#include "graphics/runtime/vornglfont.h"
#include "platform/requirements/TRCWiiCoreHandlers.h"
#include "platform/requirements/TRCWiiWin.h"
#include "tests/graphics/methods/render_fixture.h"

namespace {

constexpr int kScreenW = 640, kScreenH = 448;

class WindowDrawTest : public gfxtest::RenderTest {
 protected:
  void SetUp() override {
    // Frames ended by earlier tests' fixtures are still waiting in the
    // protocol's ring; this test's frames must find it empty.
    VornGLInternal::ResetFrameProtocol();
    RenderTest::SetUp();
    // Each of the window's frames is released when the processor reaches its
    // end, not at a retrace: the test runs no display.
    context_->SetSyncToVBL(false);
    // Text through the graphics layer's font driver, as start-up installs it.
    FONT_installdriver(&VornGL::VornGLdriver);
    FONT_installdriverextensions(&VornGL::VornGLdriverext);
    // The font and images go to the console's memory, where the processor
    // reads them.
    TRCWiiInit hooks;
    hooks.allocAlign = [](const char* label, size_t n, int a) {
      return MemMgr::Alloc(static_cast<unsigned long>(n), MemMgr::PoolType(0), MemMgr::ALLOC_BOTTOM, a, 0, label);
    };
    hooks.release = [](void* p) { MemMgr::Free(p); };
    TRCCoreHandlers::msInitParams = hooks;
    TIMER_init(0);
  }
  void TearDown() override {
    TIMER_restore();
    TRCCoreHandlers::msInitParams = TRCWiiInit();
    FONT_installdriver(&FONTnulldriver);
    RenderTest::TearDown();
    VornGLInternal::ResetFrameProtocol();
  }
  // The whole screen as RGBA8.
  std::vector<uint8_t> Screen() {
    GXFlush();
    GXHostWaitStalled();
    std::vector<uint32_t> argb(size_t(kScreenW) * kScreenH);
    GXHostReadEFB(0, 0, kScreenW, kScreenH, argb.data());
    std::vector<uint8_t> rgba;
    for (uint32_t w : argb) {
      const uint32_t v = __builtin_bswap32(w);
      rgba.insert(rgba.end(), {uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v), 255});
    }
    return rgba;
  }
  static uint32_t At(const std::vector<uint8_t>& s, int x, int y) {
    const uint8_t* p = &s[(size_t(y) * kScreenW + x) * 4];
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
  }
  // Against tests/platform/golden/NAME.png (BRISKO_UPDATE_GOLDEN=1 rewrites
  // it; look at it before keeping it).
  static void CheckGolden(const std::vector<uint8_t>& shot, const char* name) {
    const std::string path = std::string(BRISKO_GOLDEN_DIR) + "/" + name + ".png";
    const char* update = std::getenv("BRISKO_UPDATE_GOLDEN");
    if (update != nullptr && std::string(update) == "1") {
      ASSERT_TRUE(VIHostWritePng(path, shot.data(), kScreenW, kScreenH)) << path << " " << shot.size();
      return;
    }
    std::vector<uint8_t> want;
    uint32_t w = 0, h = 0;
    ASSERT_TRUE(VIHostReadPng(path, &want, &w, &h)) << path;
    EXPECT_TRUE(want == shot) << name;
  }
  static void AdvanceMs(int ms) { OSHostAdvanceTicks(OSTime(OS_TIMER_CLOCK) / 1000 * ms); }
};

TEST_F(WindowDrawTest, TheWindowAtFullOpacityShowsItsFrameAndCentredLines) {
  TRCWindow w;
  w.Init(u"Brisko", context_, TRC_LANG_ENGLISH);
  // 500 wide and 200 high in the middle of 640 x 448, from (70, 124), with
  // three lines of different widths.
  w.Set(70, 124, 500, 200, u"Brisko", u"Disc\nThe disc could not be read\nPlease wait");
  ASSERT_EQ(w.LineCount(), 3);
  for (int i = 0; i <= 40; ++i) w.Render();
  const std::vector<uint8_t> s = Screen();
  const uint32_t clear = At(s, 2, 2);
  // The box image is 64 texels on 500 x 200 pixels: 7.8 and 3.1 a texel. Its
  // top left texel lies outside the rounded corner, so the corner pixel is the
  // cleared screen; the left edge (texels 0 to 2 of the frame) half-way down
  // is the frame's opaque blue.
  EXPECT_EQ(At(s, 70, 124), clear);
  EXPECT_EQ(At(s, 72, 224), 0x3050C0u);
  EXPECT_EQ(At(s, 569, 224), 0x3050C0u);
  EXPECT_EQ(At(s, 70, 110), clear);
  // Each line lies in its band from top + 80, 20 high, and is centred on the
  // box's middle, x 320: its first glyph starts as far left of it as its last
  // ends right of it.
  int firsts[3] = {};
  for (int line = 0; line < 3; ++line) {
    const int top = 124 + 80 + 20 * line;
    int& first = firsts[line];
    first = kScreenW;
    int last = -1;
    for (int y = top; y < top + 20; ++y)
      for (int x = 100; x < 540; ++x) {
        const uint32_t p = At(s, x, y);
        // The panel's texels are light; glyphs are drawn grey, darker.
        if ((p & 0xFF) < 0xC0) first = std::min(first, x), last = std::max(last, x);
      }
    ASSERT_LE(first, last) << "line " << line;
    EXPECT_NEAR(320 - first, last + 1 - 320, 3) << "line " << line;
  }
  // The long middle line starts left of the short ones.
  EXPECT_LT(firsts[1], firsts[0]);
  EXPECT_LT(firsts[1], firsts[2]);
  CheckGolden(s, "disc_window");
}

TEST_F(WindowDrawTest, IconsAtHalfOpacityAfterHalfASecond) {
  TRCWindow w;
  w.Init(u"Brisko", context_, TRC_LANG_ENGLISH);
  TRCBatteryLevelIndicators& ind = w.Indicators();
  ind.SetVisible(1, true);
  ind.SetVisible(1, false);  // the mask empties: the fade starts here
  ind.SetVisible(1, true);
  AdvanceMs(500);
  w.RenderBatteryLevelIndicators();
  EXPECT_NEAR(ind.Alpha(), 127.5f, 3.0f);
  const std::vector<uint8_t> s = Screen();
  // Icon 1 from (256, 370) to (320, 402), one texel a pixel. Texel (20, 8)
  // is inside the outline, 0x202020 at alpha 0xC0, drawn at half opacity:
  // alpha 0.5 * 192 / 255 = 0.376 over the cleared screen.
  const uint32_t under = At(s, 200, 380);  // left of the icons: the screen beneath
  auto mix = [](uint32_t top, uint32_t bottom, double a) {
    uint32_t out = 0;
    for (int shift : {16, 8, 0}) {
      const double c = a * double((top >> shift) & 0xFF) + (1 - a) * double((bottom >> shift) & 0xFF);
      out |= uint32_t(c + 0.5) << shift;
    }
    return out;
  };
  const auto near = [](uint32_t a, uint32_t b) {
    for (int shift : {16, 8, 0})
      if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 4) return false;
    return true;
  };
  EXPECT_TRUE(near(At(s, 256 + 20, 370 + 8), mix(0x202020u, under, 127.5 / 255 * 192 / 255)))
      << std::hex << At(s, 276, 378) << " over " << under;
  // The outline's texel (4, 10), opaque white at half opacity.
  EXPECT_TRUE(near(At(s, 256 + 4, 370 + 10), mix(0xFFFFFFu, under, 0.5))) << std::hex << At(s, 260, 380);
  // The red bar's texel (12, 15).
  EXPECT_TRUE(near(At(s, 256 + 12, 370 + 15), mix(0xE02020u, under, 0.5))) << std::hex << At(s, 268, 385);
  // Icon 0 is hidden: its place is the screen beneath.
  EXPECT_EQ(At(s, 192 + 12, 370 + 15), under);
  CheckGolden(s, "battery_half");
}

}  // namespace
