// The shadow manager: its published colour and light view, the cleared
// texture without a view mode, and its three texture levels drawn from a
// square caster through the graphics processor, each compared with a golden
// image and checked at a few pixels worked out by hand.
#include "engine/render/shadowmanager.h"

#include <vector>

#include "foundation/system/creates.h"
#include "graphics/runtime/singledraw.h"
#include "sdk/gx/texfmt/texfmt.h"
#include "world_fixture.h"

namespace rentest {
namespace {

// A white square on the ground (y = 0), x and z from -half to half.
class GroundSquare : public Ren::Entity {
 public:
  explicit GroundSquare(float half) : mHalf(half) {}
  void Draw(Ren::SceneContext&) override {
    VornGL::DrawGouraud drawer;
    drawer.Init(0);
    VornGL::GeoPrimState* state = drawer.GetState();
    state->SetAlphaBlendMode(VornGL::BLEND_OPAQUE);
    state->SetTransparencyMethod(VornGL::TRANSPARENCY_OPAQUE);
    state->SetCullEnable(false);
    const MATRIX4 identity = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    drawer.SetModelMatrix(identity);
    const VornGL::Colour white(255, 255, 255, 255);
    drawer.Begin(VornGL::PRIM_TRIANGLE_STRIP);
    drawer.AddVertex(COORD3(-mHalf, 0, -mHalf), white);
    drawer.AddVertex(COORD3(mHalf, 0, -mHalf), white);
    drawer.AddVertex(COORD3(-mHalf, 0, mHalf), white);
    drawer.AddVertex(COORD3(mHalf, 0, mHalf), white);
    drawer.End();
  }
  float mHalf;
};

class ShadowManagerTest : public WorldRenderTest {
 protected:
  void SetUp() override {
    WorldRenderTest::SetUp();
    shadows_ = Ren::ShadowManager::Create();
    ASSERT_NE(shadows_, nullptr);
    shadows_->Initialize();
    ASSERT_NE(shadows_->GetShadowScene(), nullptr);
  }
  void TearDown() override {
    Ren::ShadowManager::Destroy();
    WorldRenderTest::TearDown();
  }
  // The light looks down on the origin with +z as the texture's up.
  static Ren::ShadowViewOptions Overhead() {
    Ren::ShadowViewOptions o;
    o.mFocusPoint = hmVector3(0, 0, 0);
    o.mUpDirection = hmVector3(0, 0, 1);
    return o;
  }
  void RunFrame() {
    engine_->BeginFrame();
    shadows_->Update();
    engine_->EndFrame();
    engine_->WaitForDrawsToComplete();
  }
  // A level's texels as RGBA8.
  std::vector<uint8_t> Level(int i) const {
    const Ren::ShadowManager::Level& l = shadows_->mLevels[i];
    std::vector<uint8_t> rgba(size_t(l.mWidth) * l.mHeight * 4);
    const uint32_t format = i < 2 ? GX_TF_I8 : GX_TF_RGB565;
    EXPECT_TRUE(GXHostDecodeTexture(format, INLINESHAPE_data(l.mShape), uint32_t(l.mWidth), uint32_t(l.mHeight),
                                    nullptr, 0, 0, rgba.data()));
    return rgba;
  }
  static int Red(const std::vector<uint8_t>& rgba, int width, int x, int y) {
    return rgba[(size_t(y) * width + x) * 4];
  }
  Ren::ShadowManager* shadows_ = nullptr;
};

TEST_F(ShadowManagerTest, PublishesTheColourOfTheActiveMode) {
  Ren::ShadowViewOptions red = Overhead();
  red.mColourR = 1.0f;
  red.mColourGBA = hmVector3(0.0f, 0.0f, 0.5f);
  shadows_->SetViewport(Ren::ShadowManager::SHADOW_VIEW_1, red);
  const struct {
    int mode;
    uint32_t packed;
  } cases[] = {
      {Ren::ShadowManager::SHADOW_VIEW_1, 0xFF00007Fu},  // 255, 0, 0, 127
      // 0.62, 0.33, 0, 0.33 of 255, truncated: 158, 84, 0, 84.
      {Ren::ShadowManager::SHADOW_WORLD, 0x9E540054u},
      {Ren::ShadowManager::SHADOW_NONE, 0x9E540054u},
  };
  for (const auto& c : cases) {
    shadows_->mActiveViewMode = c.mode;
    RunFrame();
    EXPECT_EQ(shadows_->GetShadowColour().value, c.packed) << "mode " << c.mode;
  }
}

TEST_F(ShadowManagerTest, LightStandsTwelveMetresFromTheFocus) {
  const hmVector3 focus(2.0f, 1.0f, -3.0f);
  Ren::ShadowViewOptions o = Overhead();
  o.mFocusPoint = focus;
  o.mLengthOffset = 0.0f;
  shadows_->SetViewport(Ren::ShadowManager::SHADOW_WORLD, o);
  // (0, 1, 0) turned 1.5 degrees about z and 178.5 about y is
  // (0.0261680, 0.9996573, 0.0006852); twelve times that from the focus.
  const struct {
    bool override_;
    hmVector3 light;
  } cases[] = {
      {false, hmVector3(2.0f + 0.3140158f, 1.0f + 11.9958878f, -3.0f + 0.0082228f)},
      {true, hmVector3(2.0f, 13.0f, -3.0f)},  // an override straight above
  };
  for (const auto& c : cases) {
    const hmVector3 above(2.0f, 40.0f, -3.0f);
    shadows_->OverrideLightPos(c.override_, &above);
    RunFrame();
    // The light is the view's origin; the focus lies 12 along its view axis.
    hmVector3 eye, target;
    hmMult(c.light, shadows_->GetLightViewMatrix(), eye);
    hmMult(focus, shadows_->GetLightViewMatrix(), target);
    EXPECT_NEAR(eye.x, 0.0f, 1e-3f);
    EXPECT_NEAR(eye.y, 0.0f, 1e-3f);
    EXPECT_NEAR(eye.z, 0.0f, 1e-3f);
    EXPECT_NEAR(target.x, 0.0f, 1e-3f);
    EXPECT_NEAR(target.z, -12.0f, 1e-3f);
  }
}

TEST_F(ShadowManagerTest, WithoutAModeTheTextureIsClearAndNotBlurred) {
  GroundSquare square(50.0f);
  shadows_->GetShadowScene()->AddEntity(0, &square);
  shadows_->mActiveViewMode = Ren::ShadowManager::SHADOW_NONE;
  const Ren::ShadowManager::Level& l1 = shadows_->mLevels[1];
  std::memset(INLINESHAPE_data(shadows_->mLevels[0].mShape), 0x5A, size_t(512) * 448);
  std::memset(INLINESHAPE_data(l1.mShape), 0x5A, size_t(l1.mWidth) * l1.mHeight);
  RunFrame();
  const std::vector<uint8_t> level0 = Level(0), level1 = Level(1);
  size_t lit = 0;
  for (size_t i = 0; i < level0.size(); i += 4) lit += level0[i] != 0;
  EXPECT_EQ(lit, 0u);
  EXPECT_EQ(Red(level1, l1.mWidth, 100, 100), 0x5A);  // no pass wrote it
  shadows_->GetShadowScene()->RemoveEntity(0, &square);
}

TEST_F(ShadowManagerTest, ThreeLevelsMatchTheirGoldenImages) {
  // A square of 10 m under a view of 10 m half-sizes: half the texture across,
  // centred, in every level (the light's 1.5 degree tilt moves it by less
  // than a texel).
  GroundSquare square(5.0f);
  shadows_->GetShadowScene()->AddEntity(0, &square);
  shadows_->SetViewport(Ren::ShadowManager::SHADOW_VIEW_1, Overhead());
  shadows_->mActiveViewMode = Ren::ShadowManager::SHADOW_VIEW_1;
  RunFrame();
  const struct {
    int level, x, y, red;
  } pixels[] = {
      {0, 256, 224, 255}, {0, 40, 400, 0},  {0, 200, 160, 255}, {0, 100, 60, 0},
      {1, 128, 112, 255}, {1, 20, 200, 0},  {2, 64, 56, 255},   {2, 10, 100, 0},
  };
  for (const auto& p : pixels) {
    const std::vector<uint8_t> t = Level(p.level);
    EXPECT_NEAR(Red(t, shadows_->mLevels[p.level].mWidth, p.x, p.y), p.red, 4)
        << "level " << p.level << " at " << p.x << "," << p.y;
  }
  for (int i = 0; i < Ren::ShadowManager::kNumLevels; ++i)
    CheckGolden("shadow_level" + std::to_string(i), Level(i), uint32_t(shadows_->mLevels[i].mWidth),
                uint32_t(shadows_->mLevels[i].mHeight));
  shadows_->GetShadowScene()->RemoveEntity(0, &square);
}

TEST_F(ShadowManagerTest, WorldModeFadesTheFarEdge) {
  // A caster over the whole view: the top 15 % (67.2 rows) fades from opaque
  // black at the top edge to nothing, so row y shows 255 x (y + 0.5) / 67.2.
  GroundSquare square(50.0f);
  shadows_->GetShadowScene()->AddEntity(0, &square);
  Ren::ShadowViewOptions o = Overhead();
  shadows_->SetViewport(Ren::ShadowManager::SHADOW_WORLD, o);
  shadows_->mActiveViewMode = Ren::ShadowManager::SHADOW_WORLD;
  RunFrame();
  const std::vector<uint8_t> t = Level(0);
  EXPECT_NEAR(Red(t, 512, 256, 8), 255.0f * 8.5f / 67.2f, 6);
  EXPECT_NEAR(Red(t, 512, 256, 33), 255.0f * 33.5f / 67.2f, 6);
  EXPECT_NEAR(Red(t, 512, 256, 120), 255, 4);
  shadows_->GetShadowScene()->RemoveEntity(0, &square);
}

}  // namespace
}  // namespace rentest
