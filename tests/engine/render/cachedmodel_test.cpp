// Cached models (offset or not), animated parts with their shared palette,
// and named texture sets.
#include "engine/render/cachedmodel.h"

#include <string>

#include "engine/render/tarmanager.h"
#include "foundation/base/CString.h"
#include "graphics/runtime/viewport.h"
#include "world_fixture.h"

namespace rentest {
namespace {

// A two-unit square at z = -5, its corners listed in order round the edge, followed by the colour
// word. Both models are built from it, so the offset is the only geometry input that differs
// between them.
const QuadSpec kQuad{{-1, -1, -5, 1, -1, -5, 1, 1, -5, -1, 1, -5}, 0xFFFFFFFFu};

class CachedModelTest : public WorldRenderTest {
 protected:
  // The base set-up runs first, and the string pool is ready before the texture set tests build
  // their CString file names. The archive has to be loaded before the two lookups, which go by
  // entry name.
  void SetUp() override {
    WorldRenderTest::SetUp();
    CString::InitPool();
    const float up2[3] = {0, 2, 0};
    LoadArchive("models.viv", {{"plain.o", GouraudModelFile("plain", {kQuad})},
                               {"lifted.o", GouraudModelFile("lifted", {kQuad}, up2)}});
    plain_ = AssetManager::sAssetManagerInstance->GetLoadedModel("plain.o", nullptr, 0);
    lifted_ = AssetManager::sAssetManagerInstance->GetLoadedModel("lifted.o", nullptr, 0);
    ASSERT_NE(plain_, nullptr);
    ASSERT_NE(lifted_, nullptr);
  }
  // Where the model was last drawn: the translation of the model matrix.
  static hmVector3 DrawnAt() {
    // Row 3 of this shared matrix holds the translation. It keeps its value between draws, so the
    // tests clear it before each Draw they measure; otherwise an earlier result could pass for a
    // new one.
    const MATRIX4& m = *VornGL::ViewPort::gpModelMatrix;
    return hmVector3(m.m[3][0], m.m[3][1], m.m[3][2]);
  }
  VornGL::Model* plain_ = nullptr;
  VornGL::Model* lifted_ = nullptr;
};

// Of the four combinations only the lifted model drawn with useOffset moves: world (5, 0, 0) plus
// the offset (0, 2, 0) gives (5, 2, 0). The rest stay at y = 0.
TEST_F(CachedModelTest, OffsetAppliesOnlyWhenDeclaredAndAskedFor) {
  hmMatrix4 world;
  hmMatrix4FromTranslation(hmVector3(5, 0, 0), world);
  const struct {
    bool lifted, useOffset;
    float y;
  } cases[] = {{true, true, 2}, {true, false, 0}, {false, true, 0}, {false, false, 0}};
  engine_->BeginFrame();
  for (const auto& c : cases) {
    Ren::CachedModel holder;
    holder.mModel = c.lifted ? lifted_ : plain_;
    // Called once mModel is set; the check below expects mOffsetSet to be true for the lifted
    // model and false for the plain one.
    holder.SetScaleMatrix();
    EXPECT_EQ(holder.mOffsetSet, c.lifted);
    *VornGL::ViewPort::gpModelMatrix = MATRIX4{};
    holder.Draw(world, c.useOffset);
    const hmVector3 at = DrawnAt();
    EXPECT_EQ(at.x, 5.0f);
    EXPECT_EQ(at.y, c.y) << c.lifted << c.useOffset;
    EXPECT_EQ(at.z, 0.0f);
  }
  Ren::CachedModel hidden;
  hidden.mModel = plain_;
  hidden.mVisible = false;
  *VornGL::ViewPort::gpModelMatrix = MATRIX4{};
  // A visible draw would leave x = 5, so the 0 read back from the cleared matrix shows that a
  // hidden model returns before writing it.
  hidden.Draw(world, false);
  EXPECT_EQ(DrawnAt().x, 0.0f);
  engine_->EndFrame();
}

TEST_F(CachedModelTest, AnimatedPartsSetThePaletteOnlyWhileTheyDraw) {
  // The palette word holds bank addresses only.
  auto* palette = static_cast<hmMatrix4*>(
      MemMgr::Alloc(3 * sizeof(hmMatrix4), MemMgr::CHAR_POOL, MemMgr::ALLOC_BOTTOM, 32, 0, "test palette"));
  hmSetIdentity(palette[0]);
  hmSetIdentity(palette[1]);
  // Two matrices serve the two parts; the third slot only lends its address, a non-null value that
  // is easy to recognise.
  hmMatrix4* sentinel = palette + 2;
  Ren::CachedAnimatedModel animated;
  animated.Initialize(7, 2, nullptr);
  EXPECT_EQ(animated.GetNumber(), 7);
  EXPECT_EQ(animated.GetPartCount(), 2);
  animated.SetModel(plain_, 0);
  // With two parts the valid indices are 0 and 1, so 2 is the first one out of range.
  animated.SetModel(plain_, 2);  // past the part count: refused
  animated.SetBoneMatrices(palette);
  hmMatrix4 world;
  hmSetIdentity(world);
  engine_->BeginFrame();
  // Starting from the sentinel rather than null separates the two outcomes: a part with no model
  // leaves it alone, while DrawAll, which reaches the model in part 0, ends with the word null.
  Ren::gRenAnimMatrices = sentinel;
  animated.Draw(world, 1);  // no model: nothing, the palette word untouched
  EXPECT_EQ(static_cast<hmMatrix4*>(Ren::gRenAnimMatrices), sentinel);
  animated.DrawAll(world);
  EXPECT_EQ(static_cast<hmMatrix4*>(Ren::gRenAnimMatrices), nullptr);
  engine_->EndFrame();
  animated.Initialize(8, 1, nullptr);  // a second call replaces the parts
  EXPECT_EQ(animated.GetPartCount(), 1);
}

TEST_F(CachedModelTest, TextureSetsFindImagesByExactLongName) {
  // "alpha" appears twice and both entries count towards the five. The 128-character name counts
  // too but can't be looked up, while 127 characters is the longest that can.
  std::vector<std::pair<std::string, std::string>> names = {
      {"a", "alpha"}, {"b", "beta"}, {"c", "alpha"}, {"d", std::string(128, 'x')}, {"e", std::string(127, 'y')}};
  LoadArchive("sets.viv", {{"set.gsh", IntensityShapeFile(names)}});
  TarManager set;
  CString file("set.gsh");
  set.Initialize(file);
  ASSERT_TRUE(set.IsInitialised());
  EXPECT_EQ(set.GetCount(), 5);
  VornGL::TAR* alpha = set.GetTar("alpha");
  ASSERT_NE(alpha, nullptr);
  EXPECT_NE(set.GetTar("beta"), nullptr);
  EXPECT_NE(set.GetTar("beta"), alpha);
  EXPECT_EQ(set.GetTar("Alpha"), nullptr);
  EXPECT_EQ(set.GetTar(std::string(128, 'x').c_str()), nullptr);  // too long to keep
  EXPECT_NE(set.GetTar(std::string(127, 'y').c_str()), nullptr);
  EXPECT_EQ(set.GetTar("gamma"), nullptr);
  // After this, names that were found before give null.
  set.UnInitialize();
  EXPECT_FALSE(set.IsInitialised());
  EXPECT_EQ(set.GetTar("alpha"), nullptr);
  EXPECT_EQ(set.GetTar("beta"), nullptr);
}

TEST_F(CachedModelTest, TextureSetsKeepTheirFirst128Images) {
  std::vector<std::pair<std::string, std::string>> names;
  // Names run from image0 to image129, so with 128 kept image127 is the last one found and
  // image128 the first one dropped.
  for (int i = 0; i < 130; ++i) names.push_back({"i" + std::to_string(i), "image" + std::to_string(i)});
  LoadArchive("big.viv", {{"many.gsh", IntensityShapeFile(names)}});
  TarManager set;
  CString file("many.gsh");
  set.Initialize(file);
  EXPECT_EQ(set.GetCount(), 128);
  EXPECT_NE(set.GetTar("image127"), nullptr);
  EXPECT_EQ(set.GetTar("image128"), nullptr);
  set.UnInitialize();
}

}  // namespace
}  // namespace rentest
