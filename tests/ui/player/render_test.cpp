// The render traversal over assembled movies, watched through a recording host:
// clipping layers and script masks with their mask operations and levels, the
// morph's cross-fade, glyph runs of static text, text fields through the text
// source, the bound on nesting; and the rendering context's arithmetic.
#include <string>

#include "tests/ui/player/stage_fixture.h"
#include "ui/player/VizoRenderContext.h"
#include "ui/player/VizoRenderItems.h"
#include "ui/player/VizoRenderTree.h"

namespace {

constexpr const char* kShapes = R"(
character 1 shape bounds 0 0 10 10
character 2 shape bounds 0 0 10 10
character 3 shape bounds 0 0 10 10
character 4 shape bounds 0 0 10 10
character 5 shape bounds 0 0 10 10
character 6 shape bounds 0 0 10 10
)";

class RenderTest : public StageTest {
 protected:
  // The movie's first frame placed, then one render.
  Log Draw(const std::string& frames) {
    if (!Show("movie ms 30\n" + frames + kShapes)) return {};
    Update();
    return Brief(Render());
  }
};

// A layer at depth 1 with clip depth 5: depths 2 to 5 inside the mask (level
// 1), depth 6 outside; the layer goes in with 1 and out with -1.
TEST_F(RenderTest, AClippingLayerMasksTheSiblingsUpToItsClipDepth) {
  EXPECT_EQ(Draw(R"(frame
  place depth 1 char 1 flags 0x42 clipdepth 5
  place depth 2 char 2 flags 0x02
  place depth 3 char 3 flags 0x02
  place depth 5 char 4 flags 0x02
  place depth 6 char 5 flags 0x02
)"),
            (Log{"1 1 0", "2 0 1", "3 0 1", "4 0 1", "1 -1 0", "5 0 0"}));
}

TEST_F(RenderTest, ALayerThatIsTheLastSiblingLeavesTheMaskAfterTheWalk) {
  EXPECT_EQ(Draw(R"(frame
  place depth 1 char 1 flags 0x02
  place depth 2 char 2 flags 0x42 clipdepth 9
  place depth 3 char 3 flags 0x02
)"),
            (Log{"1 0 0", "2 1 0", "3 0 1", "2 -1 0"}));
}

// The next sibling lies deeper than the clip depth: it is drawn as content, not
// swallowed into the mask.
TEST_F(RenderTest, ALayerThatCoversNothingLeavesItsSiblingsAsContent) {
  EXPECT_EQ(Draw(R"(frame
  place depth 1 char 1 flags 0x42 clipdepth 3
  place depth 5 char 2 flags 0x02
  place depth 6 char 3 flags 0x02
)"),
            (Log{"1 1 0", "1 -1 0", "2 0 0", "3 0 0"}));
}

// A layer inside a sprite that is itself inside a layer: the inner levels count on.
TEST_F(RenderTest, NestedClippingLayersRaiseTheMaskLevelStepByStep) {
  EXPECT_EQ(Draw(R"(frame
  place depth 1 char 3 flags 0x42 clipdepth 4
  place depth 2 char 10 flags 0x02
  place depth 7 char 4 flags 0x02
character 10 sprite
frame
  place depth 1 char 1 flags 0x42 clipdepth 2
  place depth 2 char 2 flags 0x02
  place depth 3 char 5 flags 0x02
)"),
            (Log{"3 1 0", "1 1 1", "2 0 2", "1 -1 1", "5 0 1", "3 -1 0", "4 0 0"}));
}

