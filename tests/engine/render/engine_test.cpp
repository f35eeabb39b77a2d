// The render engine: graphics start-up, the flip-rate rule observed through
// the video interface under the virtual clock, the late-frame release, the
// switches and the names asset files link against.
#include "graphics/runtime/device.h"
#include "graphics/runtime/dlopen.h"
#include "graphics/runtime/rendercontext.h"
#include "render_fixture.h"

namespace {

using rentest::Flags;

class EngineTest : public rentest::EngineTest {};

struct PaceCase {
  int state;
  bool running, pending, homeMenu, forced;
  int rate;
  const char* why;
};

TEST_F(EngineTest, TheFlipRateFollowsTheStateOfTheGame) {
  const PaceCase cases[] = {
      {6, false, false, false, false, 2, "walkable world, nothing else: every second retrace"},
      {6, false, true, false, false, 1, "a minigame pending (its entry fade runs)"},
      {6, true, false, false, false, 1, "a minigame running"},
      {6, false, false, true, false, 1, "the home button menu is open"},
      {6, true, false, false, true, 2, "three or four racers force half rate"},
      {5, false, false, false, false, 1, "front end"},
      {7, false, false, false, false, 1, "boot flow"},
      {-1, false, false, false, false, 1, "strap warning, before any state"},
      {5, false, false, false, true, 2, "the forced rate holds in any state"},
  };
  for (const PaceCase& c : cases) {
    Flags() = rentest::GameFlags{c.state, c.running, c.pending, c.homeMenu};
    engine_->mbForceHalfRate = c.forced;
    // Two frames to settle into the pace, then each frame takes `rate` retraces.
    Frame();
    Frame();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Frame(), uint32_t(c.rate)) << c.why;
    EXPECT_EQ(engine_->GetFlipRate(), c.rate) << c.why;
  }
}

TEST_F(EngineTest, ALateFrameIsReleasedAtOnce) {
  Flags().state = 6;  // every second retrace
  Frame();
  Frame();
  Frame();
  // This frame takes four retraces to build. The one before is released two
  // retraces in; two more pass before this one is drawn, so its break point
  // finds its two retraces gone and releases it at once.
  engine_->BeginFrame();
  for (int i = 0; i < 4; ++i) OSHostAdvanceRetrace();
  engine_->EndFrame();
  // The next frame finds it released and does not wait for any retrace.
  EXPECT_EQ(Frame(), 0u);
  // Back to the pace afterwards.
  Frame();
  EXPECT_EQ(Frame(), 2u);
}

TEST_F(EngineTest, VSyncSwitchTakesEffectAtTheNextBeginFrame) {
  VornGLInternal::RenderContextPrivate* rc = engine_->GetRenderContext()->GetPrivate();
  Frame();
  Ren::Engine::SetVSync(false);
  EXPECT_EQ(Ren::gEnableVSync, 0);
  EXPECT_TRUE(rc->mSyncToRetrace);  // not yet
  engine_->BeginFrame();
  EXPECT_FALSE(rc->mSyncToRetrace);
  engine_->EndFrame();
  Ren::Engine::SetVSync(true);
  engine_->BeginFrame();
  EXPECT_TRUE(rc->mSyncToRetrace);
  engine_->EndFrame();
}

TEST_F(EngineTest, GlobalAlphaScaleTruncates) {
  const struct {
    float factor;
    int stored;
  } cases[] = {{0.5f, 127}, {1.0f, 255}, {0.0f, 0}, {0.999f, 254}};
  EXPECT_EQ(engine_->GetAlphaScale(), 255);
  for (const auto& c : cases) {
    engine_->SetGlobalAlphaScale(c.factor);
    EXPECT_EQ(engine_->GetAlphaScale(), c.stored) << c.factor;
  }
}

