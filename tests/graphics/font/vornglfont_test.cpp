// Text in the embedded font through the graphics library's font driver.
#include <cstring>
#include <string>
#include <vector>

#include "foundation/system/builtinfonts.h"
#include "foundation/system/fontdraw.h"
#include "foundation/system/printstr.h"
#include "graphics/runtime/state.h"
#include "graphics/runtime/vornglfont.h"
#include "sdk/gx/gx.h"
#include "tests/graphics/methods/render_fixture.h"
#include "tools/font/fontwriter.h"

namespace gfxtest {

class FontDriverTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    FONT_installdriver(&VornGL::VornGLdriver);
    FONT_installdriverextensions(&VornGL::VornGLdriverext);
    // Fonts are used in place, and the page must lie where the processor reads.
    file_ = static_cast<uint8_t*>(MemMgr::Alloc(gEmbeddedFontDataSize, MemMgr::CHAR_POOL, MemMgr::ALLOC_BOTTOM, 32, 0, "font"));
    std::memcpy(file_, gEmbeddedFontData, gEmbeddedFontDataSize);
    font_ = FONT_createsize(file_, gEmbeddedFontDataSize);
  }
  void TearDown() override {
    GXDrawDone();  // the processor may still be sampling the font's pages
    if (font_ != nullptr) FONT_destroy(font_);
    FONT_installdriver(&FONTnulldriver);
    MemMgr::Free(file_);
    RenderTest::TearDown();
  }
  uint8_t* file_ = nullptr;
  FONT* font_ = nullptr;
};

TEST_F(FontDriverTest, EmbeddedFontTextOnScreen) {
  ASSERT_NE(font_, nullptr);
  EXPECT_EQ(font_->xScale.get(), 1.0f);
  EXPECT_FLOAT_EQ(font_->invPageWidth.get(), 1.0f / 256.0f);
  font_->colour = 0xFFE080FFu;
  FONT_drawtexta(font_, 6, 10, "Loading...");
  font_->colour = 0x80FFFFFFu;
  FONT_drawtexta(font_, 6, 50, "brisko 0123");
  CheckGolden("font_embedded_text");
}

TEST_F(FontDriverTest, DrawingTextLeavesTheRenderStateAsItWas) {
  VornGL::GeoPrimStateExtension state;
  state.SetCullEnable(true);
  state.Use();
  const uint32_t before0 = VornGL::GeoPrimStateExtension::gCurrentCompactState[0];
  FONT_drawtexta(font_, 6, 10, "x");
  EXPECT_EQ(VornGL::GeoPrimStateExtension::gCurrentCompactState[0], before0);
}

TEST_F(FontDriverTest, DestroyTwiceFreesOnce) {
  VornGL::VornGLFont::destroyfont(font_);
  EXPECT_EQ(font_->driverState.get(), nullptr);
  VornGL::VornGLFont::destroyfont(font_);
  VornGL::VornGLFont::createfont(font_);
}

std::string gPrinted;
void CapturePrint(PRINTCHANNEL, const char* text) { gPrinted += text; }

// The processor reads whole texture tiles: a page whose rows fit the file but
// whose tiles do not is not handed to it, and the text draws nothing.
TEST_F(FontDriverTest, APageShorterThanItsTexturesTilesIsNotSampled) {
  PRINT_init();
  PRINTdevicelist[3] = {"test", CapturePrint, 0};
  PRINT_setdevicestate(3, 1);
  PRINT_setchannelstate(PRINT_CH_FONT, 1);
  const struct {
    const char* why;
    uint16_t width, height;
  } cases[] = {{"9 x 3 intensities: 15 bytes of rows, two 32-byte tiles", 9, 3}, {"a page of height 0", 32, 0}};
  for (const auto& c : cases) {
    brisko::tools::FontDesc d;
    d.glyphs.push_back({'A', 3, 3, 0, 0, 4, 0, 0});
    d.page.type = 0x10;  // 4-bit intensities, no palette: the page ends the file
    d.page.width = c.width;
    d.page.height = c.height;
    d.page.pixels.assign(brisko::tools::ShapePixelBytes(0x10, c.width, c.height, 0), 0xFF);
    const std::vector<uint8_t> bytes = brisko::tools::WriteFont(d);
    auto* file = static_cast<uint8_t*>(MemMgr::Alloc(bytes.size(), MemMgr::CHAR_POOL, MemMgr::ALLOC_BOTTOM, 32, 0, "font"));
    std::memcpy(file, bytes.data(), bytes.size());
    gPrinted.clear();
    FONT* font = FONT_createsize(file, static_cast<uint32_t>(bytes.size()));
    ASSERT_NE(font, nullptr) << c.why;
    EXPECT_NE(gPrinted.find("runs past the font file"), std::string::npos) << c.why;
    FONT_drawtexta(font, 4, 4, "AAA");
    GXDrawDone();
    FONT_destroy(font);
    MemMgr::Free(file);
  }
  PRINT_setchannelstate(PRINT_CH_FONT, 0);
  PRINTdevicelist[3] = {nullptr, nullptr, 0};
}

}  // namespace gfxtest
