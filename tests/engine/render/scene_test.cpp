// Scenes: which layers a draw reaches, the order table far to near, the layer
// lists, viewports and the design frame of the screen-space scenes.
#include <cmath>
#include <string>
#include <vector>

#include "graphics/runtime/viewport.h"
#include "render_fixture.h"

namespace {

using rentest::NamedEntity;

class SceneTest : public rentest::EngineTest {
 protected:
  // Every viewport slot can be read straight after this, but only one is active. The default
  // aspect is 4:3; pass 1.77778 for the squeezed widescreen view.
  Ren::Scene* MakeScene(int type, int layers, float aspect = 1.33333f) {
    Ren::SceneOptions o;
    o.mType = type;
    o.mNumLayers = layers;
    o.mAspect = aspect;
    return engine_->CreateScene(o);
  }
};

// The first two fields go to Scene::Draw as its layer arguments; drawn lists the expected layer
// names in drawing order.
struct LayerCase {
  int first, last;
  std::vector<std::string> drawn;
  const char* why;
};

// The scene declares six layers but gets an entity in each of eight. Layers 6 and 7 therefore show
// the difference between drawing up to the count and naming a layer outright.
TEST_F(SceneTest, ADrawReachesTheLayersItNames) {
  const LayerCase cases[] = {
      {-1, 5, {"0", "1", "2", "3", "4", "5"}, "-1 draws every layer below the count, whatever the last"},
      {-1, 2, {"0", "1", "2", "3", "4", "5"}, "the last layer is ignored with -1"},
      {3, -1, {"3"}, "last -1 draws the first only"},
      {3, 3, {"3"}, "last equal to first draws the first only"},
      {0, 3, {"0", "1", "2", "3"}, "a range includes both ends"},
      {7, -1, {"7"}, "a layer beyond the count is drawn when named"},
  };
  Ren::Scene* scene = MakeScene(Ren::SceneOptions::TYPE_SCREEN_SPACE, 6);
  std::vector<std::string> log;
  std::vector<NamedEntity> entities;
  entities.reserve(8);
  for (int layer = 0; layer < 8; ++layer) entities.emplace_back(std::to_string(layer), &log);
  // Linked in a second loop because the scene takes entity addresses, which must not move once it
  // holds them.
  for (int layer = 0; layer < 8; ++layer) scene->AddEntity(layer, &entities[layer]);
  engine_->BeginFrame();
  for (const LayerCase& c : cases) {
    log.clear();
    scene->Draw(0, false, true, c.first, c.last, false);
    EXPECT_EQ(log, c.drawn) << c.why;
  }
  engine_->EndFrame();
}

// The lists are linked through mpNextEntity in the entities themselves. The chain goes a-b-c, a-b,
// a-b-d, then b-d, and a removed entity must come out with its link cleared so that it can be
// added again.
TEST_F(SceneTest, EntitiesOfALayerDrawInTheOrderTheyWereAdded) {
  Ren::Scene* scene = MakeScene(Ren::SceneOptions::TYPE_SCREEN_SPACE, 1);
  std::vector<std::string> log;
  NamedEntity a("a", &log), b("b", &log), c("c", &log), d("d", &log);
  for (NamedEntity* e : {&a, &b, &c}) scene->AddEntity(0, e);
  scene->RemoveEntity(0, &c);  // the tail: a later add must link after b
  scene->AddEntity(0, &d);
  scene->RemoveEntity(0, &a);  // the head
  NamedEntity stranger("x", &log);
  scene->RemoveEntity(0, &stranger);  // in no list: nothing changes
  EXPECT_EQ(stranger.mpNextEntity, nullptr);
  EXPECT_EQ(a.mpNextEntity, nullptr);
  engine_->BeginFrame();
  scene->Draw(0, false, false, -1, -1, false);
  engine_->EndFrame();
  EXPECT_EQ(log, (std::vector<std::string>{"b", "d"}));
}

// Layers run from 0 to 7 and viewport slots from 0 to 3, so 8, -1 and 4 are the nearest indices
// outside. Both adds must be refused, which leaves the entity in no list for the later draws to
// find.
TEST_F(SceneTest, LayerAndSlotIndicesOutsideTheTablesAreIgnored) {
  Ren::Scene* scene = MakeScene(Ren::SceneOptions::TYPE_SCREEN_SPACE, 1);
  std::vector<std::string> log;
  NamedEntity e("e", &log);
  scene->AddEntity(8, &e);
  scene->AddEntity(-1, &e);
  EXPECT_EQ(scene->GetFirstEntity(8), nullptr);
  EXPECT_EQ(scene->GetViewPort(4), nullptr);
  scene->Draw(4, true, false, -1, -1, false);
  scene->Draw(0, false, false, 9, 12, true);
  EXPECT_TRUE(log.empty());
}

// Queues one entry per position; the callback logs the entry's user word.
class Queuer : public Ren::Entity {
 public:
  std::vector<hmVector3> positions;
  std::vector<int>* drawn = nullptr;
  std::vector<float>* depths = nullptr;
  void Draw(Ren::SceneContext& context) override {
    for (size_t i = 0; i < positions.size(); ++i) {
      Ren::SceneOrderTableEntry entry;
      // The lambda captures nothing, so the object travels in mpUser1 and the index of the
      // position, cast to a pointer, in mpUser2.
      entry.mCallback = [](Ren::SceneContext&, Ren::SceneOrderTableEntry& e) {
        auto* self = static_cast<Queuer*>(e.mpUser1);
        self->drawn->push_back(static_cast<int>(reinterpret_cast<intptr_t>(e.mpUser2)));
        self->depths->push_back(e.mDepth);
      };
      entry.mpUser1 = this;
      entry.mpUser2 = reinterpret_cast<void*>(static_cast<intptr_t>(i));
      // A squared distance cannot be negative, so a -1 in the logged depths would mean that
      // AddOrderTableEntry had not filled the field in.
      entry.mDepth = -1.0f;  // overwritten
      context.AddOrderTableEntry(entry, positions[i]);
    }
  }
};

TEST_F(SceneTest, TheOrderTableDrawsFarToNearFromTheDefaultCamera) {
  rentest::ScopedCameras cameras;
  rentest::StillCamera nearCam(hmVector3(0, 0, 0)), farCam(hmVector3(100, 0, 0));
  cameras.Put(0, &farCam);
  cameras.Put(2, &nearCam);
  // ScopedCameras puts this back to 0 when it goes, so the choice does not leak into later tests.
  CameraManager::mCameraDefaultNum = 2;
  Ren::Scene* scene = MakeScene(Ren::SceneOptions::TYPE_PERSPECTIVE, 1);
  Ren::SceneOptions other = scene->GetSceneOptions(1);
  other.mCameraSlot = 0;  // viewport 1 shows camera 0, depth still comes from slot 2
  scene->SetViewPort(1, other);
  std::vector<int> drawn;
  std::vector<float> depths;
  Queuer q;
  q.drawn = &drawn;
  q.depths = &depths;
  q.positions = {hmVector3(1, 0, 0), hmVector3(0, 3, 0), hmVector3(0, 0, -2), hmVector3(0, 2, 0)};
  scene->AddEntity(0, &q);
  engine_->BeginFrame();
  scene->Draw(1, true, false, -1, -1, false);
  engine_->EndFrame();
  // Entries 2 and 3 share a depth: both drawn, in either order.
  ASSERT_EQ(drawn.size(), 4u);
  EXPECT_EQ(drawn[0], 1);
  // Among indices 0 to 3 only 2 and 3 add up to 5, so the sum accepts either order of the tied
  // pair and nothing else.
  EXPECT_EQ(drawn[1] + drawn[2], 5);
  EXPECT_EQ(drawn[3], 0);
  // The depths show which camera was used, as the order cannot: from camera 0 at x = 100 they
  // would be 10009, 10004, 10004 and 9801, which sorts the same way.
  EXPECT_EQ(depths, (std::vector<float>{9.0f, 4.0f, 4.0f, 1.0f}));  // squared, no root
  // Drawing viewport 1 leaves this at that viewport's own camera slot, 0, and not at the default
  // camera, 2.
  EXPECT_EQ(CameraManager::mCameraToAlignTo, 0);
}

TEST_F(SceneTest, TheTableHolds256EntriesAndDropsTheRest) {
  Ren::Scene* scene = MakeScene(Ren::SceneOptions::TYPE_SCREEN_SPACE, 1);
  std::vector<int> drawn;
  std::vector<float> depths;
  Queuer q;
  q.drawn = &drawn;
  q.depths = &depths;
  // Queued near to far, so the entry that does not fit is the farthest of all. Entries are dropped
  // by arrival, not by depth: 256 is lost although it would have been drawn first.
  for (int i = 0; i < 257; ++i) q.positions.push_back(hmVector3(float(i), 0, 0));
  scene->AddEntity(0, &q);
  engine_->BeginFrame();
  scene->Draw(0, true, false, -1, -1, false);
  engine_->EndFrame();
  ASSERT_EQ(drawn.size(), 256u);
  EXPECT_EQ(drawn.front(), 255);  // the farthest kept one; entry 256 went nowhere
  EXPECT_EQ(drawn.back(), 0);
}

TEST_F(SceneTest, TheDrawContextExistsOnlyDuringTheDraw) {
  Ren::Scene* scene = MakeScene(Ren::SceneOptions::TYPE_SCREEN_SPACE, 1);
  struct Probe : Ren::Entity {
    Ren::SceneContext* seen = nullptr;
    Ren::Scene* scene = nullptr;
    VornGL::ViewPort* vp = nullptr;
    void Draw(Ren::SceneContext& c) override {
      // Kept only to compare with null afterwards; the context is gone once Draw returns, so the
      // pointer must not be followed.
      seen = Ren::Scene::mActiveSceneContext;
      scene = c.GetScene();
      vp = c.GetViewPort();
    }
  } probe;
  scene->AddEntity(0, &probe);
  engine_->BeginFrame();
  scene->Draw(0, false, false, -1, -1, false);
  engine_->EndFrame();
  EXPECT_NE(probe.seen, nullptr);
  EXPECT_EQ(probe.scene, scene);
  EXPECT_EQ(probe.vp, scene->GetViewPort(0));
  EXPECT_EQ(Ren::Scene::mActiveSceneContext, nullptr);
}

TEST_F(SceneTest, ScreenSpaceScenesShowTheDesignFrame) {
  // The 4:3 view cuts 107 columns from each side of the 640 it shows, which makes the design frame
  // 854 wide. The 16:9 scale squeezes all of it into the screen: 640 / 854 = 0.749415.
  struct Case {
    float aspect;
    float m00, tx, ty, tz;
  } const cases[] = {
      {1.77778f, 0.749415f, 0.0f, -16.0f, -5.0f},  // 16:9: the whole width squeezed
      {1.33333f, 1.0f, -107.0f, -16.0f, -5.0f},    // 4:3: the central 640 columns
  };
  for (const Case& c : cases) {
    Ren::Scene* scene = MakeScene(Ren::SceneOptions::TYPE_SCREEN_SPACE, 3, c.aspect);
    for (int slot = 0; slot < Ren::Scene::kMaxViewPorts; ++slot) {
      const hmMatrix4& m = scene->GetViewMatrix(slot);
      EXPECT_FLOAT_EQ(m(0, 0), c.m00);
      EXPECT_FLOAT_EQ(m(3, 0), c.tx);
      EXPECT_FLOAT_EQ(m(3, 1), c.ty);
      EXPECT_FLOAT_EQ(m(3, 2), c.tz);
      // The viewport object holds a view matrix too, and it has to agree with the one the scene
      // returns.
      EXPECT_FLOAT_EQ(scene->GetViewPort(slot)->GetViewMatrix().m[3][1], -16.0f);
      // Screen-space scenes have no frustum test, so callers must expect null here; perspective
      // scenes do have one.
      EXPECT_EQ(scene->GetFrustumTest(slot), nullptr);
    }
    // Reshaping a viewport puts it half a unit back instead.
    scene->SetViewPort(1, scene->GetSceneOptions(1));
    EXPECT_FLOAT_EQ(scene->GetViewMatrix(1)(3, 0), 0.0f);
    EXPECT_FLOAT_EQ(scene->GetViewMatrix(1)(3, 2), -0.5f);
    engine_->DestroyScene(scene);
  }
}

// Each slot gets one quarter of the 640 by 448 screen: slot 3, for example, starts at 320, 224.
// Everything is written first and read back in a second loop, so a slot that overwrote another
// would show.
TEST_F(SceneTest, FourViewportsEachKeepTheirOwnOptionsAndViews) {
  Ren::Scene* scene = MakeScene(Ren::SceneOptions::TYPE_PERSPECTIVE, 6);
  EXPECT_EQ(scene->GetNumLayers(), 6);
  EXPECT_EQ(scene->GetNumActiveViewPorts(), 1);
  for (int slot = 0; slot < 4; ++slot) {
    Ren::SceneOptions o = scene->GetSceneOptions(slot);
    o.mX = (slot % 2) * 320.0f;
    o.mY = (slot / 2) * 224.0f;
    o.mWidth = 320.0f;
    o.mHeight = 224.0f;
    o.mCameraSlot = slot;
    // Slots can be set up before they are active; at this point only one viewport is.
    scene->SetViewPort(slot, o);
    ASSERT_NE(scene->GetFrustumTest(slot), nullptr);
    // The translation sits in the last row. Moving the view by -slot along z makes the inverse
    // move by +slot, which is checked below.
    scene->SetViewMatrix(hmMatrix4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, float(-slot), 1), slot);
  }
  scene->SetNumActiveViewPorts(4);
  EXPECT_EQ(scene->GetNumActiveViewPorts(), 4);
  scene->SetNumActiveViewPorts(5);  // out of range: kept
  EXPECT_EQ(scene->GetNumActiveViewPorts(), 4);
  for (int slot = 0; slot < 4; ++slot) {
    float x, y, w, h, n, f;
    scene->GetViewPort(slot)->GetShape(x, y, w, h, n, f);
    EXPECT_EQ(x, (slot % 2) * 320.0f);
    EXPECT_EQ(y, (slot / 2) * 224.0f);
    EXPECT_EQ(w, 320.0f);
    EXPECT_EQ(scene->GetSceneOptions(slot).mCameraSlot, slot);
    EXPECT_FLOAT_EQ(scene->GetViewPort(slot)->GetViewMatrix().m[3][2], float(-slot));
    EXPECT_FLOAT_EQ(scene->GetInverseViewMatrix(slot)(3, 2), float(slot));
    for (int other = 0; other < slot; ++other) EXPECT_NE(scene->GetViewPort(slot), scene->GetViewPort(other));
  }
}

