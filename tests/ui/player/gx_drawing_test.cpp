// The player's movies drawn through the graphics library by the front end's
// host, compared with golden images and with pixels worked out by hand: a movie
// image resolved, unresolved and resolved again in the same memory; a text
// field's render item given a text format and a rendered string of the host's.
#include <cstring>
#include <string>
#include <vector>

#include "foundation/system/fontdraw.h"
#include "graphics/runtime/vornglfont.h"
#include "tests/graphics/methods/quad_builder.h"
#include "tests/graphics/methods/render_fixture.h"
#include "tests/support/vizo_show.h"
#include "tools/font/fontwriter.h"
#include "tools/vizo/movie.h"
#include "tools/vizo/movie_text.h"
#include "ui/frontend/VizoGxHost.h"
#include "ui/player/TextFormat.h"
#include "ui/player/VeskaPoolManager.h"
#include "ui/player/VizoCIH.h"
#include "ui/player/VizoCharacterAnimation.h"
#include "ui/player/VizoCharacterTextInst.h"
#include "ui/player/VizoClipControl.h"
#include "ui/player/VizoFile.h"
#include "ui/player/VizoFrameCycle.h"
#include "ui/player/VizoHost.h"
#include "ui/player/VizoRenderItemDynamicText.h"

namespace {

using namespace gfxtest;

constexpr uint32_t kBackground = 0x203040u;

class GxDrawingTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    VizoSetupDefaultMemoryFuncs();
    ASSERT_TRUE(VizoGxHost::Install());
    ASSERT_TRUE(VizoAllocatorInitialize(0x100000, 0x100000, 0x100000, 0x100000));
    ASSERT_TRUE(VizoInitialize(nullptr, false));
    viewport_->SetViewMatrix(Identity());
    viewport_->SetOrthographicScreenSpace(0.1f, 10.0f);
  }
  void TearDown() override {
    VizoShutdown(0);
    VizoAllocatorShutdown();
    VizoGxHost::Uninstall();
    GXDrawDone();  // the processor may still be sampling the font's page
    if (font_ != nullptr) FONT_destroy(font_);
    FONT_installdriver(&FONTnulldriver);
    if (fontFile_ != nullptr) MemMgr::Free(fontFile_);
    RenderTest::TearDown();
  }
  void Clear() {
    // Colour and depth apart: together they may be left to the copy at the
    // end of the frame.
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
  // A unit square of one colour for the UI's flat-colour method.
  VornGL::Model* Square(uint32_t rgba) {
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
    ModelGroup g;
    g.name = "shape";
    g.primitives = {p};
    d.groups.push_back(g);
    w.AddModel(d);
    VornGL::DynamicLoader* loader = Link(w.Emit());
    EXPECT_TRUE(loader->IsLinked());
    return FirstModel(loader);
  }
  // Resolves and links the image in place (the constants copied in afresh, as
  // a load hands them over) and shows it at level 0; null when refused.
  VizoCIH* ShowImage(uint8_t* image, const brisko::tools::VizoFiles& files) {
    uint8_t* constants = VizoTestCopyToPlayer(files.constants);
    vizo_image::Root* root = VizoCharacterAnimation::Resolve(image, uint32_t(files.image.size()), constants,
                                                             uint32_t(files.constants.size()), image);
    gVizoFuncs.pFree(constants);
    if (root == nullptr) return nullptr;
    VizoCharacterAnimation::Link(root, image);
    auto* file = new VizoFile(VornStringC("round"));
    file->mpImage = image;
    file->mpRoot = root;
    file->mpHostData = image;
    file->mbLinked = true;
    file->setState(VizoFile::kLinked);
    ++file->mRefCount;
    VizoCIH* level = VizoCIH::Create("_level0", nullptr);
    VizoSetAnimationAtLevel(0, level);
    VizoAttachMovie(file, level, nullptr);
    VizoFile::Release(file);
    return level;
  }
  static VizoCIH* Child(VizoCIH* level, const char* name) {
    const VornStringC n(name);
    VizoValue* v = level->GetNativeHash()->Lookup(&n);
    return (v != nullptr && v->GetKind() == VizoValue::kCIH) ? static_cast<VizoCIH*>(v) : nullptr;
  }

  uint8_t* fontFile_ = nullptr;
  FONT* font_ = nullptr;
};

