// Three disc kids drawn by their own render, shadow and indicator entities
// through the graphics processor: the player in blue, the red tetherball kid
// with its bubble, and the green girl in her darker texture variant, standing
// on the disc's ground that receives their shadows. Compared with a golden
// image, with a few pixels worked out by hand.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "engine/animstate/animationstate.h"
#include "engine/render/shadowmanager.h"
#include "engine/render/worldlightmanager.h"
#include "engine/render/cachedmodel.h"
#include "graphics/runtime/state.h"
#include "tests/characters/characterdisc_fixture.h"
#include "tests/support/golden.h"
#include "world/npcindicator.h"

namespace chartest {
namespace {

#ifdef BRISKO_TEST_DISC_DIR

// Compares with tests/characters/golden/<name>.png.
void CheckGolden(const std::string& name, const std::vector<uint8_t>& rgba, uint32_t w, uint32_t h) {
  testgolden::CheckGolden("tests/characters/golden", name, rgba, w, h);
}

std::vector<uint8_t> ReadFrameBuffer(int x, int y, int w, int h) {
  GXDrawDone();
  std::vector<uint32_t> argb(size_t(w) * h);
  GXHostReadEFB(uint32_t(x), uint32_t(y), uint32_t(w), uint32_t(h), argb.data());
  std::vector<uint8_t> rgba;
  for (uint32_t word : argb) {
    const uint32_t v = __builtin_bswap32(word);
    rgba.insert(rgba.end(), {uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v), 255});
  }
  return rgba;
}

class StaticEntity : public Ren::Entity {
 public:
  void Draw(Ren::SceneContext&) override {
    hmMatrix4 world;
    hmSetIdentity(world);
    mModel.Draw(world, true);
  }
  Ren::CachedModel mModel;
};

class CharacterSceneTest : public CharacterDiscTest {
 protected:
  void TearDown() override {
    if (booted_) manager_->UnInitializeBE();
    Ren::ShadowManager::Destroy();
    Ren::WorldLightManager::Destroy();
    CharacterDiscTest::TearDown();
  }
  // A disc archive handed to the asset manager under the name the game uses.
  void LoadDiscArchive(const char* gameName, const std::string& discPath) {
    std::ifstream in(std::string(BRISKO_TEST_DISC_DIR) + "/" + discPath, std::ios::binary);
    ASSERT_TRUE(in) << discPath;
    const std::vector<uint8_t> big((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto* image = static_cast<uint8_t*>(
        MemMgr::Alloc(big.size(), MemMgr::CHAR_POOL, MemMgr::ALLOC_BOTTOM, 32, 0, "scene archive"));
    ASSERT_NE(image, nullptr);
    std::memcpy(image, big.data(), big.size());
    AssetManager::sAssetManagerInstance->LoadEverythingInBigfileInPlace(gameName, image, int(big.size()), false);
  }
};

TEST_F(CharacterSceneTest, ThreeKidsWithShadowsAndABubble) {
  Ren::WorldLightManager* lights = Ren::WorldLightManager::Create();
  ASSERT_NE(lights, nullptr);
  Ren::ShadowManager* shadows = Ren::ShadowManager::Create();
  ASSERT_NE(shadows, nullptr);
  shadows->Initialize();
  // The ground links against the shadow texture the shadows registered.
  LoadDiscArchive("data\\world\\ground.viv", "data/world/ground.viv");
  StaticEntity ground;
  ground.mModel.mModel = AssetManager::sAssetManagerInstance->GetLoadedModel("ground.o", nullptr, 0);
  ASSERT_NE(ground.mModel.mModel, nullptr);
  ground.mModel.SetScaleMatrix();

  Ren::SceneOptions o;
  o.mType = Ren::SceneOptions::TYPE_PERSPECTIVE;
  o.mNear = 0.5f, o.mFar = 250.0f, o.mFieldOfView = 60.0f, o.mAspect = 4.0f / 3.0f;
  o.mNumLayers = 3;
  o.mBackgroundColour = VornGL::Colour(0x000000FFu);
  Ren::Scene* world = engine_->CreateScene(o);
  ASSERT_NE(world, nullptr);
  world->SetViewMatrix(camera_.GetViewMatrix(), 0);
  world->AddEntity(0, &ground);
  manager_->mScene = world;

  // All three face the camera (+z), a metre and a fifth apart.
  Character* player = Spawn("kid_player", 0.0f, 0.0f, true);
  Character* red = Spawn("kid_red", -1.2f, 0.0f);
  Character* green = Spawn("kid_green", 1.2f, 0.0f);
  ASSERT_NE(player, nullptr);
  ASSERT_NE(red, nullptr);
  ASSERT_NE(green, nullptr);
  ASSERT_NE(red->mIndicator, nullptr);
  for (Character* c : {player, red, green}) {
    c->mForcedVisible = true;
    c->mState.mMovementAnimations = false;
    c->mAnimation->SetNextAnimState(AnimationStateGraph::ANIM_IDLE, false, -1);  // false when already standing
  }
  // The girl is drawn mirrored (the other cull rule while she draws) and
  // the player with the first specular colour (culling off while it draws);
  // both models are symmetric and their method takes no specular map, so
  // neither changes a pixel, and both settings are put back after the draw.
  green->mMirrored = true;
  player->mRenderEntity->mSpecularMode = 1;
  const bool cullClockwise = VornGL::GeoPrimStateExtension::gCullClockwise;
  const int culling = engine_->GetCullingEnabled();
  for (int i = 0; i < 20; ++i) Frame(16);
  EXPECT_TRUE(green->mRenderEntity->mMirrored);
  // The bubble lands on this frame's update (its bounce starts from rest),
  // so it is drawn squashed: half width 0.3 + 0.07, half height 0.3 - 0.07.
  red->mIndicator->mBounceHeight = red->mIndicator->mBounceSpeed = 0.0f;
  Frame(16);

  Ren::ShadowViewOptions so;
  so.mFocusPoint = hmVector3(0, 0, 0);
  const CameraBasis& basis = camera_.GetRenderBasis();
  so.mUpDirection = hmVector3(-basis.mBack.x, -basis.mBack.y, -basis.mBack.z);
  so.mWidthExtent = 8.33f, so.mLengthExtent = 6.67f, so.mLengthOffset = -3.33f;
  shadows->SetViewport(Ren::ShadowManager::SHADOW_WORLD, so);
  std::vector<uint8_t> rgba;
  for (int frame = 0; frame < 2; ++frame) {  // the second frame samples the first's shadow copy too
    engine_->BeginFrame();
    shadows->Update();
    lights->Update();
    world->Draw(0, true, true, -1, -1, false);
    rgba = ReadFrameBuffer(0, 0, 640, 448);
    engine_->EndFrame();
  }
  EXPECT_EQ(VornGL::GeoPrimStateExtension::gCullClockwise, cullClockwise);
  EXPECT_EQ(engine_->GetCullingEnabled(), culling);
  EXPECT_EQ(lights->GetSpecularMap(), lights->GetMap(Ren::WorldLightManager::MAP_SPEC));
  EXPECT_GT(player->mRenderEntity->mImmediateDraws, 0);
  EXPECT_GT(red->mIndicator->mDraws, 0);
  EXPECT_FLOAT_EQ(red->mIndicator->mDrawnHalfWidth, 0.37f);
  EXPECT_FLOAT_EQ(red->mIndicator->mDrawnHalfHeight, 0.23f);
  manager_->UnInitializeBE();
  world->RemoveEntity(0, &ground);
  engine_->DestroyScene(world);
  manager_->mScene = nullptr;

  // The camera at (0, 2.2, 4.5) looks at (0, 1, 0): right (1, 0, 0), up
  // (0, 0.9663, -0.2577), back (0, 0.2577, 0.9663); the view spans
  // tan 30 = 0.5774 across and 0.4330 up per unit of depth. A point at
  // depth d with view (x, y) lands at column 320 + 320 x / (0.5774 d) and
  // row 224 - 224 y / (0.4330 d). The skinned method multiplies the vertex
  // colour by the texture and doubles it.
  auto pixel = [&](int x, int y) { return &rgba[(size_t(y) * 640 + x) * 4]; };
  struct Expect {
    int x, y;
    int r, g, b;
    const char* what;
  } expect[] = {
      // The player's torso centre (0, 1.25, 0): view y 0.2416, d 4.593:
      // row 197. 30 60 C0 doubled under white: 60 C0 FF.
      {320, 197, 0x60, 0xC0, 0xFF, "blue torso"},
      // The red kid's torso at (-1.2, 1.0, 0): view y 0.0001, d 4.6576:
      // row 224, column 320 - 142.8 = 177. C0 30 30 doubled: FF 60 60.
      {177, 224, 0xFF, 0x60, 0x60, "red torso"},
      // The green girl's torso at (1.2, 1.0, 0) in "tex0_v1" (grey 128):
      // 30 A0 40 x 128/255 x 2 = 30 A0 40.
      {463, 224, 0x30, 0xA0, 0x40, "green torso, darker variant"},
      // The bubble 0.15 below its centre (-1.2, 1.4, 0) along the camera's
      // up: (-1.2, 1.255, 0.039), in front of the red torso; view y 0.2364,
      // d 4.554: row 197, column 174. Its image "bubble_unlocked_0_progress_3"
      // is intensity 112, which samples with full alpha, under a white
      // vertex colour: 70 70 70 over the torso.
      {174, 197, 0x70, 0x70, 0x70, "bubble over the red torso"},
  };
  for (const Expect& e : expect) {
    EXPECT_NEAR(pixel(e.x, e.y)[0], e.r, 10) << e.what;
    EXPECT_NEAR(pixel(e.x, e.y)[1], e.g, 10) << e.what;
    EXPECT_NEAR(pixel(e.x, e.y)[2], e.b, 10) << e.what;
  }
  CheckGolden("three_kids_shadows_bubble", rgba, 640, 448);
}

#endif

}  // namespace
}  // namespace chartest