TEST_F(SceneTest, WideScreenFieldOfView) {
  // The tangent of the half angle is widened by 4/3, the ratio of 16:9 to 4:3, not the angle
  // itself: 2 * atan(tan(30) * 4/3) is 75.18 degrees, where scaling the angle would give 80.
  EXPECT_NEAR(Ren::Scene::CalcWidescreenFOV(60.0f), 75.18f, 0.01f);
  EXPECT_NEAR(Ren::Scene::CalcWidescreenFOV(0.0f), 0.0f, 1e-6f);
}

// The engine's slots only make a scene findable through GetScene. A scene made when all five are
// taken is still returned to the caller, draws normally and has to be destroyed through its own
// pointer.
TEST_F(SceneTest, FiveScenesHaveSlotsAndASixthStillWorks) {
  Ren::Scene* scenes[6];
  for (Ren::Scene*& s : scenes) s = MakeScene(Ren::SceneOptions::TYPE_SCREEN_SPACE, 1);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(engine_->GetScene(i), scenes[i]);
  ASSERT_NE(scenes[5], nullptr);
  std::vector<std::string> log;
  NamedEntity e("sixth", &log);
  scenes[5]->AddEntity(0, &e);
  engine_->BeginFrame();
  scenes[5]->Draw(0, true, false, -1, -1, false);
  engine_->EndFrame();
  EXPECT_EQ(log, (std::vector<std::string>{"sixth"}));
  engine_->DestroyScene(scenes[2]);
  EXPECT_EQ(engine_->GetScene(2), nullptr);
  Ren::Scene* again = MakeScene(Ren::SceneOptions::TYPE_SCREEN_SPACE, 1);
  EXPECT_EQ(engine_->GetScene(2), again);  // the first free slot
  engine_->DestroyScene(scenes[5]);       // in no slot: only freed
  // Destroying the scene without a slot must not empty any of the five, including slot 2, which
  // was filled again just before.
  for (int i = 0; i < 5; ++i) EXPECT_NE(engine_->GetScene(i), nullptr);
}

}  // namespace
