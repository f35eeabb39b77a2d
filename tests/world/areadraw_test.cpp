// The area models and the placeables drawn through the graphics processor:
// the low-detail world and the current area's set, fade geometry that eases
// to a quarter when it stands between the hinge camera and its target, that
// vanishes when it cuts the near plane, and that comes back at once after
// leaving the view; an area type outside 0 to 3 is refused. The picture is
// compared with a golden image and a few pixels worked out by hand.
#include "world/areadrawmanager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/attriballoc.h"
#include "core/attribvault.h"
#include "core/db.h"
#include "engine/cameras/camera.h"
#include "engine/cameras/cameramanager.h"
#include "engine/animstate/animationstate.h"
#include "engine/render/engine.h"
#include "engine/render/shadowmanager.h"
#include "foundation/system/printstr.h"
#include "sdk/vi/png.h"
#include "tests/world/worlddraw_fixture.h"
#include "tools/markers/markers.h"
#include "tools/vault/vault.h"
#include "world/BriskoGate.h"
#include "world/BriskoWorld.h"
#include "world/WorldManager.h"
#include "world/areamanager.h"
#include "world/placeables.h"
#include "world/spawnmanager.h"

namespace {

using brisko::tools::BigEntry;

constexpr const char* kDatabase = R"(
class area
collection area school
string area_name = "school"
int32 area_type = 0
collection area moon
string area_name = "moon"
int32 area_type = 7
class placeables
collection placeables base
collection placeables crate
string id = "crate"
string asset_name = "crate"
hmVector3 position = (2 0 -1)
bool default_visible = true
collection placeables hidden_crate
string id = "hidden_crate"
string asset_name = "crate"
hmVector3 position = (-2 0 -1)
bool default_visible = false
)";

std::string& Printed() {
  static std::string text;
  return text;
}

struct Quad {
  float corners[12];  // bottom-left, bottom-right, top-right, top-left
  uint32_t colour;
};

// A Gouraud model of one group per quad, each group's box around its quad.
std::vector<uint8_t> GroupedModel(const std::string& name, const std::vector<Quad>& quads) {
  const VornGL::RenderMethod* method = VornGLInternal::RegisteredRenderMethod("Gouraud");
  brisko::tools::ModelWriter w;
  brisko::tools::ModelDesc m;
  m.name = name;
  for (int k = 0; k < 3; ++k) m.boxMin[k] = 1e9f, m.boxMax[k] = -1e9f;
  for (size_t i = 0; i < quads.size(); ++i) {
    brisko::tools::ModelGroup g;
    g.name = "g" + std::to_string(i);
    for (int k = 0; k < 3; ++k) g.min[k] = 1e9f, g.max[k] = -1e9f;
    for (int c = 0; c < 4; ++c)
      for (int k = 0; k < 3; ++k) {
        const float v = quads[i].corners[c * 3 + k];
        g.min[k] = std::min(g.min[k], v), g.max[k] = std::max(g.max[k], v);
        m.boxMin[k] = std::min(m.boxMin[k], v), m.boxMax[k] = std::max(m.boxMax[k], v);
      }
    brisko::tools::ModelPrimitive p = gfxtest::QuadBuilder{method, false, false}.Build();
    p.fields[size_t(method->FieldIndex("Coordinates"))] =
        brisko::tools::ModelField::Floats(std::vector<float>(quads[i].corners, quads[i].corners + 12), 4);
    const uint32_t c = quads[i].colour;
    p.fields[size_t(method->FieldIndex("Colours"))] = brisko::tools::ModelField::Words({c, c, c, c}, 4);
    p.fields[size_t(method->FieldIndex("State"))] = brisko::tools::ModelField::State("48=0x80");
    g.primitives.push_back(p);
    m.groups.push_back(g);
  }
  w.AddModel(m);
  return w.Emit();
}

