// Full-screen effects: the linear blend, the fade's timing, the manager's
// effect list and drawing moments, and a headless picture of a scene with two
// layers under a half-done fade, compared with golden/twolayersfade.png
// (BRISKO_UPDATE_GOLDEN=1 rewrites it).
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/render/fullscreeneffectsmanager.h"
#include "golden.h"
#include "graphics/runtime/singledraw.h"
#include "graphics/runtime/viewport.h"
#include "render_fixture.h"
#include "sdk/gx/gx.h"
#include "sdk/vi/png.h"

namespace {

TEST(LinearBlend, StartValueUntilTheFirstStepThenLinearToTheEnd) {
  Ren::LinearBlend b;
  b.Start(1.0f, 3.0f, 4);
  const struct {
    int elapsed;
    float value;
  } cases[] = {{0, 1.0f}, {1, 1.5f}, {2, 2.0f}, {3, 2.5f}, {4, 3.0f}, {9, 3.0f}};
  for (const auto& c : cases) {
    b.mElapsed = c.elapsed;
    EXPECT_FLOAT_EQ(b.GetCurrentValue(), c.value) << c.elapsed;
  }
}

TEST(FadeToColour, AFadeInCountsFromTheUpdateAfterItsStart) {
  Ren::FadeToColourEffect fade;
  EXPECT_EQ(fade.GetAlpha(), 0.0f);  // transparent when made
  fade.StartFadeIn(500);
  EXPECT_EQ(fade.GetAlpha(), 0.0f);
  fade.Update(16);  // restarts the blend at 0
  EXPECT_EQ(fade.GetAlpha(), 0.0f);
  EXPECT_FALSE(fade.IsFinished());
  int ms = 0;
  while (ms < 480) {
    fade.Update(16);
    ms += 16;
    EXPECT_FLOAT_EQ(fade.GetAlpha(), ms / 500.0f);
    EXPECT_FALSE(fade.IsFinished());
  }
  fade.Update(16);  // 496
  EXPECT_FALSE(fade.IsFinished());
  fade.Update(16);  // 512, held at 500
  EXPECT_TRUE(fade.IsFinished());
  EXPECT_EQ(fade.GetAlpha(), 1.0f);
}

TEST(FadeToColour, AZeroFadeOutShowsItsEndAtOnceAndFinishesAtTheSecondUpdate) {
  Ren::FadeToColourEffect fade;
  fade.StartFadeIn(0);
  fade.Update(16);
  fade.Update(16);
  ASSERT_EQ(fade.GetAlpha(), 1.0f);
  fade.StartFadeOut(0);
  EXPECT_EQ(fade.GetAlpha(), 0.0f);
  fade.Update(16);
  EXPECT_FALSE(fade.IsFinished());
  fade.Update(16);
  EXPECT_TRUE(fade.IsFinished());
  EXPECT_EQ(fade.GetAlpha(), 0.0f);
}

// Logs each drawing moment it is asked for.
class LogEffect : public Ren::FullScreenEffect {
 public:
  LogEffect(std::string name, std::vector<std::string>* log) : mName(std::move(name)), mpLog(log) {}
  void DrawPostWorld(Ren::SceneContext&) override { mpLog->push_back(mName + ":world"); }
  void DrawPreHUD(Ren::SceneContext&) override { mpLog->push_back(mName + ":pre"); }
  void DrawPostHUD(Ren::SceneContext&) override { mpLog->push_back(mName + ":post"); }
  void Update(int ms) override { mpLog->push_back(mName + ":" + std::to_string(ms)); }
  std::string mName;
  std::vector<std::string>* mpLog;
};

class FullScreenEffectsTest : public rentest::EngineTest {
 protected:
  void SetUp() override {
    rentest::EngineTest::SetUp();
    manager_ = Ren::FullScreenEffectsManager::Create();
    ASSERT_NE(manager_, nullptr);
    Ren::SceneOptions o;
    o.mType = Ren::SceneOptions::TYPE_SCREEN_SPACE;
    o.mNumLayers = 3;
    o.mNear = 1.0f;
    o.mFar = 10.0f;
    o.mBackgroundColour = VornGL::Colour(255, 20, 40, 120);
    scene_ = engine_->CreateScene(o);
  }
  void TearDown() override {
    Ren::FullScreenEffectsManager::Destroy();
    rentest::EngineTest::TearDown();
  }
  // Draws the three moments as the frame does: post-world, then the 2D scene.
  void DrawMoments() {
    Ren::Scene* world = scene_;
    world->AddEntity(5, manager_->GetEntity(Ren::FullScreenEffectsManager::POST_WORLD));
    world->AddEntity(0, manager_->GetEntity(Ren::FullScreenEffectsManager::PRE_HUD));
    world->AddEntity(2, manager_->GetEntity(Ren::FullScreenEffectsManager::POST_HUD));
    engine_->BeginFrame();
    world->Draw(0, true, false, 5, -1, false);
    world->Draw(0, false, true, -1, -1, false);
    engine_->EndFrame();
    world->RemoveEntity(5, manager_->GetEntity(Ren::FullScreenEffectsManager::POST_WORLD));
    world->RemoveEntity(0, manager_->GetEntity(Ren::FullScreenEffectsManager::PRE_HUD));
    world->RemoveEntity(2, manager_->GetEntity(Ren::FullScreenEffectsManager::POST_HUD));
  }