// Frame 1 places sprite s (a red 40 square) at (10, 10) under the label
// "start"; its action moves s to (60, 50). Each round the first frame covers
// 60-100 x 50-90 and leaves the placement's own spot empty; unresolving gives
// the image back byte for byte, so the next round starts from the disc form.
TEST_F(GxDrawingTest, AnImageResolvedUnresolvedAndResolvedAgainDrawsTheSame) {
  VizoGxHost::AddUnit(1, Square(0xFF0000FFu), VizoRect{0, 0, 40, 40});
  brisko::tools::VizoMovieSource m;
  std::string error;
  ASSERT_TRUE(brisko::tools::VizoParseText(R"(movie size 160 128 ms 30
frame
  label "start"
  place depth 1 char 10 flags 0x26 name "s" matrix 1 0 0 1 10 10
  action asm "push \"s\"; GetVariable; push \"_x\" 60; SetMember; push \"s\"; GetVariable; push \"_y\" 50; SetMember"
character 10 sprite
frame
  place depth 1 char 1 flags 0x02
character 1 shape bounds 0 0 40 40
)",
                                           &m, &error))
      << error;
  const brisko::tools::VizoFiles files = brisko::tools::VizoWrite(m);
  uint8_t* image = VizoTestCopyToPlayer(files.image);
  for (int round = 0; round < 3; ++round) {
    VizoCIH* level = ShowImage(image, files);
    ASSERT_NE(level, nullptr) << round;
    Clear();
    VizoUpdate(30, 0xFFFFFFFFu);
    VizoRender(0xFFFFFFFFu);
    const std::vector<uint8_t> shot = Shot();
    EXPECT_EQ(PixelRGB(shot, 80, 70), 0xFF0000u) << round << ": moved by the frame's action";
    EXPECT_EQ(PixelRGB(shot, 60, 50), 0xFF0000u) << round << ": its first pixel";
    EXPECT_EQ(PixelRGB(shot, 99, 89), 0xFF0000u) << round << ": its last pixel";
    EXPECT_EQ(PixelRGB(shot, 59, 70), kBackground) << round << ": left of it";
    EXPECT_EQ(PixelRGB(shot, 100, 89), kBackground) << round << ": right of it";
    EXPECT_EQ(PixelRGB(shot, 30, 30), kBackground) << round << ": where it was placed";
    CheckGolden("vizo_player_resolved_again");
    // Unloaded as the linker does: the cleared level lets its movie file go.
    level->ClearCIH(false);
    VizoSetAnimationAtLevel(0, nullptr);
    EXPECT_EQ(std::memcmp(image, files.image.data(), files.image.size()), 0) << round << ": unresolved";
  }
  gVizoFuncs.pFree(image);
}

// Text field t ("A", white, height 16, left aligned in its 0-60 box) at
// (20, 20). The glyph is 6 x 8 texels drawn with a one-texel border from half
// a unit before its origin: at 16 / 8 = 2 over 19.5-33.5 x 19.5-37.5. A format
// of size 32, red, right aligned makes it 24 wide at 4 per texel, placed at
// 20 + 60 - 24 = 56: over 55.5-83.5 x 19.5-55.5. Then the host's own string
// (green "A" at size 16 from the box's left) is handed to the render item,
// which frees the laid-out one and draws the new one.
TEST_F(GxDrawingTest, ATextFieldsRenderItemDrawsWithItsFormatAndItsString) {
  VizoGxHost::AddFont("Body", BlockFont());
  int frees = 0;
  static int* sFrees = nullptr;
  static void (*sFree)(void*, int) = nullptr;
  sFrees = &frees;
  sFree = gVizoFuncs.pFreeString;
  gVizoFuncs.pFreeString = [](void* string, int kind) {
    ++*sFrees;
    sFree(string, kind);
  };
  std::string error;
  VizoCIH* level = VizoTestShowText(R"(movie size 160 128 ms 30
frame
  place depth 1 char 21 flags 0x26 name "t" matrix 1 0 0 1 20 20
character 20 font name "Body" glyphs 5
character 5 shape bounds 0 0 1 1
character 21 text bounds 0 0 60 20 font 20 align 0 colour 0xFFFFFFFF height 16 field 0 multiline 0 wordwrap 0 text "A"
)",
                                    "text", &error);
  ASSERT_NE(level, nullptr) << error;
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
