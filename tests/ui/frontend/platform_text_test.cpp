// A text field's render item drawn by the dynamic-text renderer over the
// platform side, compared with a golden image and with pixels worked out by
// hand: the field's own layout, a text format given to the item, and a string
// the renderer laid out handed to it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/system/fontdraw.h"
#include "graphics/runtime/vornglfont.h"
#include "tests/ui/frontend/panel_fixture.h"
#include "tools/font/fontwriter.h"
#include "ui/frontend/vizohalxfont.h"
#include "ui/player/TextFormat.h"
#include "ui/player/VizoCharacterTextInst.h"
#include "ui/player/VizoRenderItemDynamicText.h"

namespace {

constexpr uint32_t kBackground = 0x203040u;

std::vector<uint8_t> TextArchive() {
  brisko::tools::VizoPackSource source;
  source.movieText = R"(movie size 160 128 ms 30
frame
  place depth 1 char 21 flags 0x26 name "t" matrix 1 0 0 1 20 20
character 20 font name "Body" glyphs 5
character 5 shape bounds 0 0 1 1
character 21 text bounds 0 0 60 20 font 20 align 0 colour 0xFFFFFFFF height 16 field 0 multiline 0 wordwrap 0 text "A"
)";
  std::string error;
  std::vector<uint8_t> archive = brisko::tools::VizoPackArchive(source, "panel", {}, &error);
  EXPECT_FALSE(archive.empty()) << error;
  return archive;
}

class PlatformTextTest : public paneltest::PanelDrawTest {
 protected:
  void SetUp() override {
    PanelDrawTest::SetUp();
    VizoZFInstall();
    // The panel is drawn in the screen's own columns.
    VizoZFSetOffset(107.0f, 0.0f);
  }
  void ReleaseDrawingResources() override {
    VizoZFShutdown();
    GXDrawDone();  // the processor may still be sampling the font's page
    if (font_ != nullptr) FONT_destroy(font_);
    FONT_installdriver(&FONTnulldriver);
    if (fontFile_ != nullptr) MemMgr::Free(fontFile_);
  }
  void Clear() {
    viewport_->ClearViewPort(VornGL::CLEAR_COLOUR);
    viewport_->ClearViewPort(VornGL::CLEAR_DEPTH);
  }
  // One glyph, "A": a 6 x 8 cell of full intensity on an 8 x 8 page, advance 7,
  // line height 8.
  FONT* BlockFont() {
    FONT_installdriver(&VornGL::VornGLdriver);
    FONT_installdriverextensions(&VornGL::VornGLdriverext);
    brisko::tools::FontDesc d;
    d.lineHeight1 = 8;
    d.depthMode = 0;
    brisko::tools::FontGlyph g;
    g.code = 'A';
    g.width = 6;
    g.height = 8;
    g.advance = 7;
    d.glyphs = {g};
    d.page.name = "page";
    d.page.type = 0x11;  // 8-bit intensity
    d.page.width = 8;
    d.page.height = 8;
    d.page.pixels.assign(64, 0xFF);
    const std::vector<uint8_t> file = brisko::tools::WriteFont(d);
    // Fonts are used in place, and the page must lie where the processor reads.
    fontFile_ = static_cast<uint8_t*>(
        MemMgr::Alloc(static_cast<uint32_t>(file.size()), MemMgr::CHAR_POOL, MemMgr::ALLOC_BOTTOM, 32, 0, "font"));
    std::memcpy(fontFile_, file.data(), file.size());
    font_ = FONT_createsize(fontFile_, static_cast<uint32_t>(file.size()));
    EXPECT_NE(font_, nullptr);
    return font_;
  }
  // "Body" at 16 and 32 is the block font at scale 2 and 4, drawn unfiltered.
  void InstallBodyFont() {
    static const char kTable[] = "Body,16,block,8,0,0,2,2,0,0,1\r\nBody,32,block,8,0,0,4,4,0,0,1\r\n";
    ASSERT_EQ(VizoZFParseFontTable(kTable, sizeof kTable - 1), 2);
    list_.count = 1;
    list_.fonts[0] = BlockFont();
    list_.names[0] = const_cast<char*>("block");
    ASSERT_TRUE(VizoZFInit(&list_, 64));
  }
  void TearDown() override {
    PanelDrawTest::TearDown();
    VizoZFClearFontTable();
  }
  VizoAuxFontList list_ = {};
  static VizoCIH* Child(VizoCIH* level, const char* name) {
    const VornStringC n(name);
    VizoValue* v = level->GetNativeHash()->Lookup(&n);
    return (v != nullptr && v->GetKind() == VizoValue::kCIH) ? static_cast<VizoCIH*>(v) : nullptr;
  }

