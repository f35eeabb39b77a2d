// The paper planes' archives on the assembled test disc: the game's archive
// loaded as the game loads it gives each of the five planes its model,
// shadow model and texture and each obstacle kind its model; course 0 and
// course 1 load their models and shadow models from their own archives with
// the disc's records, and a plane thrown over course 1 flies ahead on it.
#include "paperairplanes_disc.h"

#ifdef BRISKO_RACING_DISC_DIR

namespace {

using patest::PaperAirplanesDiscTest;

TEST_F(PaperAirplanesDiscTest, EachPlaneTypeFindsItsModelShadowAndTextureInTheGamesArchive) {
  ASSERT_GE(archive_, 0) << testboot::Printed();
  MakeCourse("pa_course_new01");
  for (int type = 0; type < MGPA_NUM_PLANE_TYPES; ++type) {
    planes_.emplace_back(new PaperAirplane);
    PaperAirplane& p = *planes_.back();
    p.Initialize(hmVector3(-1.0f - type, 1, 0), 0, static_cast<MGPAPlaneType>(type), nullptr, course_.get(), true,
                 1.0f);
    ASSERT_NE(p.GetCachedModel(), nullptr) << kPlaneModelNames[type];
    EXPECT_NE(p.GetCachedModel()->mModel, nullptr) << kPlaneModelNames[type];
    ASSERT_NE(p.GetCachedShadow(), nullptr) << kPlaneModelNames[type];
    EXPECT_NE(p.GetCachedShadow()->mModel, nullptr) << kPlaneModelNames[type];
    EXPECT_NE(p.GetBody(), nullptr) << kPlaneModelNames[type];
  }
  // Each texture file is in the archive under the model's name.
  int slot = -1;
  for (const char* name : {"pa_plane.gsh", "pa_plane_glider.gsh", "pa_plane_stealth.gsh", "pa_plane_red.gsh",
                           "pa_plane_fighter.gsh", "kite.gsh", "pa_sprinkler.gsh"})
    EXPECT_NE(AssetManager::sAssetManagerInstance->GetLoadedTexture(name, &slot), nullptr) << name;
  EXPECT_EQ(AssetManager::sAssetManagerInstance->GetLoadedTexture("pa_plane_none.gsh", &slot), nullptr);
}

TEST_F(PaperAirplanesDiscTest, BothObstacleKindsFindTheirModelsAndTheDiscsCourseRecordPlacesThem) {
  ASSERT_GE(archive_, 0) << testboot::Printed();
  MakeCourse("pa_course_new00");
  obstacles_ = std::make_unique<PAObstacleManager>();
  obstacles_->Initialize(hmVector3(0, 0, 0), "pa_course_new00", course_.get());
  EXPECT_NE(obstacles_->GetAssets(PA_OBSTACLE_KITE).mModel, nullptr);
  EXPECT_NE(obstacles_->GetAssets(PA_OBSTACLE_SPRINKLER).mModel, nullptr);
  // The disc's record for course 0 has one kite and one sprinkler.
  EXPECT_EQ(obstacles_->GetCount(), 2);
  obstacles_->Uninitialize();
}

TEST_F(PaperAirplanesDiscTest, BothCoursesLoadTheirModelsAndShadowsFromTheirArchives) {
  for (const char* name : {"pa_course_new00", "pa_course_new01"}) {
    PaperAirplaneCourse& course = MakeCourse(name);
    EXPECT_NE(course.GetModel(), nullptr) << name;
    EXPECT_NE(course.GetShadowModel(), nullptr) << name;
    // The disc's records: a course 100 long with a 6 s clock.
    EXPECT_FLOAT_EQ(course.GetLength(), 100.0f) << name;
    EXPECT_EQ(course.GetStartTime(), 6) << name;
    course_.reset();
  }
}

TEST_F(PaperAirplanesDiscTest, APlaneThrownOverCourseOneFliesAhead) {
  ASSERT_GE(archive_, 0) << testboot::Printed();
  MakeCourse("pa_course_new01");
  planes_.emplace_back(new PaperAirplane);
  PaperAirplane& p = *planes_.back();
  p.Initialize(hmVector3(-1, 1, 0), 0, MGPA_PLANE_PAPER, nullptr, course_.get(), false, 1.0f);
  holder_ = std::make_unique<Character>(GUID(77, 1));
  p.Grab(holder_.get(), nullptr);
  p.Throw();
  for (int i = 0; i < 60; ++i) {
    physics_->Update(16);
    p.Update(16);
  }
  // About a second at close to the cruise speed toward negative x.
  EXPECT_LT(p.GetPos().x, -5.0f);
  EXPECT_GT(p.GetPos().y, 0.0f);
}

}  // namespace

#endif
