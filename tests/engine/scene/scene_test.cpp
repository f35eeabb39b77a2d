// The test disc's scene through the graphics processor: the kid walking under
// the sky dome, its skinned model posed by its state player, its flat shadow
// model drawn into the shadow texture and received by the ground, the lit tile
// using the world's specular map. The picture is compared with a golden image.
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/animstate/animationmanager.h"
#include "engine/animstate/animationstate.h"
#include "engine/cameras/camera.h"
#include "engine/render/cachedmodel.h"
#include "engine/render/shadowmanager.h"
#include "engine/render/skydome.h"
#include "engine/render/worldlightmanager.h"
#include "foundation/base/CString.h"
#include "graphics/runtime/model.h"
#include "tests/engine/render/world_fixture.h"

namespace rentest {
namespace {

#ifdef BRISKO_TEST_DISC_DIR

std::vector<uint8_t> ReadDisc(const std::string& path) {
  std::ifstream in(std::filesystem::path(BRISKO_TEST_DISC_DIR) / path, std::ios::binary);
  EXPECT_TRUE(in) << path;
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class AnimatedEntity : public Ren::Entity {
 public:
  void Draw(Ren::SceneContext&) override {
    hmMatrix4 world;
    hmSetIdentity(world);
    mModel.DrawAll(world);
  }
  Ren::CachedAnimatedModel mModel;
};

class StaticEntity : public Ren::Entity {
 public:
  void Draw(Ren::SceneContext&) override {
    hmMatrix4 world;
    hmSetIdentity(world);
    mModel.Draw(world, true);
  }
  Ren::CachedModel mModel;
};

class TestDiscSceneTest : public WorldRenderTest {
 protected:
  void SetUp() override {
    WorldRenderTest::SetUp();
    CString::InitPool();
  }
  void TearDown() override {
    DestroySkyDome();
    Ren::ShadowManager::Destroy();
    Ren::WorldLightManager::Destroy();
    WorldRenderTest::TearDown();
  }
  // A disc archive handed to the asset manager under the name the game uses.
  void LoadDiscArchive(const char* gameName, const std::string& discPath) {
    const std::vector<uint8_t> big = ReadDisc(discPath);
    ASSERT_FALSE(big.empty()) << discPath;
    auto* image = static_cast<uint8_t*>(
        MemMgr::Alloc(big.size(), MemMgr::CHAR_POOL, MemMgr::ALLOC_BOTTOM, 32, 0, "scene archive"));
    std::memcpy(image, big.data(), big.size());
    AssetManager::sAssetManagerInstance->LoadEverythingInBigfileInPlace(gameName, image, int(big.size()), false);
  }
  Ren::Scene* MakeScene(int layers) {
    Ren::SceneOptions o;
    o.mType = Ren::SceneOptions::TYPE_PERSPECTIVE;
    o.mNear = 0.5f, o.mFar = 250.0f, o.mFieldOfView = 60.0f, o.mAspect = 4.0f / 3.0f;
    o.mNumLayers = layers;
    o.mBackgroundColour = VornGL::Colour(0x000000FFu);
    return engine_->CreateScene(o);
  }
};

TEST_F(TestDiscSceneTest, KidWalksWithItsShadowUnderTheSky) {
  AssetManager* am = AssetManager::sAssetManagerInstance;
  // The world's specular maps are a loose disc file; the lights load it by name.
  LoadArchive("world-misc", {{Ren::WorldLightManager::kTextureFile, ReadDisc("data/world/world-misc.gsh")}});
  Ren::WorldLightManager* lights = Ren::WorldLightManager::Create();
  ASSERT_NE(lights, nullptr);
  ASSERT_NE(lights->GetSpecularMap(), nullptr);
  Ren::ShadowManager* shadows = Ren::ShadowManager::Create();
  shadows->Initialize();
  // Models link against the names the lights and shadows registered.
  LoadDiscArchive("data\\characters\\kid.viv", "data/characters/kid.viv");
  LoadDiscArchive("data\\world\\ground.viv", "data/world/ground.viv");
  for (const char* sky : {"skybox", "skybox_mountain_city_ring", "skybox_clouds"})
    LoadDiscArchive((std::string("data\\placeables\\") + sky + ".viv").c_str(),
                    std::string("data/placeables/") + sky + ".viv");

  VornGLAnim::Skeleton* skeleton = am->GetLoadedSkeleton("kid.ske", nullptr);
  ASSERT_NE(skeleton, nullptr);
  AnimationAssets* assets = AnimationManager::LoadAnimationAssets("kid");
  ASSERT_NE(assets, nullptr);
  AnimationState player;
  ASSERT_TRUE(player.Initialize(assets, skeleton));
  ASSERT_TRUE(player.SetNextAnimState(AnimationStateGraph::ANIM_WALK, false, -1));
  for (int i = 0; i < 20; ++i) player.Update(1.0f / 30.0f, true, false);
  EXPECT_FALSE(player.IsBlending());

  AnimatedEntity kid, kidShadow;
  for (auto [entity, name] : {std::pair{&kid, "kid.o"}, std::pair{&kidShadow, "kid_shadow.o"}}) {
    VornGL::Model* m = am->GetLoadedModel(name, nullptr, 0);
    ASSERT_NE(m, nullptr) << name;
    ASSERT_TRUE(m->IsDrawable()) << name;
    entity->mModel.Initialize(0, 1, nullptr);
    entity->mModel.SetModel(m, 0);
    entity->mModel.SetBoneMatrices(player.GetBoneMatrices());
  }
  StaticEntity ground;
  ground.mModel.mModel = am->GetLoadedModel("ground.o", nullptr, 0);
  ASSERT_NE(ground.mModel.mModel, nullptr);
  ground.mModel.SetScaleMatrix();
  CreateSkyDome();
  ASSERT_NE(gSkyDome->GetModel(SkyDome::CLOUDS), nullptr);
  for (int i = 0; i < 100; ++i) gSkyDome->Update(16);

  // The camera a few metres behind and above the kid, looking at its hips.
  const hmVector3 eye(0.0f, 2.2f, 4.5f), target(0.0f, 1.0f, 0.0f);
  CameraBasis basis;
  Camera::SetBase(target, eye, hmVector3(0, 1, 0), basis);
  const hmVector3 &r = basis.mRight, &u = basis.mUp, &b = basis.mBack;
  const hmMatrix4 view(r.x, u.x, b.x, 0, r.y, u.y, b.y, 0, r.z, u.z, b.z, 0, -hmDot(eye, r), -hmDot(eye, u),
                       -hmDot(eye, b), 1);
  hmMatrix4 skyView = view;
  skyView.m[12] = skyView.m[13] = skyView.m[14] = 0.0f;
  Ren::Scene* sky = MakeScene(1);
  Ren::Scene* world = MakeScene(2);
  sky->SetViewMatrix(skyView, 0);
  world->SetViewMatrix(view, 0);
  sky->AddEntity(0, gSkyDome);
  world->AddEntity(0, &ground);
  world->AddEntity(1, &kid);
  shadows->GetShadowScene()->AddEntity(0, &kidShadow);
  Ren::ShadowViewOptions o;
  o.mFocusPoint = hmVector3(0, 0, 0);
  o.mUpDirection = hmVector3(-b.x, -b.y, -b.z);
  o.mWidthExtent = 8.33f, o.mLengthExtent = 6.67f, o.mLengthOffset = -3.33f;
  shadows->SetViewport(Ren::ShadowManager::SHADOW_WORLD, o);

  std::vector<uint8_t> rgba;
  for (int frame = 0; frame < 2; ++frame) {  // the second frame samples the first's shadow copy too
    engine_->BeginFrame();
    shadows->Update();
    lights->Update();
    sky->Draw(0, true, false, -1, -1, false);
    world->Draw(0, false, true, -1, -1, false);
    rgba = ReadFrameBuffer(0, 0, 640, 448);
    engine_->EndFrame();
  }
  shadows->GetShadowScene()->RemoveEntity(0, &kidShadow);
  sky->RemoveEntity(0, gSkyDome);
  world->RemoveEntity(0, &ground);
  world->RemoveEntity(1, &kid);
  engine_->DestroyScene(sky);
  engine_->DestroyScene(world);
  AnimationManager::UnLoadAssets(assets);

  // The torso's centre (0, 1.25, 0) lies 0.25 above the point looked at, 4.66
  // away: 0.2416 up in view space, so row 224 - 224 x 0.2416 / (4.66 x 0.4330)
  // = 197 of the middle column shows its blue 30 60 C0, which the skinned
  // method's stage doubles under a white texture: 60 C0 FF.
  auto pixel = [&](int x, int y) { return &rgba[(size_t(y) * 640 + x) * 4]; };
  EXPECT_NEAR(pixel(320, 197)[0], 0x60, 8);
  EXPECT_NEAR(pixel(320, 197)[1], 0xC0, 8);
  EXPECT_NEAR(pixel(320, 197)[2], 0xFF, 8);
  CheckGolden("scene_kid_shadow_sky", rgba, 640, 448);
}

#endif

}  // namespace
}  // namespace rentest