TEST_F(EngineTest, StartUpRoutesGraphicsMemoryAndSharesItsValues) {
  ASSERT_TRUE(engine_->IsInitialised());
  ASSERT_NE(engine_->GetDevice(), nullptr);
  ASSERT_NE(engine_->GetRenderContext(), nullptr);
  float w = 0, h = 0;
  engine_->GetRenderContext()->GetSize(w, h);
  EXPECT_EQ(w, 640.0f);
  EXPECT_EQ(h, 448.0f);
  EXPECT_EQ(engine_->GetCullingEnabled(), 1);
  const struct {
    const char* name;
    const void* where;
  } names[] = {
      {"AlphaScaleValue", &engine_->mAlphaScale},
      {"CullEnabled", &engine_->mCullingEnabled},
      {"VornGLAnimationBuffer", Ren::gRenOldAnimMatrices},
  };
  for (const auto& n : names) {
    bool found = false;
    void* address = VornGL::DynamicLoader::gSymbolPool.Search(n.name, found);
    EXPECT_TRUE(found) << n.name;
    EXPECT_EQ(address, n.where) << n.name;
  }
  bool found = false;
  auto* word = static_cast<ptr32<hmMatrix4>*>(VornGL::DynamicLoader::gSymbolPool.Search("AnimationBufferPtr", found));
  ASSERT_TRUE(found);
  // Skinned drawers set the palette; asset code reads it through the word.
  auto* palette = static_cast<hmMatrix4*>(MemMgr::Alloc(64 * 4, MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM, "palette"));
  Ren::gRenAnimMatrices = palette;
  EXPECT_EQ(word->get(), palette);
  EXPECT_EQ(static_cast<hmMatrix4*>(Ren::gRenAnimMatrices), palette);
  // The older palette starts as identities.
  EXPECT_EQ(Ren::gRenOldAnimMatrices[127](0, 0), 1.0f);
  EXPECT_EQ(Ren::gRenOldAnimMatrices[127](3, 0), 0.0f);
  EXPECT_EQ(Ren::gRenOldAnimMatrices[127](3, 3), 1.0f);
}

TEST_F(EngineTest, TheTextureMatrixPaletteEntriesAreLinkedWordsThatStartAtTheIdentity) {
  bool found = false;
  auto* word3 =
      static_cast<ptr32<hmMatrix4>*>(VornGL::DynamicLoader::gSymbolPool.Search("TextureMatrixPalette::3", found));
  ASSERT_TRUE(found);
  found = false;
  VornGL::DynamicLoader::gSymbolPool.Search("TextureMatrixPalette::15", found);
  EXPECT_TRUE(found) << "sixteen entries";
  found = false;
  VornGL::DynamicLoader::gSymbolPool.Search("TextureMatrixPalette::16", found);
  EXPECT_FALSE(found);
  const hmMatrix4* identity = Ren::gRenTextureMatrixPalette.Get(3);
  ASSERT_NE(identity, nullptr);
  EXPECT_EQ(word3->get(), identity);
  EXPECT_EQ((*identity)(0, 0), 1.0f);
  EXPECT_EQ((*identity)(3, 0), 0.0f);
  EXPECT_EQ(Ren::gRenTextureMatrixPalette.Get(0), identity) << "one identity for every entry";

  auto* m = static_cast<hmMatrix4*>(MemMgr::Alloc(64, MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM, "texture matrix"));
  Ren::gRenTextureMatrixPalette.Set(3, m);
  EXPECT_EQ(word3->get(), m);
  EXPECT_EQ(Ren::gRenTextureMatrixPalette.Get(4), identity) << "only the entry set";
  // A matrix outside bank memory cannot go into a 32-bit word: the identity.
  hmMatrix4 onTheStack;
  Ren::gRenTextureMatrixPalette.Set(4, &onTheStack);
  EXPECT_EQ(Ren::gRenTextureMatrixPalette.Get(4), identity);
  // Indexes outside the palette change nothing.
  Ren::gRenTextureMatrixPalette.Set(-1, m);
  Ren::gRenTextureMatrixPalette.Set(16, m);
  EXPECT_EQ(Ren::gRenTextureMatrixPalette.Get(16), nullptr);
  Ren::gRenTextureMatrixPalette.Reset();
  EXPECT_EQ(word3->get(), identity);
  MemMgr::Free(m);
}

TEST_F(EngineTest, WaitForDrawsToCompleteMovesTheFrameNumberOn) {
  const unsigned before = VornGL::RenderContext::gCurrentFrameNumber;
  engine_->WaitForDrawsToComplete();
  EXPECT_EQ(VornGL::RenderContext::gCurrentFrameNumber, before + 5);
}

class UninitialisedEngineTest : public rentest::EngineTest {
 protected:
  bool InitialiseEngine() const override { return false; }
};

TEST_F(UninitialisedEngineTest, WaitForDrawsBeforeStartUpReturnsAtOnce) {
  const unsigned before = VornGL::RenderContext::gCurrentFrameNumber;
  engine_->WaitForDrawsToComplete();
  EXPECT_EQ(VornGL::RenderContext::gCurrentFrameNumber, before);
  Ren::Engine::Destroy();
  EXPECT_EQ(Ren::Engine::GetInstance(), nullptr);
  engine_ = nullptr;
}

}  // namespace