  uint8_t* fontFile_ = nullptr;
  FONT* font_ = nullptr;
};

// Text field t ("A", white, height 16, left aligned in its 0-60 box) at
// (20, 20). The glyph is 6 x 8 texels drawn with a one-texel border from half
// a unit before its origin: at 16 / 8 = 2 over 19.5-33.5 x 19.5-37.5. A format
// of size 32, red, right aligned makes it 24 wide at 4 per texel, placed at
// 20 + 60 - 24 = 56: over 55.5-83.5 x 19.5-55.5. Then the host's own string
// (green "A" at size 16 from the box's left) is handed to the render item,
// which frees the laid-out one and draws the new one. The font table's rows
// give the scales; the renderer adds half a pixel and truncates.
TEST_F(PlatformTextTest, ATextFieldsRenderItemDrawsWithItsFormatAndItsString) {
  InstallBodyFont();
  int frees = 0;
  static int* sFrees = nullptr;
  static void (*sFree)(void*, int) = nullptr;
  sFrees = &frees;
  sFree = gVizoFuncs.pFreeString;
  gVizoFuncs.pFreeString = [](void* string, int kind) {
    ++*sFrees;
    sFree(string, kind);
  };
  VizoCIH* level = Show(TextArchive());
  ASSERT_NE(level, nullptr);
  VizoUpdate(30, 0xFFFFFFFFu);
  VizoCIH* t = Child(level, "t");
  ASSERT_NE(t, nullptr);
  VizoRenderItemDynamicText* item = t->GetInstance()->GetTextInst();
  ASSERT_NE(item, nullptr);

  Clear();
  VizoRender(0xFFFFFFFFu);
  std::vector<uint8_t> shot = Shot();
  EXPECT_EQ(PixelRGB(shot, 26, 30), 0xFFFFFFu) << "the field's own glyph";
  EXPECT_EQ(PixelRGB(shot, 60, 50), kBackground);

  auto* format = new TextFormat(static_cast<const TextFormat*>(nullptr));
  ASSERT_NE(format, nullptr);
  format->mSize = 32;
  format->mColour = 0xFF0000u;
  format->mAlign = TextFormat::kRight;
  item->SetTextFormat(format);
  EXPECT_EQ(item->GetTextFormat(), format);
  Clear();
  VizoRender(0xFFFFFFFFu);
  shot = Shot();
  EXPECT_EQ(frees, 1) << "the first layout's string went";
  EXPECT_EQ(PixelRGB(shot, 26, 30), kBackground) << "the glyph left its old place";
  EXPECT_EQ(PixelRGB(shot, 54, 30), kBackground) << "left of the glyph's edge at 55.5";
  EXPECT_EQ(PixelRGB(shot, 56, 30), 0xFF0000u) << "right of it";
  EXPECT_EQ(PixelRGB(shot, 60, 18), kBackground) << "above the glyph's edge at 19.5";
  EXPECT_EQ(PixelRGB(shot, 60, 21), 0xFF0000u) << "below it";
  EXPECT_EQ(PixelRGB(shot, 70, 50), 0xFF0000u) << "inside the larger glyph";
  EXPECT_EQ(PixelRGB(shot, 70, 57), kBackground) << "below its edge at 55.5";
  CheckGolden("vizo_player_text_format");

  VizoAllocateStringParameters p{};
  p.fontName = "Body";
  p.left = 0;
  p.right = 60;
  p.bottom = 20;
  p.autoSize = 3;
  p.fontSize = 16;
  p.textColour = 0xFF00FF00u;
  p.scroll = 1;  // the first line at the top, as the player asks
  p.text = "A";
  void* own = gVizoFuncs.pAllocateString(&p);
  ASSERT_NE(own, nullptr);
  item->SetZID(own);
  EXPECT_EQ(item->GetZID(), own);
  EXPECT_EQ(frees, 2) << "the format's string went";
  Clear();
  VizoRender(0xFFFFFFFFu);
  shot = Shot();
  EXPECT_EQ(PixelRGB(shot, 26, 30), 0x00FF00u) << "the host's string at the field's origin";
  EXPECT_EQ(PixelRGB(shot, 70, 50), kBackground);
  VizoSetAnimationAtLevel(0, nullptr);
  EXPECT_EQ(frees, 3) << "the render item freed the host's string with the field";
}

}  // namespace
