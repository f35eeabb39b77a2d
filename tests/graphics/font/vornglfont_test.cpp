// Text in the embedded font through the graphics library's font driver.
#include <cstring>

#include "foundation/system/builtinfonts.h"
#include "foundation/system/fontdraw.h"
#include "graphics/runtime/state.h"
#include "graphics/runtime/vornglfont.h"
#include "tests/graphics/methods/render_fixture.h"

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

}  // namespace gfxtest
