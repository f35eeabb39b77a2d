// The sky dome: the clouds' turn, the alpha scale around its draw, and the
// three parts drawn from their archives, compared with a golden image and
// checked at pixels worked out by hand.
#include "engine/render/skydome.h"

#include <cmath>

#include "world_fixture.h"

namespace rentest {
namespace {

constexpr uint32_t kBoxColour = 0x2040C0FFu, kRingColour = 0x30A040FFu, kCloudColour = 0xF0F0F0FFu;

class SkyDomeTest : public WorldRenderTest {
 protected:
  void TearDown() override {
    DestroySkyDome();
    WorldRenderTest::TearDown();
  }
  // The box fills the view far away, the ring is a band below the horizon and
  // the clouds a small quad 4 m ahead, 0.5 to 1.5 m up.
  void LoadSkyArchives() {
    const struct {
      const char* archive;
      const char* stem;
      QuadSpec quad;
    } parts[] = {
        {"data\\placeables\\skybox.viv", "skybox", {{-20, -15, -20, 20, -15, -20, 20, 15, -20, -20, 15, -20}, kBoxColour}},
        {"data\\placeables\\skybox_mountain_city_ring.viv", "skybox_mountain_city_ring",
         {{-10, -6, -10, 10, -6, -10, 10, -1, -10, -10, -1, -10}, kRingColour}},
        {"data\\placeables\\skybox_clouds.viv", "skybox_clouds",
         {{-1.5f, 0.5f, -4, 1.5f, 0.5f, -4, 1.5f, 1.5f, -4, -1.5f, 1.5f, -4}, kCloudColour}},
    };
    for (const auto& p : parts) {
      const std::string stem = p.stem;
      LoadArchive(p.archive, {{stem + ".o", GouraudModelFile(stem, {p.quad})},
                              {stem + ".gsh", IntensityShapeFile({{"dumy", "dummy"}})}});
    }
  }
};

TEST_F(SkyDomeTest, CloudsTurnAtTheirRateAndWrap) {
  SkyDome sky;
  sky.Initialise();
  for (int i = 0; i < 1000; ++i) sky.Update(16);
  EXPECT_NEAR(sky.GetCloudAngle(), 0.192f, 1e-4f);
  sky.Update(600000);  // 7.2 rad more: once round and 0.917 further
  EXPECT_NEAR(sky.GetCloudAngle(), 0.192f + 7.2f - 6.2831853f, 1e-3f);
  EXPECT_GE(sky.GetCloudAngle(), 0.0f);
}

TEST_F(SkyDomeTest, AlphaScaleIsOpaqueAfterEveryDraw) {
  SkyDome sky;
  Ren::SceneContext context(nullptr, nullptr, 0, nullptr);
  for (int before : {100, 254, 255, 0}) {
    engine_->mAlphaScale = before;
    sky.Draw(context);
    EXPECT_EQ(engine_->GetAlphaScale(), 255) << before;
  }
}

TEST_F(SkyDomeTest, PositionMovesTheWorldMatrix) {
  SkyDome sky;
  sky.SetPos(hmVector3(1, 2, 3));
  EXPECT_EQ(sky.GetWorldMatrix().m[12], 1.0f);
  EXPECT_EQ(sky.GetWorldMatrix().m[13], 2.0f);
  EXPECT_EQ(sky.GetWorldMatrix().m[14], 3.0f);
}

TEST_F(SkyDomeTest, SkyWithTurnedCloudsMatchesTheGoldenImage) {
  LoadSkyArchives();
  CreateSkyDome();
  ASSERT_NE(gSkyDome, nullptr);
  for (int p = 0; p < SkyDome::NUM_PARTS; ++p) ASSERT_NE(gSkyDome->GetModel(SkyDome::Part(p)), nullptr) << p;
  for (int i = 0; i < 1000; ++i) gSkyDome->Update(16);  // 0.192 rad

  Ren::SceneOptions o;
  o.mType = Ren::SceneOptions::TYPE_PERSPECTIVE;
  o.mNear = 0.5f, o.mFar = 250.0f, o.mFieldOfView = 60.0f, o.mAspect = 4.0f / 3.0f;
  o.mBackgroundColour = VornGL::Colour(0x000000FFu);
  Ren::Scene* scene = engine_->CreateScene(o);
  hmMatrix4 view;
  hmSetIdentity(view);
  scene->SetViewMatrix(view, 0);
  scene->AddEntity(0, gSkyDome);
  engine_->BeginFrame();
  scene->Draw(0, true, false, -1, -1, false);
  const std::vector<uint8_t> rgba = ReadFrameBuffer(0, 0, 640, 448);
  engine_->EndFrame();
  scene->RemoveEntity(0, gSkyDome);
  engine_->DestroyScene(scene);

  // Turned 0.192 rad about y (row vectors: x' = x cos + z sin), the cloud's
  // corners at z = -4 move to x -2.236 (z -3.640) and 0.709 (z -4.213). The
  // 60 degree view is the horizontal one (tan 30 = 0.5774 across, 0.4330 up),
  // so the clouds run off the left edge to column 413; unturned they would span
  // 112 to 528. At column 239 (z -3.927) they cover rows 26 to 158. The ring's
  // top, y -1 at z -10, is row 224 + 224 x 0.2309 = 275.7; the box is
  // everywhere else.
  const struct {
    int x, y;
    uint32_t rgba;
  } pixels[] = {
      {239, 125, kCloudColour}, {100, 125, kCloudColour}, {420, 125, kBoxColour}, {239, 10, kBoxColour},
      {239, 40, kCloudColour},  {320, 272, kBoxColour},   {320, 280, kRingColour}, {320, 220, kBoxColour},
  };
  for (const auto& p : pixels) {
    const uint8_t* px = &rgba[(size_t(p.y) * 640 + p.x) * 4];
    EXPECT_NEAR(px[0], int(p.rgba >> 24), 8) << p.x << "," << p.y;
    EXPECT_NEAR(px[1], int((p.rgba >> 16) & 0xFF), 8) << p.x << "," << p.y;
    EXPECT_NEAR(px[2], int((p.rgba >> 8) & 0xFF), 8) << p.x << "," << p.y;
  }
  CheckGolden("skydome_turned_clouds", rgba, 640, 448);
}

}  // namespace
}  // namespace rentest