std::vector<uint8_t> Text(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

constexpr const char* kBoxHeader =
    "CENTER_X,CENTER_Y,CENTER_Z,AXIS_X_X,AXIS_X_Y,AXIS_X_Z,AXIS_Y_X,AXIS_Y_Y,AXIS_Y_Z,AXIS_Z_X,AXIS_Z_Y,AXIS_Z_Z,"
    "EXTENT_X,EXTENT_Y,EXTENT_Z\n";

// The render engine, the asset manager, a database and a hinge camera; the
// area manager is made once the test has handed the asset manager its models.
class WorldDrawTest : public worldtest::WorldDrawFixture {
 protected:
  void SetUp() override {
    WorldDrawFixture::SetUp();
    PRINT_init();
    // The capture ends with the test; whatever the slot held comes back then.
    savedPrint_ = PRINTdevicelist[3];
    PRINTdevicelist[3] = PRINTDEVICEINFO{"test", [](PRINTCHANNEL, const char* t) { Printed() += t; }, 0};
    PRINT_setdevicestate(3, 1);
    Printed().clear();
    ASSERT_NE(CameraManager::Create(), nullptr);
    CameraManager::Get()->ReInitialize(CAMERA_HINGE, 0);
  }
  void TearDown() override {
    if (area_ != nullptr) {
      area_->UnSetScene();
      delete area_;
    }
    if (scene_ != nullptr) engine_->DestroyScene(scene_);
    CameraManager::Destroy();
    Attrib::ShutdownVaults();
    for (void* p : buffers_) bkAttribFree(p);
    PRINTdevicelist[3] = savedPrint_;
    WorldDrawFixture::TearDown();
  }
  void LoadDatabase(const std::vector<uint8_t>& vlt, const std::vector<uint8_t>& bin) {
    for (auto* bytes : {&vlt, &bin}) {
      buffers_.push_back(bkAttribAlloc(bytes->size(), "test database"));
      std::memcpy(buffers_.back(), bytes->data(), bytes->size());
    }
    ASSERT_TRUE(bkIDatabase::OpenDatabaseImages("db.vlt", buffers_[0], uint32_t(vlt.size()), "db.bin", buffers_[1],
                                                uint32_t(bin.size())));
  }
  void LoadDatabaseText(const char* text) {
    brisko::tools::vault::VaultSpec plan;
    brisko::tools::vault::VaultImages images;
    std::string error;
    ASSERT_TRUE(brisko::tools::vault::ParseVaultText(text, &plan, &error)) << error;
    ASSERT_TRUE(brisko::tools::vault::WriteVault(plan, &images, &error)) << error;
    LoadDatabase(images.vlt, images.bin);
  }
  void MakeArea() {
    area_ = new AreaManager;
    area_->Initialize();
    area_->SetCurrentArea(Enums::AREA_SCHOOL);
    scene_ = MakeScene();
    area_->SetScene(scene_);
  }
  Ren::Scene* MakeScene() {
    Ren::SceneOptions o;
    o.mType = Ren::SceneOptions::TYPE_PERSPECTIVE;
    o.mNear = 0.5f, o.mFar = 250.0f, o.mFieldOfView = 60.0f, o.mAspect = 4.0f / 3.0f;
    o.mNumLayers = 1;
    o.mBackgroundColour = VornGL::Colour(0x000000FFu);
    return engine_->CreateScene(o);
  }
  // The hinge camera at eye looking at target; the scene's view follows.
  void Look(const hmVector3& eye, const hmVector3& target) {
    Camera* c = CameraManager::Get()->GetCamera(0);
    c->SetPos(eye);
    c->SetTarget(target);
    CameraBasis basis;
    Camera::SetBase(target, eye, hmVector3(0, 1, 0), basis);
    const hmVector3 &r = basis.mRight, &u = basis.mUp, &b = basis.mBack;
    const hmMatrix4 view(r.x, u.x, b.x, 0, r.y, u.y, b.y, 0, r.z, u.z, b.z, 0, -hmDot(eye, r), -hmDot(eye, u),
                         -hmDot(eye, b), 1);
    scene_->SetViewMatrix(view, 0);
  }
  AreaDrawManager::FadeableGeometry* Fade(int g, int set = 0) {
    return area_->GetAreaDrawManager().GetFadeable(set, AreaDrawManager::CONTAINER_FADE, g);
  }
  static void ExpectPixel(const std::vector<uint8_t>& rgba, int x, int y, uint32_t rgb, const char* what) {
    const uint8_t* p = &rgba[(size_t(y) * 640 + x) * 4];
    EXPECT_NEAR(p[0], int(rgb >> 16), 6) << what;
    EXPECT_NEAR(p[1], int(rgb >> 8 & 0xFF), 6) << what;
    EXPECT_NEAR(p[2], int(rgb & 0xFF), 6) << what;
  }
  static void CheckGolden(const char* name, const std::vector<uint8_t>& rgba) {
    const std::string path = std::string(BRISKO_SOURCE_DIR) + "/tests/world/golden/" + name + ".png";
    if (const char* update = std::getenv("BRISKO_UPDATE_GOLDEN"); update != nullptr && std::string(update) == "1") {
      ASSERT_TRUE(VIHostWritePng(path, rgba.data(), 640, 448));
      return;
    }
    std::vector<uint8_t> expected;
    uint32_t w = 0, h = 0;
    ASSERT_TRUE(VIHostReadPng(path, &expected, &w, &h)) << path;
    if (expected != rgba) {
      VIHostWritePng(std::string(name) + ".actual.png", rgba.data(), 640, 448);
      ADD_FAILURE() << "picture differs from " << path << "; see " << name << ".actual.png";
    }
  }

  std::vector<void*> buffers_;
  PRINTDEVICEINFO savedPrint_{};
  AreaManager* area_ = nullptr;
};

class AreaDraw : public WorldDrawTest {
 protected:
  void SetUp() override {
    WorldDrawTest::SetUp();
    LoadDatabaseText(kDatabase);
    // The low-detail world: a grey ground. The school: a red wall behind, and
    // three fade geometries: a blue pillar on the camera's line of sight, a
    // wall along the view that reaches behind the camera (at x = 0.2 it cuts
    // the near plane, whose half width is 0.5 tan 30 = 0.289), and a green board
    // off to the left.
    LoadArchive("data/world/world.big",
                {{"world-low-all.o", GroupedModel("world-low-all", {{{-10, 0, 10, 10, 0, 10, 10, 0, -10, -10, 0, -10},
                                                                     0x606060FFu}})},
                 {"school-high.o", GroupedModel("school-high", {{{-4, 0, -3, 4, 0, -3, 4, 3, -3, -4, 3, -3},
                                                                 0xC02020FFu}})},
                 {"school-high-fade.o",
                  GroupedModel("school-high-fade", {{{-0.5f, 0, 3, 0.5f, 0, 3, 0.5f, 2.5f, 3, -0.5f, 2.5f, 3},
                                                     0x2020C0FFu},
                                                    {{0.2f, 0, 7, 0.2f, 0, 4, 0.2f, 3, 4, 0.2f, 3, 7}, 0xE0E0E0FFu},
                                                    {{-3, 0, 1, -2, 0, 1, -2, 1, 1, -3, 1, 1}, 0x20C020FFu}})},
                 {"school-high-fade-bbox.csv", Text(std::string(kBoxHeader) +
                                                    "0,1.25,3,1,0,0,0,1,0,0,0,1,0.5,1.25,0.01\n"
                                                    "0.2,1.5,5.5,1,0,0,0,1,0,0,0,1,0.01,1.5,1.5\n"
                                                    "-2.5,0.5,1,1,0,0,0,1,0,0,0,1,0.5,0.5,0.01\n")}});
    // The crate's marker set has five markers, one more than a static
    // placeable keeps.
    std::vector<brisko::tools::markers::Marker> markers(5);
    for (int i = 0; i < 5; ++i) markers[size_t(i)].value2 = 10 + i;
    LoadArchive("data/placeables/crate.viv",
                {{"crate.o", GroupedModel("crate", {{{-0.4f, 0, 0, 0.4f, 0, 0, 0.4f, 0.8f, 0, -0.4f, 0.8f, 0},
                                                     0xE0E020FFu}})},
                 {"crate.mkr", brisko::tools::markers::WriteMarkerSet(markers)}});
    MakeArea();
  }
};

TEST_F(AreaDraw, FadeGeometryAndPlaceablesInTheSchool) {
  AreaDrawManager& draw = area_->GetAreaDrawManager();
  EXPECT_TRUE(draw.IsSetLoaded(AreaDrawManager::kLowDetailSet));
  EXPECT_TRUE(draw.IsSetLoaded(0));
  EXPECT_NE(Printed().find("area_type 7, outside 0 to 3"), std::string::npos);
  for (int s = 1; s < 4; ++s) EXPECT_FALSE(draw.IsSetLoaded(s)) << "set " << s;
  ASSERT_NE(Fade(2), nullptr);
  EXPECT_EQ(Fade(0)->mBox.mExtents.y, 1.25f);
  Placeable* crate = area_->GetPlaceableManager().GetPlaceable("crate");
  ASSERT_NE(crate, nullptr);
  EXPECT_EQ(crate->GetMarkerCount(), Placeable::kMaxMarkers);
  EXPECT_NE(Printed().find("crate has 5 markers; the first 4 are kept"), std::string::npos);

  // Looking past the pillar (the line at z = 3 passes x = 1): fully opaque.
  Look(hmVector3(0, 1, 6), hmVector3(2, 1, 0));
  DrawFrame();
  EXPECT_EQ(Fade(0)->mFadeState, AreaDrawManager::FADE_FADING);
  EXPECT_EQ(Fade(0)->mCurrentAlpha, 1.0f);
  // Now at the pillar: it eases to a quarter over 187.5 ms.
  Look(hmVector3(0, 1, 6), hmVector3(0, 1, 0));
  DrawFrame();
  EXPECT_EQ(Fade(0)->mTargetAlpha, AreaDrawManager::kHiddenByCameraAlpha);
  area_->Update(100);
  EXPECT_NEAR(Fade(0)->mCurrentAlpha, 0.6f, 1e-5f);
  area_->Update(87);
  EXPECT_NEAR(Fade(0)->mCurrentAlpha, 0.252f, 1e-5f);
  area_->Update(1);
  EXPECT_EQ(Fade(0)->mCurrentAlpha, 0.25f);
  // The wall along the view cuts the near plane: 0 at once (it came into
  // view with that target) and then not drawn at all.
  EXPECT_EQ(Fade(1)->mTargetAlpha, 0.0f);
  EXPECT_EQ(Fade(1)->mCurrentAlpha, 0.0f);
  EXPECT_EQ(Fade(2)->mCurrentAlpha, 1.0f) << "the board is off the line";

  const std::vector<uint8_t> rgba = DrawFrame();
  auto expect = [&](int x, int y, uint32_t rgb, const char* what) { ExpectPixel(rgba, x, y, rgb, what); };
  // Horizontal view, 60 degrees across: 320 / tan 30 = 554.3 pixels per unit
  // at distance 1 across, 224 / (tan 30 x 3/4) = 517.3 up.
  // The crate (2, 0.4, -1) at distance 7: column 320 + 554.3 x 2 / 7 = 478,
  // row 224 + 517.3 x 0.6 / 7 = 268; the faded wall in front of it is gone.
  expect(478, 268, 0xE0E020, "the crate, past the vanished wall");
  // The red wall at (-2.5, 2, -3), distance 9: 320 - 154 = 166, 224 - 57.5 = 166.
  expect(166, 166, 0xC02020, "the school's wall");
  // The board (-2.5, 0.5, 1), distance 5: 320 - 277 = 43, 224 + 51.7 = 276.
  expect(43, 276, 0x20C020, "the opaque fade geometry, drawn with its model");
  // The ground (1.5, 0, 2) at distance 4: 320 + 208 = 528, 224 + 129 = 353.
  expect(528, 353, 0x606060, "the low-detail ground");
  // The hidden crate (-2, 0.4, -1) at column 320 - 158 = 162 is never drawn:
  // the wall behind it shows.
  expect(162, 268, 0xC02020, "no crate where it is not visible by default");

  CheckGolden("area_school", rgba);

  // Looking away: the pillar leaves the view; back again it takes its
  // target at once, without easing.
  Look(hmVector3(0, 1, 6), hmVector3(0, 1, 12));
  DrawFrame();
  EXPECT_EQ(Fade(0)->mFadeState, AreaDrawManager::FADE_NOT_VISIBLE);
  EXPECT_EQ(Fade(0)->mCurrentAlpha, 0.0f);
  Look(hmVector3(0, 1, 6), hmVector3(2, 1, 0));
  DrawFrame();
  EXPECT_EQ(Fade(0)->mCurrentAlpha, 1.0f);
}

TEST_F(AreaDraw, OtherCamerasFadeOnlyForTheNearPlaneAndTheOverrideLine) {
  CameraManager::Get()->ReInitialize(CAMERA_FIXED, 0);
  Look(hmVector3(0, 1, 6), hmVector3(0, 1, 0));
  DrawFrame();
  EXPECT_EQ(Fade(0)->mCurrentAlpha, 1.0f) << "the pillar is on the line, but this is no hinge camera";
  EXPECT_EQ(Fade(1)->mCurrentAlpha, 0.0f) << "the near plane counts for every camera";
  // A line through the board fades it out entirely.
  AreaDrawManager& draw = area_->GetAreaDrawManager();
  draw.SetOverrideVisibilityLine(hmVector3(-2.5f, 0.5f, 0), hmVector3(-2.5f, 0.5f, 2));
  DrawFrame();
  EXPECT_EQ(Fade(2)->mTargetAlpha, 0.0f);
  area_->Update(250);
  EXPECT_EQ(Fade(2)->mCurrentAlpha, 0.0f);
  draw.ClearOverrideVisibilityLine();
  DrawFrame();
  EXPECT_EQ(Fade(2)->mTargetAlpha, 1.0f);
  // With the draw switch off nothing changes.
  area_->SetDrawCurrentAreaModel(false);
  Look(hmVector3(0, 1, 6), hmVector3(0, 1, 12));
  DrawFrame();
  EXPECT_EQ(Fade(0)->mFadeState, AreaDrawManager::FADE_FADING);
}

// A poster whose texture scrolls through entry 3 of the texture-matrix
// palette: its left half samples the dark columns (0 to 3) of an 8 x 8
// intensity image and its right half the bright ones (4 to 7). Its texture
// animation has two entries, naming palette entries 5 and 3.
std::vector<uint8_t> PosterModel() {
  const VornGL::RenderMethod* method = VornGLInternal::RegisteredRenderMethod("BriskoAnimatedTexture");
  brisko::tools::ModelWriter w;
  brisko::tools::ShapeImage image;
  image.name = "tex0";
  image.type = 0x11;
  image.width = image.height = 8;
  image.pixels.resize(brisko::tools::ShapePixelBytes(0x11, 8, 8, 0));
  for (size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] = i % 8 < 4 ? 0x40 : 0xC0;
  w.AddShape({"tex0", brisko::tools::WriteShapeChain(image)});
  brisko::tools::ModelDesc m;
  m.name = "poster";
  const float corners[12] = {-1, 0, 0, 1, 0, 0, 1, 2, 0, -1, 2, 0};
  for (int k = 0; k < 3; ++k) m.boxMin[k] = corners[k], m.boxMax[k] = corners[6 + k];
  brisko::tools::ModelGroup g;
  g.name = "body";
  for (int k = 0; k < 3; ++k) g.min[k] = m.boxMin[k], g.max[k] = m.boxMax[k];
  brisko::tools::ModelPrimitive p = gfxtest::QuadBuilder{method, false, false}.Build();
  p.fields[size_t(method->FieldIndex("Coordinates"))] =
      brisko::tools::ModelField::Floats(std::vector<float>(corners, corners + 12), 4);
  p.fields[size_t(method->FieldIndex("Colours"))] = brisko::tools::ModelField::Words(
      {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu}, 4);
  p.fields[size_t(method->FieldIndex("textureMatrixPalette"))] =
      brisko::tools::ModelField::Link("TextureMatrixPalette::3");
  p.fields[size_t(method->FieldIndex("State"))] = brisko::tools::ModelField::State("48=0x80");
  g.primitives.push_back(p);
  m.groups.push_back(g);
  w.AddModel(m);
  return w.Emit();
}

class AnimatedTexture : public WorldDrawTest {
 protected:
  void SetUp() override {
    WorldDrawTest::SetUp();
    LoadDatabaseText(R"(
class area
collection area school
string area_name = "school"
int32 area_type = 0
class placeables
collection placeables base
collection placeables poster
string id = "poster"
string asset_name = "poster"
hmVector3 position = (0 0 0)
bool default_visible = true
)");
    LoadArchive("data/world/world.big",
                {{"world-low-all.o", GroupedModel("world-low-all", {{{-10, 0, 10, 10, 0, 10, 10, 0, -10, -10, 0, -10},
                                                                     0x606060FFu}})}});
    LoadArchive("data/placeables/poster.viv",
                {{"poster.o", PosterModel()}, {"poster_tanim.csv", Text("PALETTE_INDEX\n5\n3\n")}});
    MakeArea();
    Look(hmVector3(0, 1, 4), hmVector3(0, 1, 0));
  }
  // At distance 4, x = -0.5 and 0.5 fall on columns 320 -/+ 554.3 x 0.5 / 4.
  void ExpectHalves(uint32_t left, uint32_t right, const char* what) {
    const std::vector<uint8_t> rgba = DrawFrame();
    ExpectPixel(rgba, 251, 224, left, what);
    ExpectPixel(rgba, 389, 224, right, what);
  }
};

TEST_F(AnimatedTexture, APlaceablesTextureMatricesReachThePaletteEntriesItsAnimationNames) {
  Placeable* poster = area_->GetPlaceableManager().GetPlaceable("poster");
  ASSERT_NE(poster, nullptr);
  ASSERT_EQ(poster->GetAsset()->mTextureAnimCount, 2);
  EXPECT_EQ(poster->GetAsset()->mTextureAnimData[1], 3);
  // The method doubles its colours (art authored at half intensity): 0x40
  // shows as 0x80 and 0xC0 as 0xFF.
  ExpectHalves(0x808080, 0xFFFFFF, "identity matrices: the image as it is");

  // Entry 1 (palette 3) moves s by half the image: with the image repeating,
  // the halves swap. Entry 0 (palette 5, not linked by the poster) squashes
  // everything to one texel, which must not show.
  hmMatrix4 shift, squash;
  hmSetIdentity(shift);
  shift.m[12] = 0.5f;
  hmSetIdentity(squash);
  squash.m[0] = squash.m[5] = 0.0f;
  poster->SetTextureMatrix(1, shift);
  poster->SetTextureMatrix(0, squash);
  poster->SetTextureMatrix(2, squash);  // past the animation's entries: ignored
  EXPECT_EQ(poster->GetTextureMatrix(1)->m[12], 0.5f);
  EXPECT_EQ(poster->GetTextureMatrix(2), nullptr);
  ExpectHalves(0xFFFFFF, 0x808080, "entry 1 through palette entry 3");

  // After the draw the palette names the identity again, so nothing else
  // drawn later reads the placeable's matrices.
  for (int i : {3, 5}) {
    const hmMatrix4* m = Ren::gRenTextureMatrixPalette.Get(i);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->m[0], 1.0f) << i;
    EXPECT_EQ(m->m[12], 0.0f) << i;
  }
  // Fading draws through the order table with the same binding.
  poster->SetAlphaMultiplier(0.999f);
  ExpectHalves(0xFFFFFF, 0x808080, "drawn late, through the order table");
}


