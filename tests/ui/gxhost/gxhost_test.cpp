// An assembled movie drawn through the graphics library by the small host:
// three squares, one of them under a colour transform, inside a sprite moved by
// its matrix, compared with a golden image and with pixels worked out by hand.
#include <cstring>
#include <string>

#include "tests/graphics/methods/quad_builder.h"
#include "tests/graphics/methods/render_fixture.h"
#include "tests/support/vizo_show.h"
#include "tools/vizo/movie.h"
#include "tools/vizo/movie_text.h"
#include "ui/player/VeskaPoolManager.h"
#include "ui/player/VizoCIH.h"
#include "ui/player/VizoCharacterAnimation.h"
#include "ui/player/VizoClipControl.h"
#include "ui/player/VizoFile.h"
#include "ui/player/VizoFrameCycle.h"
#include "ui/player/VizoGxHost.h"
#include "ui/player/VizoHost.h"

namespace {

using namespace gfxtest;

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
    viewport_->ClearViewPort(static_cast<VornGL::ClearFlags>(3));
  }
  void TearDown() override {
    VizoShutdown(0);
    VizoAllocatorShutdown();
    VizoGxHost::Uninstall();
    RenderTest::TearDown();
  }
  // A unit square of one colour for the UI's flat-colour method.
  VornGL::Model* Square(uint32_t rgba) {
    const VornGL::RenderMethod* m = VornGLInternal::RegisteredRenderMethod("GouraudVizo");
    EXPECT_NE(m, nullptr);
    ModelPrimitive p = QuadBuilder{m, false, false}.Build();
    const int16_t half = 16384;  // 0.5 in 15 fraction bits, doubled by the scale matrix
    p.fields[m->FieldIndex("Coordinates")] = ModelField::Halves({0, 0, 0, half, 0, 0, half, half, 0, 0, half, 0}, 4);
    p.fields[m->FieldIndex("State")] = ModelField::State("48=0x80;50=0");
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
  bool Show(const std::string& text) {
    std::string error;
    if (VizoTestShowText(text, "screen", &error) != nullptr) return true;
    ADD_FAILURE() << error;
    return false;
  }
  static void FreeImage(void* image) { gVizoFuncs.pFree(image); }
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

}  // namespace