// setMask: the mask goes in before the masked clip's content and out after it,
// the content one level up; the mask clip itself is not drawn as content and is
// placed from its mask matrix.
TEST_F(RenderTest, AScriptMaskFramesTheMaskedClipAndIsNotDrawnItself) {
  ASSERT_TRUE(Show(std::string(R"(movie ms 30
frame
  place depth 1 char 10 flags 0x22 name "a"
  place depth 2 char 3 flags 0x26 name "m" matrix 1 0 0 1 5 0
  place depth 3 char 4 flags 0x02
character 10 sprite
frame
  place depth 1 char 2 flags 0x02
)") + kShapes));
  Update();
  VizoCIH* a = Child("a");
  VizoCIH* m = Child("m");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(m, nullptr);
  a->SetMask(m);
  const std::vector<StageDraw> d = Render();
  EXPECT_EQ(Brief(d), (Log{"3 1 0", "2 0 1", "3 -1 0", "4 0 0"}));
  ASSERT_EQ(d.size(), 4u);
  EXPECT_EQ(d[0].matrix.tx, 5.0f);
  EXPECT_EQ(d[2].matrix.tx, 5.0f);
}

// A masked clip inside a masked clip: each mask one level above the last.
TEST_F(RenderTest, NestedScriptMasksStackTheirLevels) {
  ASSERT_TRUE(Show(std::string(R"(movie ms 30
frame
  place depth 1 char 10 flags 0x22 name "a"
  place depth 2 char 3 flags 0x22 name "m"
character 10 sprite
frame
  place depth 1 char 11 flags 0x22 name "b"
  place depth 2 char 4 flags 0x22 name "m2"
character 11 sprite
frame
  place depth 1 char 2 flags 0x02
)") + kShapes));
  Update();
  VizoCIH* a = Child("a");
  ASSERT_NE(a, nullptr);
  VizoCIH* b = Child("b", a);
  ASSERT_NE(b, nullptr);
  a->SetMask(Child("m"));
  b->SetMask(Child("m2", a));
  EXPECT_EQ(Brief(Render()), (Log{"3 1 0", "4 1 1", "2 0 2", "4 -1 1", "3 -1 0"}));
}

// Ratio 0: start 255, end 0; ratio 0.5: start 255 - 127 = 128, end truncate(127.5) = 127.
TEST_F(RenderTest, AMorphCrossFadesWithAlphasFromItsRatio) {
  ASSERT_TRUE(Show(std::string(R"(movie ms 30
frame
  place depth 1 char 7 flags 0x16 ratio 0 matrix 1 0 0 1 40 0
  place depth 2 char 7 flags 0x12 ratio 0.5
character 7 morph start 1 end 2
)") + kShapes));
  Update();
  const std::vector<StageDraw> d = Render();
  ASSERT_EQ(Brief(d), (Log{"1 0 0", "2 0 0", "1 0 0", "2 0 0"}));
  const int alphas[] = {255, 0, 128, 127};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(d[i].cx.multiply.GetValue(VizoColorHelper::kAlpha), alphas[i]) << i;
  EXPECT_EQ(d[0].matrix.tx, 0.0f) << "the morph's own placement is not applied";
}

// Glyph advances are in twentieths: 200 moves the next glyph by 10; a second
// record at the same start continues at 15; a record elsewhere starts again; a
// glyph index outside the font draws nothing but still advances.
TEST_F(RenderTest, StaticTextDrawsGlyphRunsThatContinueAcrossRecords) {
  ASSERT_TRUE(Show(std::string(R"(movie ms 30
frame
  place depth 1 char 21 flags 0x06 matrix 1 0 0 1 0 100
character 20 font glyphs 1 2
character 21 statictext bounds 0 0 100 20 matrix 1 0 0 1 3 0
textrecord font 20 at 0 0 height 2 glyphs 0:200 1:100
textrecord font 20 at 0 0 height 2 glyphs 9:40 1:0
textrecord font 20 at 50 5 height 1 glyphs 0:0
)") + kShapes));
  Update();
  const std::vector<StageDraw> d = Render();
  ASSERT_EQ(Brief(d), (Log{"1 0 0", "2 0 0", "2 0 0", "1 0 0"}));
  const float tx[] = {3, 13, 20, 53}, ty[] = {100, 100, 100, 105}, scale[] = {2, 2, 2, 1};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(d[i].matrix.tx, tx[i]) << i;
    EXPECT_EQ(d[i].matrix.ty, ty[i]) << i;
    EXPECT_EQ(d[i].matrix.a, scale[i]) << i;
  }
}

void* gString = nullptr;
void* RenderedString(VizoCIH*) { return gString; }

TEST_F(RenderTest, ATextFieldDrawsTheStringItsTextSourceGives) {
  ASSERT_TRUE(Show(std::string(R"(movie ms 30
frame
  place depth 1 char 30 flags 0x06 matrix 1 0 0 1 7 8
character 30 text bounds 0 0 50 20 font -1 align 0 colour 0 height 12 field 0 multiline 0 further 0
)") + kShapes));
  Update();
  EXPECT_TRUE(Render().empty()) << "an empty field draws nothing";
  const VizoTextRenderSource fields = gVizoTextRenderSource;
  gVizoTextRenderSource.renderedString = RenderedString;
  gString = nullptr;
  EXPECT_TRUE(Render().empty()) << "nothing to draw";
  static int handle;
  gString = &handle;
  const std::vector<StageDraw> d = Render();
  gVizoTextRenderSource = fields;
  ASSERT_EQ(Brief(d), (Log{"text 0 0"}));
  EXPECT_EQ(d[0].matrix.tx, 7.0f);
  EXPECT_EQ(d[0].matrix.ty, 8.0f);
}

// Sprites nested 20 deep: what would overflow the 16-entry stacks is not drawn,
// and the stacks come back balanced.
TEST_F(RenderTest, NestingDeeperThanTheStacksIsCutOffAndBalanced) {
  std::string text = "movie ms 30\nframe\n  place depth 1 char 100 flags 0x02\n  place depth 2 char 2 flags 0x02\n";
  for (int i = 0; i < 20; ++i) {
    text += "character " + std::to_string(100 + i) + " sprite\nframe\n";
    text += "  place depth 1 char " + std::to_string(i < 19 ? 101 + i : 1) + " flags 0x06 matrix 1 0 0 1 1 0\n";
  }
  ASSERT_TRUE(Show(text + kShapes));
  for (int i = 0; i < 3; ++i) Update();
  EXPECT_EQ(Brief(Render()), (Log{"2 0 0"})) << "the innermost shape lies beyond the cut";
  EXPECT_GT(VizoRenderTreeSkippedNodes(), 0);
  EXPECT_EQ(gpRenderingContext->LostPushes(), 0);
  EXPECT_EQ(gpRenderingContext->MatrixRoom(), VizoRenderingContext::kStackEntries);
  EXPECT_EQ(gpRenderingContext->ColourRoom(), VizoRenderingContext::kStackEntries);
}

VizoCXForm CX(uint32_t multiply, uint32_t add) {
  VizoCXForm c;
  c.multiply.SetValue(multiply);
  c.add.SetValue(add);
  return c;
}

TEST(RenderingContextTest, ColourTransformsMultiplyByteWiseAndAddWithALimit) {
  VizoRenderingContext context;
  const VizoCXForm half = CX(0x80FF4000u, 0x00000000u);
  context.appendColourTransform(&half);
  EXPECT_EQ(context.GetColourTransform().multiply.GetUint32ARGB(), 0x80FF4000u) << "128 on 255 gives 128";
  context.appendColourTransform(&half);
  // 128 x 128 / 255 = 64.25; 64 x 64 / 255 = 16.06.
  EXPECT_EQ(context.GetColourTransform().multiply.GetUint32ARGB(), 0x40FF1000u);
  VizoRenderingContext sums;
  const VizoCXForm a = CX(0xFFFFFFFFu, 0x64000000u), b = CX(0xFFFFFFFFu, 0xC8010203u);
  sums.appendColourTransform(&a);
  sums.appendColourTransform(&b);
  EXPECT_EQ(sums.GetColourTransform().add.GetUint32ARGB(), 0xFF010203u) << "100 + 200 stops at 255";
  sums.pushColourTransform();
  sums.appendColourTransform(&half);
  sums.popColourTransform();
  EXPECT_EQ(sums.GetColourTransform().multiply.GetUint32ARGB(), 0xFFFFFFFFu);
}

TEST(RenderingContextTest, TheProductAppliesTheRightMatrixFirst) {
  const VizoMatrix move = {1, 0, 0, 1, 10, 0}, scale = {2, 0, 0, 3, 0, 0};
  VizoMatrix out;
  VizoRenderingContext::multMatrix(&move, &scale, &out);
  // (1, 1) scaled to (2, 3), then moved to (12, 3).
  EXPECT_EQ(out.a * 1 + out.c * 1 + out.tx, 12.0f);
  EXPECT_EQ(out.b * 1 + out.d * 1 + out.ty, 3.0f);
  VizoRenderingContext::multMatrix(&scale, &move, &out);
  // (1, 1) moved to (11, 1), then scaled to (22, 3).
  EXPECT_EQ(out.a * 1 + out.c * 1 + out.tx, 22.0f);
  VizoRenderingContext::multMatrix(&gIdentityMatrix, &move, &out);
  EXPECT_EQ(out.tx, 10.0f);
}

TEST(RenderingContextTest, ExpandingByARotatedRectangleTakesAllFourCorners) {
  const VizoMatrix quarter = {0, 1, -1, 0, 0, 0};
  VizoRect out = {0, 0, 0, 0};
  VizoRenderingContext::expandBoundingRect(VizoRect{0, 0, 10, 10}, &quarter, &out);
  EXPECT_EQ(out.left, -10.0f);
  EXPECT_EQ(out.top, 0.0f);
  EXPECT_EQ(out.right, 0.0f);
  EXPECT_EQ(out.bottom, 10.0f);
  VizoRect same = {0, 0, 0, 0};
  VizoRenderingContext::expandBoundingRect(VizoRect{-1, 2, 3, 4}, nullptr, &same);
  EXPECT_EQ(same.left, -1.0f);
  EXPECT_EQ(same.bottom, 4.0f);
}

}  // namespace