TEST(FadeBoxes, TableRecordsGiveTheBoxAndItsRigidInverse) {
  std::string text = std::string(kBoxHeader) + "0.3,1.5,5.5,0.8,0,0.6,0,1,0,-0.6,0,0.8,0.25,1.5,2\n1,2,3\n";
  AreaDrawManager::FadeableGeometry boxes[3];
  EXPECT_EQ(ReadFadeBoxes(text.data(), int(text.size()), boxes, 3), 2) << "two records for three geometries";
  // One unit along the box's x axis from its centre is (1, 0, 0) in the box.
  hmVector3 local;
  hmMult(hmVector3(0.3f + 0.8f, 1.5f, 5.5f + 0.6f), boxes[0].mInverseBoxMatrix, local);
  EXPECT_NEAR(local.x, 1.0f, 1e-5f);
  EXPECT_NEAR(local.y, 0.0f, 1e-5f);
  EXPECT_NEAR(local.z, 0.0f, 1e-5f);
  hmVector3 world;
  hmMult(hmVector3(0, 0, 1), boxes[0].mBoxMatrix, world);  // the z axis's end
  EXPECT_NEAR(world.x, 0.3f - 0.6f, 1e-5f);
  EXPECT_NEAR(world.z, 5.5f + 0.8f, 1e-5f);
  EXPECT_EQ(boxes[0].mBox.mExtents.z, 2.0f);
  EXPECT_EQ(boxes[1].mBox.mCenter.y, 2.0f) << "a short record reads its missing fields as 0";
  EXPECT_EQ(boxes[1].mBox.mExtents.x, 0.0f);
  EXPECT_EQ(ReadFadeBoxes(nullptr, 0, boxes, 3), 0);
}