  Ren::FullScreenEffectsManager* manager_ = nullptr;
  Ren::Scene* scene_ = nullptr;
};

TEST_F(FullScreenEffectsTest, FourEffectsAtMostInRegistrationOrder) {
  std::vector<std::string> log;
  LogEffect a("a", &log), b("b", &log), c("c", &log), d("d", &log), e("e", &log);
  for (LogEffect* x : {&a, &b, &c, &d, &e}) manager_->AddEffect(x);
  EXPECT_EQ(manager_->GetNumEffects(), 4);  // the fifth is ignored
  manager_->RemoveEffect(&b);
  manager_->RemoveEffect(&e);  // not registered: nothing changes
  ASSERT_EQ(manager_->GetNumEffects(), 3);
  manager_->Update(16);
  EXPECT_EQ(log, (std::vector<std::string>{"a:16", "c:16", "d:16"}));
}

TEST_F(FullScreenEffectsTest, AnOpenDialogMovesThePostHudOverlaysBelowTheUi) {
  std::vector<std::string> log;
  LogEffect a("a", &log), b("b", &log);
  manager_->AddEffect(&a);
  manager_->AddEffect(&b);
  rentest::NamedEntity ui("ui", &log);
  scene_->AddEntity(1, &ui);
  DrawMoments();
  EXPECT_EQ(log, (std::vector<std::string>{"a:world", "b:world", "a:pre", "b:pre", "ui", "a:post", "b:post"}));
  log.clear();
  manager_->mbDialogUp = true;
  DrawMoments();
  EXPECT_EQ(log, (std::vector<std::string>{"a:world", "b:world", "a:pre", "b:pre", "a:post", "b:post", "ui"}));
}

// A flat quad in the design frame, drawn at once.
class QuadEntity : public Ren::Entity {
 public:
  QuadEntity(float x0, float y0, float x1, float y1, VornGL::Colour c) : mX0(x0), mY0(y0), mX1(x1), mY1(y1), mColour(c) {}
  void Draw(Ren::SceneContext&) override {
    VornGL::DrawGouraud drawer;
    drawer.Init(4);
    VornGL::GeoPrimState* state = drawer.GetState();
    state->SetAlphaBlendMode(VornGL::BLEND_ALPHA);
    state->SetTransparencyMethod(VornGL::TRANSPARENCY_BLENDED);
    state->SetDepthTestMethod(VornGL::DEPTH_ALWAYS);
    state->SetCullEnable(false);
    drawer.Begin(VornGL::PRIM_TRIANGLE_STRIP);
    drawer.AddVertex(COORD3(mX0, mY0, -2), mColour);
    drawer.AddVertex(COORD3(mX1, mY0, -2), mColour);
    drawer.AddVertex(COORD3(mX0, mY1, -2), mColour);
    drawer.AddVertex(COORD3(mX1, mY1, -2), mColour);
    drawer.End();
  }
  float mX0, mY0, mX1, mY1;
  VornGL::Colour mColour;
};

TEST_F(FullScreenEffectsTest, TwoLayersUnderAHalfFadeMatchTheGoldenPicture) {
  // Layer 0 a red block, layer 1 a half-transparent green one over it, layer 2
  // the post-HUD moment with a white fade halfway in. Design-frame coordinates:
  // the screen shows columns 107 to 746.
  QuadEntity red(207, 116, 507, 316, VornGL::Colour(255, 230, 30, 30));
  QuadEntity green(357, 216, 657, 416, VornGL::Colour(128, 30, 220, 30));
  scene_->AddEntity(0, &red);
  scene_->AddEntity(1, &green);
  scene_->AddEntity(2, manager_->GetEntity(Ren::FullScreenEffectsManager::POST_HUD));
  Ren::FadeToColourEffect fade;
  fade.SetFadeColour(hmVector3(1.0f, 1.0f, 1.0f));
  manager_->AddEffect(&fade);
  fade.StartFadeIn(100);
  manager_->Update(16);
  manager_->Update(50);
  ASSERT_FLOAT_EQ(fade.GetAlpha(), 0.5f);

  // The picture shows once the frame after it has released it.
  for (int i = 0; i < 3; ++i) {
    engine_->BeginFrame();
    scene_->Draw(0, true, false, -1, -1, false);
    engine_->EndFrame();
  }
  GXHostWaitStalled();
  std::vector<uint8_t> rgba(kVIHostMaxPicture);
  uint32_t w = 0, h = 0;
  ASSERT_TRUE(VIHostScanOut(rgba.data(), uint32_t(rgba.size()), &w, &h));
  rgba.resize(size_t(w) * h * 4);
  manager_->RemoveEffect(&fade);

  // A few pixels by hand: half of the way to white from each colour, through
  // the video interface's YUV (so a few steps off).
  auto near = [&](int x, int y, int r, int g, int b) {
    const uint8_t* p = &rgba[(size_t(y) * w + x) * 4];
    EXPECT_NEAR(p[0], r, 8) << x << "," << y;
    EXPECT_NEAR(p[1], g, 8) << x << "," << y;
    EXPECT_NEAR(p[2], b, 8) << x << "," << y;
  };
  near(20, 20, (20 + 255) / 2, (40 + 255) / 2, (120 + 255) / 2);  // background
  near(150, 150, (230 + 255) / 2, (30 + 255) / 2, (30 + 255) / 2);  // red only
  const int gr = (128 * 30 + 127 * 20) / 255, gg = (128 * 220 + 127 * 40) / 255, gb = (128 * 30 + 127 * 120) / 255;
  near(500, 350, (gr + 255) / 2, (gg + 255) / 2, (gb + 255) / 2);  // green over background

  rentest::CheckGolden("twolayersfade", rgba, w, h);
}

}  // namespace
