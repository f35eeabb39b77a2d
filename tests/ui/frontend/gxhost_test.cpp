// Assembled movies drawn through the graphics library by the small host,
// compared with golden images and with pixels worked out by hand: squares
// under colour transforms and a parent's matrix; a clipping layer masking a
// square and a text field; static text; the mask list's rebuilds.
#include <cstring>
#include <string>

#include "foundation/system/fontdraw.h"
#include "foundation/system/printstr.h"
#include "graphics/runtime/vornglfont.h"
#include "tools/font/fontwriter.h"

#include "tests/graphics/methods/quad_builder.h"
#include "tests/graphics/methods/render_fixture.h"
#include "tests/support/vizo_show.h"
#include "tools/vizo/movie.h"
#include "tools/vizo/movie_text.h"
#include "ui/player/VeskaPoolManager.h"
#include "ui/player/VizoCIH.h"
#include "ui/player/VizoCharacterAnimation.h"
#include "ui/player/VizoCharacterTextInst.h"
#include "ui/player/VizoClipControl.h"
#include "ui/player/VizoFile.h"
#include "ui/player/VizoFrameCycle.h"
#include "ui/frontend/VizoGxHost.h"
#include "ui/player/VizoHost.h"

namespace {

using namespace gfxtest;

std::string gPrinted;
void CapturePrint(PRINTCHANNEL, const char* text) { gPrinted += text; }

class GxHostTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    VizoSetupDefaultMemoryFuncs();
    ASSERT_TRUE(VizoGxHost::Install());
    ASSERT_TRUE(VizoAllocatorInitialize(0x100000, 0x100000, 0x100000, 0x100000));
    ASSERT_TRUE(VizoInitialize(nullptr, false));
    viewport_->SetViewMatrix(Identity());
    viewport_->SetOrthographicScreenSpace(0.1f, 10.0f);
    // Colour and depth apart: together they may be left to the copy at the
    // end of the frame.
    viewport_->ClearViewPort(VornGL::CLEAR_COLOUR);
    viewport_->ClearViewPort(VornGL::CLEAR_DEPTH);
  }
  void TearDown() override {
    if (capturing_) {
      PRINT_setchannelstate(captured_, 0);
      PRINTdevicelist[3] = {nullptr, nullptr, 0};
    }
    VizoShutdown(0);
    VizoAllocatorShutdown();
    VizoGxHost::Uninstall();
    GXDrawDone();  // the processor may still be sampling the font's page
    if (font_ != nullptr) FONT_destroy(font_);
    FONT_installdriver(&FONTnulldriver);
    if (fontFile_ != nullptr) MemMgr::Free(fontFile_);
    RenderTest::TearDown();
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
  // A unit square of one colour for the UI's flat-colour method; a square that
  // serves as a mask names its state as a model variable, which the host
  // switches to "always" while it draws the mask.
  VornGL::Model* Square(uint32_t rgba, bool mask = false) {
    const VornGL::RenderMethod* m = VornGLInternal::RegisteredRenderMethod("GouraudVizo");
    EXPECT_NE(m, nullptr);
    ModelPrimitive p = QuadBuilder{m, false, false}.Build();
    const int16_t half = 16384;  // 0.5 in 15 fraction bits, doubled by the scale matrix
    p.fields[m->FieldIndex("Coordinates")] = ModelField::Halves({0, 0, 0, half, 0, 0, half, half, 0, 0, half, 0}, 4);
    ModelField state = ModelField::State("48=0x80;50=0");
    state.shared = true;
    p.fields[m->FieldIndex("State")] = state;
    p.fields[m->FieldIndex("ColourModulator")] = ModelField::Link("ColourModulator");
    p.fields[m->FieldIndex("ColourTranslate")] = ModelField::Link("ColourTranslate");
    p.fields[m->FieldIndex("MatDiffuseColour")] = ModelField::Words({rgba});
    ModelWriter w;
    ModelDesc d;
    d.name = "square";
    if (mask) d.variables = {{"GeoPrimState::State", 1, state}};
    ModelGroup g;
    g.name = "shape";
    g.primitives = {p};
    d.groups.push_back(g);
    w.AddModel(d);
    VornGL::DynamicLoader* loader = Link(w.Emit());
    EXPECT_TRUE(loader->IsLinked());
    return FirstModel(loader);
  }
  bool Show(const std::string& text) {
    std::string error;
    level_ = VizoTestShowText(text, "screen", &error);
    if (level_ != nullptr) return true;
    ADD_FAILURE() << error;
    return false;
  }
  // A clip of level 0 by instance name, or null.
  VizoCIH* Child(const char* name) {
    const VornStringC n(name);
    VizoValue* v = level_->GetNativeHashVirtual()->Lookup(&n);
    return (v != nullptr && v->GetKind() == VizoValue::kCIH) ? static_cast<VizoCIH*>(v) : nullptr;
  }
  static void FreeImage(void* image) { gVizoFuncs.pFree(image); }
  // A unit drawn straight through the slots: at (x, y), with an operation.
  static void DrawAt(int id, float x, float y, int operation) {
    const VizoMatrix m = {1, 0, 0, 1, x, y};
    gVizoFuncs.pSetVertexMatrix(&m);
    gVizoFuncs.pDrawRenderingUnit(gVizoFuncs.pLoadRenderingUnit(nullptr, id), operation, operation != 0 ? 1 : 0);
  }

  // What is printed on the channel gathers in gPrinted until the test ends.
  void CapturePrints(PRINTCHANNEL channel) {
    PRINT_init();
    PRINTdevicelist[3] = {"test", CapturePrint, 0};
    PRINT_setdevicestate(3, 1);
    PRINT_setchannelstate(channel, 1);
    gPrinted.clear();
    captured_ = channel;
    capturing_ = true;
  }

  uint8_t* fontFile_ = nullptr;
  FONT* font_ = nullptr;
  VizoCIH* level_ = nullptr;
  PRINTCHANNEL captured_{};
  bool capturing_ = false;
};

