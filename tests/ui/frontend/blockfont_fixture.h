// A disc screen read through a stand-in "Body" font whose glyphs are solid
// blocks, so a text's place on the stage can be worked out by hand.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/system/fontdraw.h"
#include "graphics/runtime/vornglfont.h"
#include "tests/ui/frontend/screen_fixture.h"
#include "tools/font/fontwriter.h"
#include "ui/frontend/vizohalxfont.h"

namespace fetest {

class BlockFontScreenTest : public ScreenTest {
 protected:
  static constexpr float kHiddenColumns = 107.0f;  // the 854 stage's columns left of the 640 shown

  void TearDown() override {
    VizoZFSetOffset(0.0f, 0.0f);
    if (font_ != nullptr) {
      VizoSetAnimationAtLevel(0, nullptr);  // the fields' strings go before their font
      VizoZFShutdown();
      GXDrawDone();
      FONT_destroy(font_);
      FONT_installdriver(&FONTnulldriver);
      MemMgr::Free(fontFile_);
      VizoZFClearFontTable();
    }
    ScreenTest::TearDown();
  }
  // The colour at the stage's unit (x, y). Text is drawn in screen space, so
  // its offset follows the window as the front end's follows its view.
  uint32_t At(int x, int y) {
    VizoZFSetOffset(kHiddenColumns - float(x - 10), -float(y - 10));
    return PixelRGB(Window(x - 10, y - 10), 10, 10);
  }
  // "Body" at 24 as a block font at scale 3: every digit, "/", ":" and "+" a
  // solid 6 x 8 texel cell, advance 7, so a text of n glyphs is a block
  // 21n - 3 wide and 24 high.
  void InstallBlockFont() {
    FONT_installdriver(&VornGL::VornGLdriver);
    FONT_installdriverextensions(&VornGL::VornGLdriverext);
    brisko::tools::FontDesc d;
    d.lineHeight1 = 8;
    d.depthMode = 0;
    for (const char c : std::string("0123456789/:+")) {
      brisko::tools::FontGlyph g;
      g.code = static_cast<uint16_t>(c);
      g.width = 6;
      g.height = 8;
      g.advance = 7;
      d.glyphs.push_back(g);
    }
    d.page.name = "page";
    d.page.type = 0x11;  // 8-bit intensity
    d.page.width = 8;
    d.page.height = 8;
    d.page.pixels.assign(64, 0xFF);
    const std::vector<uint8_t> file = brisko::tools::WriteFont(d);
    fontFile_ = static_cast<uint8_t*>(
        MemMgr::Alloc(static_cast<uint32_t>(file.size()), MemMgr::CHAR_POOL, MemMgr::ALLOC_BOTTOM, 32, 0, "font"));
    std::memcpy(fontFile_, file.data(), file.size());
    font_ = FONT_createsize(fontFile_, static_cast<uint32_t>(file.size()));
    ASSERT_NE(font_, nullptr);
    static const char kTable[] = "Body,24,block,8,0,0,3,3,0,0,1\r\n";
    ASSERT_EQ(VizoZFParseFontTable(kTable, sizeof kTable - 1), 1);
    list_.count = 1;
    list_.fonts[0] = font_;
    list_.names[0] = const_cast<char*>("block");
    VizoZFShutdown();  // the front end's own list gives way to this one
    ASSERT_TRUE(VizoZFInit(&list_, 64));
  }

 private:
  VizoAuxFontList list_ = {};
  uint8_t* fontFile_ = nullptr;
  FONT* font_ = nullptr;
};

}  // namespace fetest