#ifdef BRISKO_TEST_DISC_DIR

std::vector<uint8_t> ReadDisc(const std::string& path) {
  std::ifstream in(std::filesystem::path(BRISKO_TEST_DISC_DIR) / path, std::ios::binary);
  EXPECT_TRUE(in) << path;
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The test disc's world: its database, area models and placeables.
class TestDiscWorld : public WorldDrawTest {
 protected:
  void SetUp() override {
    WorldDrawTest::SetUp();
    LoadDatabase(ReadDisc("data/db/db.vlt"), ReadDisc("data/db/db.bin"));
    // Shadow models link against the names the shadows register.
    shadows_ = Ren::ShadowManager::Create();
    ASSERT_NE(shadows_, nullptr);
    shadows_->Initialize();
    for (const char* archive : {"data/world/world.big", "data/placeables/bench.viv", "data/placeables/gate_door.viv",
                                "data/placeables/stadium_sign.viv", "data/placeables/swing.viv",
                                "data/placeables/tetherball_pole_school.viv"}) {
      const std::vector<uint8_t> big = ReadDisc(archive);
      ASSERT_FALSE(big.empty()) << archive;
      auto* image = static_cast<uint8_t*>(
          MemMgr::Alloc(big.size(), MemMgr::CHAR_POOL, MemMgr::ALLOC_BOTTOM, 32, 0, "disc archive"));
      std::memcpy(image, big.data(), big.size());
      AssetManager::sAssetManagerInstance->LoadEverythingInBigfileInPlace(archive, image, int(big.size()), false);
    }
    MakeArea();
  }
  void TearDown() override {
    if (area_ != nullptr) {
      area_->UnSetScene();
      delete area_;
      area_ = nullptr;
    }
    Ren::ShadowManager::Destroy();
    WorldDrawTest::TearDown();
  }
  Ren::ShadowManager* shadows_ = nullptr;
};

TEST_F(TestDiscWorld, TheSchoolWithItsPlaceablesAndTheGateToTheStadium) {
  AreaDrawManager& draw = area_->GetAreaDrawManager();
  // The school, the stadium and the nature area have area records; the
  // fountain area has none.
  for (int set : {0, 1, 2, AreaDrawManager::kLowDetailSet}) EXPECT_TRUE(draw.IsSetLoaded(set)) << set;
  EXPECT_FALSE(draw.IsSetLoaded(3));
  ASSERT_NE(Fade(1), nullptr) << "the school's tree and shed";
  EXPECT_EQ(Fade(0)->mBox.mExtents.y, 2.5f);
  EXPECT_EQ(Fade(1)->mBox.mCenter.x, -6.5f);

  PlaceableManager& placeables = area_->GetPlaceableManager();
  EXPECT_EQ(placeables.GetNumPlaceables(), 10) << "with the tetherball poles of both areas";
  EXPECT_EQ(placeables.GetNumAssets(), 6);
  ASSERT_NE(placeables.GetPlaceable("bench_west"), nullptr);
  EXPECT_EQ(placeables.GetPlaceable("bench_west")->GetAsset(), placeables.GetPlaceable("bench_east")->GetAsset());
  EXPECT_NE(placeables.GetPlaceable("bench_west")->GetAsset()->mModel, nullptr);
  EXPECT_FALSE(placeables.GetPlaceable("stadium_sign")->IsActive(Enums::AREA_SCHOOL));
  EXPECT_TRUE(placeables.GetPlaceable("stadium_sign")->IsActive(Enums::AREA_STADIUM));
  // The swing is animated: its own animation state, advanced by the update.
  Placeable* swing = placeables.GetPlaceable("school_swing");
  ASSERT_NE(swing, nullptr);
  ASSERT_NE(swing->GetAsset(), nullptr);
  EXPECT_TRUE(swing->GetAsset()->IsAnimated());
  EXPECT_NE(swing->GetAsset()->mShadowModel, nullptr);
  ASSERT_NE(swing->GetAnimationState(), nullptr);
  area_->Update(100);  // the first step after the state starts may be skipped
  const float before = swing->GetAnimationState()->GetPosition();
  area_->Update(250);
  EXPECT_NEAR(swing->GetAnimationState()->GetPosition() - before, 0.25f, 1e-4f) << "seconds of the looping idle";

  // The gate to the stadium: two stickers open it, and unlocking turns both
  // doors a quarter, from 90 and -90 degrees to 0.
  BriskoWorld walkable;
  WorldMan world;
  walkable.mAreaManager = area_;
  world.mBriskoWorld = &walkable;
  gWorld = &world;
  {
    BriskoGate gate;
    gate.SetKey(bkIDatabase::GetKey("school_to_stadium"));
    EXPECT_EQ(gate.GetTargetArea(), Enums::AREA_STADIUM);
    EXPECT_FALSE(gate.CheckForNewGateUnlock(1));
    EXPECT_TRUE(gate.CheckForNewGateUnlock(2));
    gate.UnlockGate();
    EXPECT_NEAR(placeables.GetPlaceable("school_gate_right")->GetRotationDegrees(), 0.0f, 1e-3f);
    EXPECT_NEAR(placeables.GetPlaceable("school_gate_left")->GetRotationDegrees(), 0.0f, 1e-3f);
    gate.LockGate();
  }
  gWorld = nullptr;

  // Standing south of the school at eye height 2, looking north.
  Look(hmVector3(0, 2, 16), hmVector3(0, 2, 0));
  DrawFrame();
  const std::vector<uint8_t> rgba = DrawFrame();
  // 554.3 pixels per unit across and 517.3 up at distance 1 (see above).
  // The building (0, 4, -15) at distance 31: row 224 - 517.3 x 2 / 31 = 191.
  ExpectPixel(rgba, 320, 191, 0xB05A40, "the school building");
  // The tree (5.05, 2.46, 6) at distance 10: column 600, row 200, opaque off the line of sight.
  ExpectPixel(rgba, 600, 200, 0x2F7F2F, "the tree, a fade geometry drawn opaque");
  // The west bench (-4, 0.25, 8) at distance 8: column 43, row 224 + 517.3 x 1.75 / 8 = 337.
  ExpectPixel(rgba, 43, 337, 0x7A5030, "the west bench");
  // The ground 5.9 ahead: row 224 + 517.3 x 2 / 5.9 = 400.
  ExpectPixel(rgba, 320, 400, 0x5A7A4A, "the low-detail ground");
  // The swing's post (-2.25, 1, 9) at distance 7: column 320 - 554.3 x 2.25 / 7
  // = 142, row 224 + 517.3 / 7 = 298; the skinned method doubles 6A 4A 2A.
  ExpectPixel(rgba, 142, 298, 0xD49454, "the swing's post");
  CheckGolden("world_school", rgba);
}

// Far from the origin the ground lies where the kids are bent to: from an eye
// 0.5 above the south yard at (0, 0.5, -54), looking level toward (0, 0.5,
// -64), both bent onto the world of radius 1000.
// The tetherball game's pole (hidden until the game shows it) at (4, 0, -3):
// its 8 x 8 texture, t from 0 at the foot to 1 at the top, has rows 3 and 4
// dark, and texture matrix 0 adds to t the vertical translation the game sets
// (a quarter of player one's share of the wraps). Filtered between texel
// centres, a sampled t shows the band alone from 0.4375 to 0.5625 (the centres
// of rows 3 and 4) and the pole's grey alone below 0.3125 or above 0.6875, so
// at a translation s the band is whole between heights 2.4 x (0.4375 - s) and
// 2.4 x (0.5625 - s). Seen from 2 m south at eye height 1.2, a height h lies
// on row 224 - 258.65 x (h - 1.2 - 0.0125) of column 320 (517.3 rows a unit at
// distance 1, halved; the pole drawn 0.0125 down where the world bends at
// (4, -3): (4 x 4 + 3 x 3) / 2000): 0.6, 1.2, 1.44, 1.8 and 2.0 m on rows 382,
// 227, 165, 72 and 20. The method doubles its colours: the pole's grey 108
// shows as d8d8d8, the band's 16 as 202020.
TEST_F(TestDiscWorld, TheTetherballPolesBandSlidesWithTextureMatrixZero) {
  Placeable* pole = area_->GetPlaceableManager().GetPlaceable("tetherball_pole_school");
  ASSERT_NE(pole, nullptr);
  ASSERT_NE(pole->GetAsset(), nullptr);
  ASSERT_NE(pole->GetAsset()->mModel, nullptr);
  ASSERT_EQ(pole->GetAsset()->mTextureAnimCount, 1);
  EXPECT_EQ(pole->GetAsset()->mTextureAnimData[0], 0);
  pole->SetDefaultVisible(true);
  Look(hmVector3(4, 1.2f, -1), hmVector3(4, 1.2f, -3));
  const struct {
    float share;  // player one's share of the wraps
    int bandRow, poleRows[2];
  } cases[] = {
      {0.0f, 227, {382, 72}},  // the band whole from 1.05 to 1.35 m
      {1.0f, 382, {227, 72}},  // 0.45 to 0.75 m
      {-1.0f, 72, {382, 227}},  // 1.65 to 1.95 m
      {-0.4f, 165, {382, 20}},  // 1.29 to 1.59 m, grey below 0.99 and above 1.89
  };
  for (const auto& c : cases) {
    hmMatrix4 m;
    hmSetIdentity(m);
    m.m[13] = 0.25f * c.share;
    pole->SetTextureMatrix(0, m);
    DrawFrame();
    const std::vector<uint8_t> rgba = DrawFrame();
    const std::string what = "share " + std::to_string(c.share) + ", row ";
    ExpectPixel(rgba, 320, c.bandRow, 0x202020, (what + std::to_string(c.bandRow) + ": the band").c_str());
    for (int row : c.poleRows)
      ExpectPixel(rgba, 320, row, 0xD8D8D8, (what + std::to_string(row) + ": the pole").c_str());
  }
}

TEST_F(TestDiscWorld, TheSouthYardLiesUnderTheBentKids) {
  area_->SetCurvedWorldRadius(1000);
  hmVector3 eye, target, up;
  area_->CalcRenderingPosUp(hmVector3(0, 0.5f, -54), eye, up);
  area_->CalcRenderingPosUp(hmVector3(0, 0.5f, -64), target, up);
  Look(eye, target);
  DrawFrame();
  const std::vector<uint8_t> rgba = DrawFrame();
  // The eye bends to y 1000.5 cos 0.054 - 1000 = -0.958, under the flat y = 0.
  // The view dips 10 / 2000 rad under the eye's horizontal; a point at flat
  // distance d drops d^2 / 2000 below it. A kid's feet at (0, 0, -64), 10 ahead:
  // 224 + 517.3 x (0.5 + 0.05 - 0.05) / 10 = row 249.9; the yard's edge at
  // z = -80, 26 ahead: 224 + 517.3 x ((0.5 + 0.338) / 26 - 0.005) = row 238.1.
  ExpectPixel(rgba, 320, 250, 0x5A7A4A, "the ground under a kid 64 m out");
  ExpectPixel(rgba, 320, 240, 0x5A7A4A, "the ground short of the yard's edge");
  ExpectPixel(rgba, 320, 236, 0x000000, "past the yard's edge");
}

#endif

// A spawn region's outline under the developer switch: a white line strip
// through its corners half a unit above the ground, and nothing without it.
TEST_F(WorldDrawTest, SpawnRegionOutlinesOnlyUnderTheirSwitch) {
  LoadDatabaseText(R"(
class spawn_regions
collection spawn_regions base
int32 area = -1
collection spawn_regions yard : base
int32 area = 3
int16 active_state = 0
hmVector3[] vertices = (-2 0 0) (2 0 0) (2 0 -6) (-2 0 -6)
collection spawn_regions elsewhere : base
int32 area = 4
int16 active_state = 0
hmVector3[] vertices = (-2 0 5) (2 0 5)
)");
  SpawnManager spawns;
  spawns.Initialize(nullptr);
  spawns.SetupArea(static_cast<Enums::AreaType>(3));
  ASSERT_EQ(spawns.GetNumRegions(), 1);
  scene_ = MakeScene();
  scene_->AddEntity(0, &spawns);
  // Eye height 2.5, looking north: the outline at height 0.5 is 2 below.
  Look(hmVector3(0, 2.5, 10), hmVector3(0, 2.5, 0));
  auto lit = [](const std::vector<uint8_t>& rgba) {
    int n = 0;
    for (size_t i = 0; i < rgba.size(); i += 4) n += (rgba[i] | rgba[i + 1] | rgba[i + 2]) != 0;
    return n;
  };
  ASSERT_FALSE(gDrawSpawnRegions);
  EXPECT_EQ(lit(DrawFrame()), 0) << "the switch is off";

  gDrawSpawnRegions = true;
  const std::vector<uint8_t> rgba = DrawFrame();
  gDrawSpawnRegions = false;
  // 554.3 pixels per unit across and 517.3 up at distance 1. The front edge
  // at distance 10: row 224 + 517.3 x 2 / 10 = 327.5, columns 209.1 to 430.9.
  ExpectPixel(rgba, 320, 327, 0xFFFFFF, "the front edge");
  ExpectPixel(rgba, 320, 325, 0x000000, "above the front edge");
  ExpectPixel(rgba, 320, 329, 0x000000, "below the front edge");
  ExpectPixel(rgba, 205, 327, 0x000000, "left of the first corner");
  // The back edge at distance 16: row 224 + 517.3 x 2 / 16 = 288.7.
  ExpectPixel(rgba, 320, 288, 0xFFFFFF, "the back edge");
  ExpectPixel(rgba, 320, 290, 0x000000, "below the back edge");
  // The east edge runs from (430.9, 327.5) to (389.3, 288.7): at column
  // 400.5 it is at row 299.1.
  ExpectPixel(rgba, 400, 299, 0xFFFFFF, "the east edge");
  ExpectPixel(rgba, 400, 302, 0x000000, "below the east edge");
  // A strip through the corners in order: the last corner is not joined
  // back to the first, so the west side stays dark where its mirror is lit.
  ExpectPixel(rgba, 239, 299, 0x000000, "no closing west edge");
  // The region of another area was never set up; its edge at distance 5
  // (row 430.9) is not drawn.
  ExpectPixel(rgba, 320, 430, 0x000000, "another area's region");
  EXPECT_GT(lit(rgba), 0);

  // On a curved world of radius 60 each corner bends down before the strip
  // joins them: (x, z) goes to the up direction u = (sin(pi/2 - z/60)
  // cos(pi/2 - x/60), sin(pi/2 - z/60) sin(pi/2 - x/60), cos(pi/2 - z/60))
  // times 60.5, less 60 in y. The front corners land at y 0.467, z 0, row
  // 224 + 517.3 x 2.034 / 10 = 329.2; the back ones at y 0.164, z -6.040,
  // row 224 + 517.3 x 2.336 / 16.04 = 299.3.
  {
    AreaManager curved;
    curved.SetCurvedWorldRadius(60);
    BriskoWorld walkable;
    WorldMan world;
    walkable.mAreaManager = &curved;
    world.mCurrentWorld = &walkable;
    gWorld = &world;
    gDrawSpawnRegions = true;
    const std::vector<uint8_t> bent = DrawFrame();
    gDrawSpawnRegions = false;
    gWorld = nullptr;
    ExpectPixel(bent, 320, 329, 0xFFFFFF, "the bent front edge");
    ExpectPixel(bent, 320, 327, 0x000000, "where the flat front edge was");
    ExpectPixel(bent, 320, 299, 0xFFFFFF, "the bent back edge");
    ExpectPixel(bent, 320, 288, 0x000000, "where the flat back edge was");
  }

  spawns.DestroyCurrentSpawnRegions();
  gDrawSpawnRegions = true;
  EXPECT_EQ(lit(DrawFrame()), 0) << "no regions once they are destroyed";
  gDrawSpawnRegions = false;
  scene_->RemoveEntity(0, &spawns);
  spawns.UnInitialize();
}

}  // namespace
