// The marble shadows as drawn: the micro games' archive gives the world its
// shadow model, the entity joins layer 0 of the 3D scene, and each marble
// still lying in view gets its shadow, scaled 1.8, where the camera sees it.
#include <cstring>

#include "core/GameState.h"
#include "tests/world/worlddraw_fixture.h"
#include "world/BriskoWorld.h"
#include "world/marbleshadowrenderentity.h"

namespace {

class MarbleShadowDraw : public worldtest::WorldDrawFixture {
 protected:
  void SetUp() override {
    WorldDrawFixture::SetUp();
    // A white square of half-width 0.25 facing the camera: 0.45 once scaled.
    const rentest::QuadSpec square{{-0.25f, -0.25f, 0, 0.25f, -0.25f, 0, 0.25f, 0.25f, 0, -0.25f, 0.25f, 0},
                                   0xFFFFFFFFu};
    LoadArchive("data\\microgames\\microgames.viv",
                {{"basketball_shadow.o", rentest::GouraudModelFile("basketball_shadow", {square})}});
    Ren::SceneOptions o;
    o.mType = Ren::SceneOptions::TYPE_PERSPECTIVE;
    o.mNear = 0.5f, o.mFar = 100.0f, o.mFieldOfView = 60.0f, o.mAspect = 4.0f / 3.0f;
    o.mNumLayers = 1;
    o.mBackgroundColour = VornGL::Colour(0x000000FFu);
    scene_ = engine_->CreateScene(o);
    ASSERT_NE(scene_, nullptr);
    // From (0, 0, 10) straight down -z.
    hmMatrix4 view;
    hmMatrix4FromTranslation(hmVector3(0, 0, -10), view);
    scene_->SetViewMatrix(view, 0);
    saved_ = s3dScene;
    s3dScene = scene_;
  }
  void TearDown() override {
    world_.UnLoadMicrogameModels();
    s3dScene = saved_;
    engine_->DestroyScene(scene_);
    WorldDrawFixture::TearDown();
  }
  static int Red(const std::vector<uint8_t>& rgba, int x, int y) { return rgba[(size_t(y) * 640 + x) * 4]; }

  Ren::Scene* saved_ = nullptr;
  BriskoWorld world_;
};

TEST_F(MarbleShadowDraw, EachMarbleStillLyingInViewGetsItsShadow) {
  world_.LoadMicrogameModels();
  MarbleShadowRenderEntity* shadows = world_.mMarbleShadowRenderEntity;
  ASSERT_NE(shadows, nullptr);
  EXPECT_EQ(scene_->GetFirstEntity(0), shadows);
  const struct {
    float x;
    bool collected;
  } marbles[] = {{0, false}, {2, false}, {-2, true}, {20, false}};
  for (int i = 0; i < 4; ++i) {
    world_.mMarbles[i].mPosition = hmVector3(marbles[i].x, 0, 0);
    world_.mMarbles[i].mCollected = marbles[i].collected;
  }
  world_.mMarbleCount = 4;
  shadows->SetMarbles(world_.mMarbles, 4);
  const std::vector<uint8_t> rgba = DrawFrame();
  // 10 m away the 60-degree view is 2 x 10 x tan 30 = 11.547 m across 640
  // pixels (55.4 a metre) and, at 4:3, 8.66 m over 448 (51.7 a metre): 2 m to
  // the side is 320 + 111 = 431; a shadow's half-width of 0.45 m is 25 pixels
  // across and 23 up. x = 20 lies beyond the edge.
  EXPECT_EQ(shadows->GetLastDrawn(), 2);

  EXPECT_EQ(Red(rgba, 320, 224), 255) << "under the marble at the origin";
  EXPECT_EQ(Red(rgba, 431, 224), 255) << "under the marble 2 m to the right";
  EXPECT_EQ(Red(rgba, 209, 224), 0) << "the collected one has none";
  EXPECT_EQ(Red(rgba, 320 + 30, 224), 0) << "beyond the half-width";
  EXPECT_EQ(Red(rgba, 320, 224 - 30), 0);
  // Unloading takes the entity out of the scene.
  world_.UnLoadMicrogameModels();
  EXPECT_EQ(world_.mMarbleShadowRenderEntity, nullptr);
  EXPECT_EQ(world_.mMarbleShadowModelSlot, -1);
  EXPECT_EQ(scene_->GetFirstEntity(0), nullptr);
}

}  // namespace