// Red at (10, 10), 40 square; green at (60, 10) turned red by its colour
// transform (green x 0, red + 255); blue in a sprite moved to (20, 70) and
// scaled 2 x 1, covering 20-100 x 70-90.
TEST_F(GxHostTest, AMovieDrawsThroughTheGraphicsLibrary) {
  gVizoFuncs.pFreeMovie = FreeImage;
  VizoGxHost::AddUnit(1, Square(0xFF0000FFu), VizoRect{0, 0, 40, 40});
  VizoGxHost::AddUnit(2, Square(0x00FF00FFu), VizoRect{0, 0, 40, 40});
  VizoGxHost::AddUnit(3, Square(0x0000FFFFu), VizoRect{0, 0, 40, 20});
  ASSERT_TRUE(Show(R"(movie size 160 128 ms 30
frame
  place depth 1 char 1 flags 0x06 matrix 1 0 0 1 10 10
  place depth 2 char 2 flags 0x0E matrix 1 0 0 1 60 10 cx 0xFFFF00FF 0x00FF0000
  place depth 3 char 10 flags 0x06 matrix 2 0 0 1 20 70
character 10 sprite
frame
  place depth 1 char 3 flags 0x02
character 1 shape bounds 0 0 40 40
character 2 shape bounds 0 0 40 40
character 3 shape bounds 0 0 40 20
)"));
  VizoUpdate(30, 0xFFFFFFFFu);
  VizoRender(0xFFFFFFFFu);
  EXPECT_EQ(VizoGxHost::DrawCount(), 3);
  const std::vector<uint8_t> shot = Shot();
  EXPECT_EQ(PixelRGB(shot, 30, 30), 0xFF0000u) << "the red square";
  EXPECT_EQ(PixelRGB(shot, 80, 30), 0xFF0000u) << "green times 0 plus red 255";
  EXPECT_EQ(PixelRGB(shot, 90, 80), 0x0000FFu) << "the sprite's square, stretched to x 100";
  EXPECT_EQ(PixelRGB(shot, 105, 80), 0x203040u) << "beyond the stretched square";
  EXPECT_EQ(PixelRGB(shot, 55, 30), 0x203040u) << "between the squares";
  CheckGolden("vizo_player_screen");
}

// Push mask A (10-50 across), push B (90-130), take A away: the depth mask is
// rebuilt with B only, so a screen-wide red square shows inside B alone. Taking
// B away clears the depth: a green square then covers everything.
TEST_F(GxHostTest, TheMaskIsRebuiltWithWhatRemainsAndClearedWhenEmpty) {
  VizoGxHost::AddUnit(1, Square(0xFF0000FFu), VizoRect{0, 0, 160, 128});
  VizoGxHost::AddUnit(2, Square(0x00FF00FFu), VizoRect{0, 0, 160, 128});
  VizoGxHost::AddUnit(4, Square(0xFFFF00FFu, true), VizoRect{0, 0, 40, 40});
  VizoGxHost::AddUnit(5, Square(0xFFFF00FFu, true), VizoRect{0, 0, 40, 40});
  DrawAt(4, 10, 10, 1);
  DrawAt(5, 90, 10, 1);
  EXPECT_EQ(VizoGxHost::MaskCount(), 2);
  DrawAt(4, 10, 10, -1);
  EXPECT_EQ(VizoGxHost::MaskCount(), 1);
  DrawAt(1, 0, 0, 0);
  std::vector<uint8_t> shot = Shot();
  EXPECT_EQ(PixelRGB(shot, 30, 30), 0x203040u) << "mask A was taken away";
  EXPECT_EQ(PixelRGB(shot, 110, 30), 0xFF0000u) << "inside mask B";
  EXPECT_EQ(PixelRGB(shot, 70, 30), 0x203040u) << "between the masks";
  EXPECT_EQ(PixelRGB(shot, 110, 60), 0x203040u) << "below mask B";
  DrawAt(5, 90, 10, -1);
  EXPECT_EQ(VizoGxHost::MaskCount(), 0);
  DrawAt(2, 0, 0, 0);
  shot = Shot();
  EXPECT_EQ(PixelRGB(shot, 30, 30), 0x00FF00u) << "no mask: the depth was cleared";
  EXPECT_EQ(PixelRGB(shot, 110, 30), 0x00FF00u);
  EXPECT_EQ(VizoGxHost::DrawCount(), 2) << "mask draws are not content draws";
}

// Taking away a mask that is not in force, and a mask past the list's room,
// change nothing and say so.
TEST_F(GxHostTest, AnUnknownMaskOrOneTooManyIsRefusedWithALine) {
  CapturePrints(PRINT_CH_GRAPHICS);
  VizoGxHost::AddUnit(4, Square(0xFFFF00FFu, true), VizoRect{0, 0, 4, 4});
  VizoGxHost::AddUnit(5, Square(0xFFFF00FFu, true), VizoRect{0, 0, 4, 4});
  DrawAt(4, 0, 0, -1);
  EXPECT_EQ(VizoGxHost::MaskCount(), 0);
  EXPECT_NE(gPrinted.find("not in force"), std::string::npos) << gPrinted;
  for (int i = 0; i < VizoGxHost::kMaxMasks; ++i) DrawAt(4, static_cast<float>(i), 0, 1);
  gPrinted.clear();
  DrawAt(5, 0, 0, 1);
  EXPECT_EQ(VizoGxHost::MaskCount(), VizoGxHost::kMaxMasks);
  EXPECT_NE(gPrinted.find("too many masks"), std::string::npos) << gPrinted;
  DrawAt(5, 0, 0, -1);  // the refused one is not in the list
  EXPECT_EQ(VizoGxHost::MaskCount(), VizoGxHost::kMaxMasks);
  for (int i = 0; i < VizoGxHost::kMaxMasks; ++i) DrawAt(4, 0, 0, -1);
  EXPECT_EQ(VizoGxHost::MaskCount(), 0);
}

// Each channel c x multiply / 255 + add, truncated, limited to 255; ARGB in,
// RGBA out.
TEST_F(GxHostTest, TextColoursFollowTheColourTransform) {
  const struct {
    uint32_t multiply, add, colour, want;
  } cases[] = {
      {0xFFFFFFFFu, 0, 0x80FF0000u, 0xFF000080u},           // the identity keeps it
      {0xFF80FFFFu, 0, 0x80FF0000u, 0x80000080u},           // red 255 x 128 / 255 = 128
      {0xFFFFFFFFu, 0x00C80000u, 0xFF640A00u, 0xFF0A00FFu}, // red 100 + 200 limited to 255
      {0xFF7FFFFFu, 0x00000005u, 0xFFC8000Au, 0x63000FFFu}, // 200 x 127 / 255 = 99.6 -> 99; blue 10 + 5
  };
  for (const auto& c : cases) {
    VizoCXForm cx;
    cx.multiply.SetValue(c.multiply);
    cx.add.SetValue(c.add);
    gVizoFuncs.pSetColourTransform(&cx);
    EXPECT_EQ(VizoGxHost::TransformColour(c.colour), c.want) << std::hex << c.multiply << " " << c.add;
  }
}

// The clipping layer at depth 1 (a 40 square at 10, 10, clip depth 3) masks
// the red 60 square at depth 2 and the text field "A" at depth 3 (at 44, 20:
// the glyph is 6 x 8 texels at scale 16 / 8 = 2, drawn over 43.5-57.5 x
// 19.5-37.5 with its one-texel border, so it crosses the mask's edge at 50).
// After the layer: a green square turned to (128, 0, 64) by its colour
// transform (green x 0, red + 128, blue + 64); a text field "A" at (20, 80)
// whose white is turned to (255, 128, 255) (green x 128 / 255: 255 x 128 /
// 255 = 128); static text of two glyphs (a 1-unit blue square at height 10,
// advance 240 / 20 = 12) at (100, 80).
TEST_F(GxHostTest, AMovieWithAMaskTextAndAColourTransform) {
  gVizoFuncs.pFreeMovie = FreeImage;
  VizoGxHost::AddFont("Body", BlockFont());
  VizoGxHost::AddUnit(1, Square(0xFF0000FFu), VizoRect{0, 0, 60, 60});
  VizoGxHost::AddUnit(2, Square(0x00FF00FFu), VizoRect{0, 0, 40, 40});
  VizoGxHost::AddUnit(4, Square(0xFFFF00FFu, true), VizoRect{0, 0, 40, 40});
  VizoGxHost::AddUnit(5, Square(0x0000FFFFu), VizoRect{0, 0, 1, 1});
  ASSERT_TRUE(Show(R"(movie size 160 128 ms 30
frame
  place depth 1 char 4 flags 0x46 matrix 1 0 0 1 10 10 clipdepth 3
  place depth 2 char 1 flags 0x06 matrix 1 0 0 1 0 0
  place depth 3 char 21 flags 0x06 matrix 1 0 0 1 44 20
  place depth 4 char 2 flags 0x0E matrix 1 0 0 1 100 10 cx 0xFFFF00FF 0x00800040
  place depth 5 char 22 flags 0x0E matrix 1 0 0 1 20 80 cx 0xFFFF80FF 0x00000000
  place depth 6 char 23 flags 0x06 matrix 1 0 0 1 100 80
character 1 shape bounds 0 0 60 60
character 2 shape bounds 0 0 40 40
character 4 shape bounds 0 0 40 40
character 5 shape bounds 0 0 1 1
character 20 font name "Body" glyphs 5
character 21 text bounds 0 0 30 20 font 20 align 0 colour 0xFFFFFFFF height 16 field 0 multiline 0 wordwrap 0 text "A"
character 22 text bounds 0 0 30 20 font 20 align 0 colour 0xFFFFFFFF height 16 field 0 multiline 0 wordwrap 0 text "A"
character 23 statictext bounds 0 0 30 10
textrecord font 20 at 0 0 height 10 glyphs 0:240 0:0
)"));
  VizoUpdate(30, 0xFFFFFFFFu);
  VizoRender(0xFFFFFFFFu);
  EXPECT_EQ(VizoGxHost::MaskCount(), 0) << "the layer was taken out of the mask";
  EXPECT_EQ(VizoGxHost::DrawCount(), 6) << "red, two texts, green, two glyphs";
  const std::vector<uint8_t> shot = Shot();
  EXPECT_EQ(PixelRGB(shot, 30, 30), 0xFF0000u) << "the red square inside the mask";
  EXPECT_EQ(PixelRGB(shot, 55, 45), 0x203040u) << "the red square outside the mask";
  EXPECT_EQ(PixelRGB(shot, 5, 5), 0x203040u) << "above and left of the mask";
  EXPECT_EQ(PixelRGB(shot, 46, 28), 0xFFFFFFu) << "the masked glyph inside the mask";
  EXPECT_EQ(PixelRGB(shot, 54, 28), 0x203040u) << "the masked glyph outside the mask";
  EXPECT_EQ(PixelRGB(shot, 120, 30), 0x800040u) << "green x 0, red + 128, blue + 64";
  EXPECT_EQ(PixelRGB(shot, 26, 88), 0xFF80FFu) << "a glyph pixel under its colour transform";
  EXPECT_EQ(PixelRGB(shot, 36, 88), 0x203040u) << "right of the glyph";
  EXPECT_EQ(PixelRGB(shot, 105, 85), 0x0000FFu) << "the first static glyph";
  EXPECT_EQ(PixelRGB(shot, 111, 85), 0x203040u) << "between the static glyphs";
  EXPECT_EQ(PixelRGB(shot, 117, 85), 0x0000FFu) << "the second, 12 to the right";
  CheckGolden("vizo_player_masked_text");
}

// "A" measures its 6 x 8 cell at 16 / 8 = 2: 12 x 16. Auto-size keeps the
// named edge of the 0-30 box (centre: 15 - 6 to 15 + 6) and sets the bottom to
// top + 16; without auto-size the box stays. A font name that matches none
// takes the first font; with no font at all nothing is laid out.
TEST_F(GxHostTest, TheLayoutMeasuresTheTextAndMovesAutoSizedEdges) {
  const struct {
    int autoSize;
    float left, right, bottom;
  } cases[] = {{0, 0, 12, 16}, {1, 18, 30, 16}, {2, 9, 21, 16}, {3, 0, 30, 20}};
  VizoGxHost::AddFont("Body", BlockFont());
  for (const auto& c : cases) {
    VizoAllocateStringParameters p{};
    p.fontName = "Headline";  // none of that name: the first font
    p.left = 0;
    p.top = 0;
    p.right = 30;
    p.bottom = 20;
    p.autoSize = c.autoSize;
    p.fontSize = 16;
    p.textColour = 0xFFFFFFFFu;
    p.text = "A";
    void* s = gVizoFuncs.pAllocateString(&p);
    ASSERT_NE(s, nullptr) << c.autoSize;
    EXPECT_EQ(p.textWidth, 12.0f);
    EXPECT_EQ(p.textHeight, 16.0f);
    EXPECT_EQ(p.maxScroll, 1u);
    EXPECT_EQ(p.left, c.left) << c.autoSize;
    EXPECT_EQ(p.right, c.right) << c.autoSize;
    EXPECT_EQ(p.bottom, c.bottom) << c.autoSize;
    // A string drawn into the mask is listed and taken out again.
    gVizoFuncs.pDrawString(s, 1, 1);
    EXPECT_EQ(VizoGxHost::MaskCount(), 1);
    gVizoFuncs.pDrawString(s, -1, 1);
    EXPECT_EQ(VizoGxHost::MaskCount(), 0);
    gVizoFuncs.pFreeString(s, 2);
  }
  EXPECT_EQ(VizoGxHost::DrawCount(), 0);
}

TEST_F(GxHostTest, WithoutAFontNothingIsLaidOut) {
  CapturePrints(PRINT_CH_FONT);
  VizoAllocateStringParameters p{};
  p.fontName = "Body";
  p.text = "A";
  EXPECT_EQ(gVizoFuncs.pAllocateString(&p), nullptr);
  EXPECT_NE(gPrinted.find("no font for \"Body\""), std::string::npos) << gPrinted;
}

// A script mask: clip "a" holds a red 60 square at the origin; clip "m", a 40
// square at (10, 10), becomes its mask. Only 10-50 of the red shows, and the
// mask clip is not drawn as content.
TEST_F(GxHostTest, AScriptMaskCutsItsClipOnScreen) {
  gVizoFuncs.pFreeMovie = FreeImage;
  VizoGxHost::AddUnit(1, Square(0xFF0000FFu), VizoRect{0, 0, 60, 60});
  VizoGxHost::AddUnit(4, Square(0xFFFF00FFu, true), VizoRect{0, 0, 40, 40});
  ASSERT_TRUE(Show(R"(movie size 160 128 ms 30
frame
  place depth 1 char 10 flags 0x22 name "a"
  place depth 2 char 4 flags 0x26 name "m" matrix 1 0 0 1 10 10
character 10 sprite
frame
  place depth 1 char 1 flags 0x02
character 1 shape bounds 0 0 60 60
character 4 shape bounds 0 0 40 40
)"));
  VizoUpdate(30, 0xFFFFFFFFu);
  VizoCIH* a = Child("a");
  VizoCIH* m = Child("m");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(m, nullptr);
  a->SetMask(m);
  VizoRender(0xFFFFFFFFu);
  EXPECT_EQ(VizoGxHost::MaskCount(), 0);
  EXPECT_EQ(VizoGxHost::DrawCount(), 1) << "the red square; the mask is no content";
  const std::vector<uint8_t> shot = Shot();
  EXPECT_EQ(PixelRGB(shot, 30, 30), 0xFF0000u) << "inside the mask";
  EXPECT_EQ(PixelRGB(shot, 49, 49), 0xFF0000u) << "the mask's last pixel";
  EXPECT_EQ(PixelRGB(shot, 55, 45), 0x203040u) << "the red square beyond the mask";
  EXPECT_EQ(PixelRGB(shot, 5, 30), 0x203040u) << "left of the mask";
}

}  // namespace
