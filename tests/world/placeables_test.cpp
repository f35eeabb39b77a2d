// Placeables from the database: one asset per distinct name, ids, matrices,
// active areas and their limit of 9, the limit of 128 records, the draw kind
// from the asset name, and the fade scheme.
#include "world/placeables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/db.h"
#include "tests/core/attrib_fixture.h"
#include "world/areamanager.h"

namespace {

// Loads placeable records through a PlaceableManager and checks what each Placeable took from its
// record. The fixture brings up the attribute system and the game pools; each test then loads its
// own database text and calls Initialize, which has to come after the load because it walks the
// records. The last two tests need no database: one maps asset names to draw kinds, the other
// steps the fade of a bare Placeable by hand.
constexpr const char* kDatabase = R"(
class placeables
collection placeables base
bool default_visible = true
collection placeables bench_a : base
string id = "bench_a"
string asset_name = "bench"
hmVector3 position = (4 0 -2)
int16 orientation = 90
bool is_fadeable = true
collection placeables bench_b : base
string id = "bench_b"
string asset_name = "bench"
hmVector3 position = (-4 0 -2)
collection placeables sign : base
string id = "sign"
string asset_name = "sign_blend"
bool active_areas_enabled = true
int32[] active_areas = 1 3
collection placeables lamp : base
string id = "lamp"
string asset_name = "lamp"
bool active_areas_enabled = false
int32[] active_areas = 2
collection placeables banner : base
string id = "banner"
string asset_name = "banner"
bool active_areas_enabled = true
int32[] active_areas = 0 1 2 3 4 5 6 7 8 3 2
)";

class Placeables : public attribtest::AttribTest {
 protected:
  void SetUp() override {
    AttribTest::SetUp();
    attribtest::BringUpGamePools();
  }
  void TearDown() override {
    // The placeables go before the attribute system that their records came from.
    manager_.UnInitialize();
    AttribTest::TearDown();
  }
  // Marks the test as failed when the id is unknown but still returns null, so use it only for ids
  // the database holds.
  Placeable* Get(const char* id) {
    Placeable* p = manager_.GetPlaceable(id);
    EXPECT_NE(p, nullptr) << id;
    return p;
  }
  PlaceableManager manager_{nullptr};
};

TEST_F(Placeables, RecordsShareAssetsByName) {
  ASSERT_TRUE(Load(Write(kDatabase)));
  manager_.Initialize();
  EXPECT_TRUE(manager_.GetDraw());
  EXPECT_EQ(manager_.GetNumPlaceables(), 5) << "base is not a placeable";
  EXPECT_EQ(manager_.GetNumAssets(), 4) << "the two benches share one";
  EXPECT_EQ(Get("bench_a")->GetAsset(), Get("bench_b")->GetAsset());
  EXPECT_NE(Get("bench_a")->GetAsset(), Get("sign")->GetAsset());
  EXPECT_STREQ(Get("bench_b")->GetAssetName(), "bench");
  EXPECT_EQ(manager_.GetPlaceable("nothing"), nullptr);
  // A null id is answered like an unknown one, so callers need not check it first.
  EXPECT_EQ(manager_.GetPlaceable(nullptr), nullptr);
  EXPECT_TRUE(Get("lamp")->IsDefaultVisible()) << "inherited from base";
  EXPECT_TRUE(Get("bench_a")->IsFadeable());
  EXPECT_FALSE(Get("bench_b")->IsFadeable());
  // A placeable starts out of view even when its record makes it visible by default; the fade
  // state is set later.
  EXPECT_EQ(Get("bench_a")->GetFadeState(), Placeable::FADE_NOT_VISIBLE);

  // Rotation about y by 90 degrees, then the position: row 0 (cos, 0, -sin).
  const hmMatrix4& m = Get("bench_a")->GetWorldMatrix();
  EXPECT_NEAR(m(0, 0), 0.0f, 1e-4f);
  EXPECT_NEAR(m(0, 2), -1.0f, 1e-4f);
  EXPECT_NEAR(m(2, 0), 1.0f, 1e-4f);
  EXPECT_EQ(m(3, 0), 4.0f);
  EXPECT_EQ(m(3, 2), -2.0f);
  Placeable* b = Get("bench_b");
  b->SetRotation(3.14159265f);
  // SetRotation takes radians and GetRotationDegrees gives degrees. The matrix is rebuilt at once:
  // cos(pi) = -1 at (0, 0), while the position in row 3 stays.
  EXPECT_NEAR(b->GetRotationDegrees(), 180.0f, 1e-4f);
  EXPECT_NEAR(b->GetWorldMatrix()(0, 0), -1.0f, 1e-4f);
  EXPECT_EQ(b->GetWorldMatrix()(3, 0), -4.0f);
}

