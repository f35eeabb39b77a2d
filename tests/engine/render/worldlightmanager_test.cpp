// World lights: the specular maps found by directory or long name, their
// colour variants, and the light block after an update.
#include "engine/render/worldlightmanager.h"

#include "engine/render/lightmanager.h"
#include "graphics/runtime/tar.h"
#include "world_fixture.h"

namespace rentest {
namespace {

// The fixture loads the named shape file before it creates the light manager, because the manager
// looks its maps up by name among the assets already loaded. Teardown runs in the opposite order,
// so the manager goes before the asset manager that the base class destroys.
class WorldLightTest : public WorldRenderTest {
 protected:
  void SetUp() override {
    WorldRenderTest::SetUp();
    // Directory names have four characters, so the long names find them.
    LoadArchive("world.viv", {{Ren::WorldLightManager::kTextureFile,
                               IntensityShapeFile({{"spcm", "specmap"},
                                                   {"face", "characterfacespecmap"},
                                                   {"purp", "purplespecmap"},
                                                   {"reds", "redspecmap"}})}});
    lights_ = Ren::WorldLightManager::Create();
    ASSERT_NE(lights_, nullptr);
  }
  void TearDown() override {
    Ren::WorldLightManager::Destroy();
    WorldRenderTest::TearDown();
  }
  Ren::WorldLightManager* lights_ = nullptr;
};

TEST_F(WorldLightTest, SpecularMapsFollowTheColour) {
  using M = Ren::WorldLightManager;
  for (int m = 0; m < M::NUM_MAPS; ++m) EXPECT_NE(lights_->GetMap(M::Map(m)), nullptr) << m;
  // The rows run in order on one manager and depend on each other: colour 3 must keep the purple
  // maps set just before it, and -1 the red ones. Only the normal colour gives the face a map of
  // its own.
  const struct {
    int colour;
    M::Map specular, face;
  } cases[] = {
      {Ren::SPECMAP_PURPLE, M::MAP_PURPLE, M::MAP_PURPLE},
      {3, M::MAP_PURPLE, M::MAP_PURPLE},  // not a colour: the maps stay
      {Ren::SPECMAP_RED, M::MAP_RED, M::MAP_RED},
      {-1, M::MAP_RED, M::MAP_RED},
      {Ren::SPECMAP_NORMAL, M::MAP_SPEC, M::MAP_CHARFACE},
  };
  // Before a colour is set, the plain specular map is in use.
  EXPECT_EQ(lights_->GetSpecularMap(), lights_->GetMap(M::MAP_SPEC));
  for (const auto& c : cases) {
    lights_->SetSpecmapColour(Ren::SpecMapColour(c.colour));
    EXPECT_EQ(lights_->GetSpecularMap(), lights_->GetMap(c.specular)) << c.colour;
    EXPECT_EQ(lights_->GetCharFaceSpecularMap(), lights_->GetMap(c.face)) << c.colour;
  }
}

TEST_F(WorldLightTest, UpdateLeavesWhiteAmbientAndNoPositionalLight) {
  VornGL::PositionalLightBlock& block = lights_->GetLightBlock();
  // Starts from a tinted ambient and five enabled lights, so that the values checked below can
  // only come from the update.
  block.SetAmbientColour(VornGL::FloatColour(0.2f, 0.3f, 0.4f, 1.0f));
  for (int i = 0; i < 5; ++i) block.Enable(i, true);
  lights_->Update();
  for (int k = 0; k < 4; ++k) EXPECT_EQ(block.mAmbient[k], 255) << k;
  for (int i = 0; i < 4; ++i) EXPECT_EQ(block.mLights[i].enabled, 0) << i;
  EXPECT_NE(block.mLights[4].enabled, 0);  // beyond the four it drives
  // The other light manager must survive an update with nothing set up beforehand, and Get must
  // return null after Destroy.
  Ren::LightManager* other = Ren::LightManager::Create();
  ASSERT_NE(other, nullptr);
  other->Update();
  Ren::LightManager::Destroy();
  EXPECT_EQ(Ren::LightManager::Get(), nullptr);
}

}  // namespace
}  // namespace rentest
