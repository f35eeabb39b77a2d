// The full-screen picture presenter: its fade, and what it leaves on screen.
#include <cstring>

#include "engine/render/rendertexture.h"
#include "foundation/system/creates.h"
#include "graphics/runtime/tar.h"
#include "render_fixture.h"
#include "sdk/gx/gx.h"

namespace {

// Time counts from the first update after StartFade: 16 of 200 ms gives 0.08 at once. Updates two
// to twelve reach 192 ms, still short of the end, so only the thirteenth may finish the fade.
TEST(RenderTextureEntity, AFadeInOf200MsIn16MsSteps) {
  RenderTextureEntity e;
  EXPECT_EQ(e.GetAlpha(), 1.0f);  // opaque before any fade
  EXPECT_TRUE(e.IsFadeFinished());
  e.StartFade(0.0f, 1.0f, 200);
  EXPECT_EQ(e.GetAlpha(), 0.0f);  // nothing drawn at the first draw
  e.Update(16);
  EXPECT_FLOAT_EQ(e.GetAlpha(), 0.08f);
  for (int i = 2; i <= 12; ++i) {
    e.Update(16);
    EXPECT_FALSE(e.IsFadeFinished()) << i;
  }
  e.Update(16);  // the thirteenth: 208 clamped to 200
  EXPECT_TRUE(e.IsFadeFinished());
  EXPECT_EQ(e.mFade.mElapsed, 200);
  EXPECT_EQ(e.GetAlpha(), 1.0f);
  e.Update(16);
  EXPECT_EQ(e.mFade.mElapsed, 200);
}

TEST(RenderTextureEntity, AFadeOutEndsTransparentAndANewStartRestarts) {
  RenderTextureEntity e;
  e.StartFade(1.0f, 0.0f, 500);
  // Forty steps make 640 ms, well past the 500 ms fade, so this also checks that alpha stays at
  // the end value when updates go on.
  for (int i = 0; i < 40; ++i) e.Update(16);
  EXPECT_TRUE(e.IsFadeFinished());
  EXPECT_EQ(e.GetAlpha(), 0.0f);
  e.StartFade(0.0f, 1.0f, 200);
  EXPECT_EQ(e.mFade.mElapsed, 0);
  EXPECT_FALSE(e.IsFadeFinished());
}

class PresenterTest : public rentest::EngineTest {
 protected:
  // The base SetUp has to run first: it resets the memory banks and brings up the engine before
  // the shape and its texture are made.
  void SetUp() override {
    rentest::EngineTest::SetUp();
    shape_ = SHAPE_create(8, 8, 32, 0, 0, 0, 0, 0);
    ASSERT_NE(shape_, nullptr);
    std::memset(INLINESHAPE_data(shape_), 0xFF, 8 * 8 * 4);  // opaque white in any layout
    tar_ = new VornGL::TAR(shape_);
    ASSERT_NE(tar_, nullptr);
  }
  // The centre of the screen after the presenter drew, before the frame ends.
  uint32_t DrawAndPeek(RenderTextureUtil& util) {
    engine_->BeginFrame();
    util.Draw(tar_);
    // Waits until the GPU has finished the quad; without it the peeks could read pixels from
    // before the draw.
    GXDrawDone();
    uint32_t argb = 0;
    GXPeekARGB(320, 224, &argb);
    uint32_t corner = 0;
    GXPeekARGB(1, 1, &corner);
    engine_->EndFrame();
    EXPECT_EQ(corner & 0xFFFFFF, argb & 0xFFFFFF) << "the quad covers the whole screen";
    return argb & 0xFFFFFF;
  }
  SHAPE* shape_ = nullptr;
  VornGL::TAR* tar_ = nullptr;
};

TEST_F(PresenterTest, ThePictureFadesInOverTheClearedScreenAndOutAgain) {
  RenderTextureUtil util;
  ASSERT_NE(util.GetScene(), nullptr);
  EXPECT_EQ(DrawAndPeek(util), 0xFFFFFFu);  // opaque before any fade
  util.StartFadeIn(200);
  EXPECT_EQ(DrawAndPeek(util), 0x000000u);  // alpha 0: only the cleared background
  util.Update(100);
  const uint32_t half = DrawAndPeek(util);
  // 100 of 200 ms is alpha 0.5, so white over black gives about 127; the tolerance of 3 allows for
  // rounding in the blend.
  EXPECT_NEAR(int(half & 0xFF), 127, 3);
  while (!util.IsFadeFinished()) util.Update(16);
  EXPECT_EQ(DrawAndPeek(util), 0xFFFFFFu);
  util.StartFadeOut(500);
  while (!util.IsFadeFinished()) util.Update(16);
  EXPECT_EQ(DrawAndPeek(util), 0x000000u);
}

// The fixture creates no scene of its own, so the presenter's scene lands in slot 0. The inner
// block ends its life and must empty the slot again.
TEST_F(PresenterTest, ItsPrivateSceneTakesAnEngineSlotUntilItGoes) {
  {
    RenderTextureUtil util;
    EXPECT_EQ(engine_->GetScene(0), util.GetScene());
    EXPECT_EQ(util.GetScene()->GetFirstEntity(0), util.GetEntity());
  }
  EXPECT_EQ(engine_->GetScene(0), nullptr);
}

}  // namespace