TEST_F(Placeables, ActiveAreas) {
  ASSERT_TRUE(Load(Write(kDatabase)));
  manager_.Initialize();
  const struct {
    const char* id;
    bool active[4];
  } cases[] = {
      {"sign", {false, true, false, true}},
      {"lamp", {true, true, true, true}},   // the list is not enabled
      {"bench_a", {true, true, true, true}},
  };
  for (const auto& c : cases)
    for (int a = 0; a < 4; ++a)
      EXPECT_EQ(Get(c.id)->IsActive(static_cast<Enums::AreaType>(a)), c.active[a]) << c.id << " in area " << a;
  // Eleven areas listed: the first nine are kept.
  Placeable* banner = Get("banner");
  // The list is 0 to 8 followed by 3 and 2. The nine kept are exactly 0 to 8, so area 8 is the
  // last to fit and the two dropped entries only repeat areas already held.
  EXPECT_EQ(banner->GetActiveAreaCount(), Placeable::kMaxActiveAreas);
  EXPECT_TRUE(banner->IsActive(static_cast<Enums::AreaType>(8)));
  EXPECT_FALSE(banner->IsActive(static_cast<Enums::AreaType>(9)));
  EXPECT_NE(attribtest::Printed().find("banner lists 11 active areas"), std::string::npos);
}

// Writes 130 records besides base. Base does not use up a place, so 130 - 128 = 2 are left out,
// and the printed message has to give that number.
TEST_F(Placeables, OnlyTheFirst128RecordsAreLoaded) {
  std::string text = "class placeables\ncollection placeables base\n";
  for (int i = 0; i < 130; ++i)
    text += "collection placeables p" + std::to_string(i) + " : base\nstring id = \"p" + std::to_string(i) +
            "\"\nstring asset_name = \"crate\"\n";
  ASSERT_TRUE(Load(Write(text)));
  manager_.Initialize();
  EXPECT_EQ(manager_.GetNumPlaceables(), PlaceableManager::kMaxPlaceables);
  // All the records name the same asset, so the limit on records is reached with a single asset
  // loaded.
  EXPECT_EQ(manager_.GetNumAssets(), 1);
  EXPECT_NE(attribtest::Printed().find("2 placeables past the first 128"), std::string::npos);
}

TEST(PlaceableDrawKind, FromTheAssetName) {
  const struct {
    const char* name;
    int kind;
  } cases[] = {
      {"bench", 0},           {"tree_blend", 1},      {"kid_shadow_shad", 1}, {"light_add", 2},
      {"sun_godrays_add", 3}, {"puddle_groundadd", 2}, {"path_ground", 1},     {"godrays", 0},
      {"", 0},
  };
  for (const auto& c : cases) {
    // The ending decides, not a word found anywhere: "godrays" alone is kind 0, "light_add" is 2,
    // and the longer "_godrays_add" has to win over "_add" to give 3. An empty name falls back to
    // 0.
    EXPECT_EQ(PlaceableDrawKindFromName(c.name), c.kind) << c.name;
    // The table is indexed by the kind, so a new kind needs an entry here too. Only kind 0 is
    // drawn without sorting.
    EXPECT_EQ(gPlaceableTypeRequiresSorting[c.kind], c.kind != 0) << c.name;
  }
}

TEST(PlaceableFade, ComesBackAtOnceAndEasesWhileInView) {
  Placeable p;
  // Not visible: the value is taken at once.
  p.SetFadeState(Placeable::FADE_FADING, 1.0f);
  EXPECT_EQ(p.GetCurrentAlpha(), 1.0f);
  // In view, cutting the near plane: eases to 0 over 250 ms.
  p.SetFadeState(Placeable::FADE_FADING, 0.0f);
  // A full change takes 250 ms, so 100 ms moves the alpha by 0.4: from 1 to 0.6, then 0.2. The
  // third step would reach -0.2 and is stopped at the target.
  p.Update(100);
  EXPECT_NEAR(p.GetCurrentAlpha(), 0.6f, 1e-4f);
  p.Update(100);
  EXPECT_NEAR(p.GetCurrentAlpha(), 0.2f, 1e-4f);
  p.Update(100);
  EXPECT_EQ(p.GetCurrentAlpha(), 0.0f) << "never past the target";
  // Out of view: both alphas drop to 0 and nothing eases.
  p.SetFadeState(Placeable::FADE_FADING, 1.0f);
  // The same rate applies upwards: 50 ms of 250 is 0.2. The placeable is still in view, so the new
  // target is eased to and not taken at once.
  p.Update(50);
  EXPECT_NEAR(p.GetCurrentAlpha(), 0.2f, 1e-4f);
  p.SetFadeState(Placeable::FADE_NOT_VISIBLE, 0.0f);
  // Drops from 0.2 to 0 in the call itself, without waiting for an update.
  EXPECT_EQ(p.GetCurrentAlpha(), 0.0f);
  p.Update(100);
  EXPECT_EQ(p.GetCurrentAlpha(), 0.0f);
  // Without an asset there is no texture animation to set.
  hmMatrix4 m;
  hmSetIdentity(m);
  p.SetTextureMatrix(0, m);
}

}  // namespace
