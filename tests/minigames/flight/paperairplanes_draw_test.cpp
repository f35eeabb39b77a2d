// Course 1 from the test disc and a thrown paper plane over it, drawn through
// the graphics processor and seen straight down from 10 m above the plane's
// start: the course's floor, the plane's white dart
// pointing ahead (toward negative x) and the background beside the course.
// The picture is compared with a golden image and a few pixels worked out by
// hand from the disc's models.
#include <vector>

#include "engine/render/scene.h"
#include "paperairplanes_disc.h"
#include "sdk/gx/gx.h"
#include "tests/support/efbpicture.h"
#include "tests/support/golden.h"

#ifdef BRISKO_RACING_DISC_DIR

namespace {

constexpr int kW = 640, kH = 448;

// The course and the planes as the game's draw hands them to the scene.
class FlightEntity : public Ren::Entity {
 public:
  FlightEntity(PaperAirplaneCourse* course, PaperAirplane* plane) : mCourse(course), mPlane(plane) {}
  void Draw(Ren::SceneContext& context) override {
    mCourse->Draw(context);
    mPlane->Draw(context);
  }

 private:
  PaperAirplaneCourse* mCourse;
  PaperAirplane* mPlane;
};

class PaperAirplanesDrawTest : public patest::PaperAirplanesDiscTest {
 protected:
  void TearDown() override {
    if (scene_ != nullptr) {
      scene_->RemoveEntity(0, entity_.get());
      engine_->DestroyScene(scene_);
    }
    PaperAirplanesDiscTest::TearDown();
  }

  // 60 degrees across a 4:3 picture: at depth d a metre is 554.3 / d pixels
  // across and 517.3 / d up. Looking down from (-2, 10, 0) with -z up the
  // picture, world (x, y, z) lands on column 320 + 554.3 (x + 2) / (10 - y)
  // and row 224 + 517.3 z / (10 - y).
  void MakeScene(PaperAirplane* plane) {
    scene_ = engine_->CreateScene(testgolden::PerspectiveSceneOptions(1));
    ASSERT_NE(scene_, nullptr);
    const hmMatrix4 view(1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 2, 0, -10, 1);
    scene_->SetViewMatrix(view, 0);
    entity_ = std::make_unique<FlightEntity>(course_.get(), plane);
    scene_->AddEntity(0, entity_.get());
  }

  std::vector<uint8_t> DrawFrame() {
    return testgolden::DrawSceneRgba(engine_, scene_, kW, kH);
  }

  static void ExpectPixel(const std::vector<uint8_t>& rgba, int x, int y, uint32_t rgb, const char* what) {
    testgolden::ExpectPixelNear(rgba, kW, x, y, rgb, what);
  }

  Ren::Scene* scene_ = nullptr;
  std::unique_ptr<FlightEntity> entity_;
};

TEST_F(PaperAirplanesDrawTest, AThrownPlaneOverCourseOneFromAbove) {
  ASSERT_GE(archive_, 0) << testboot::Printed();
  MakeCourse("pa_course_new01");
  planes_.emplace_back(new PaperAirplane);
  PaperAirplane& p = *planes_.back();
  p.Initialize(hmVector3(-2, 1, 0), 0, MGPA_PLANE_PAPER, nullptr, course_.get(), false, 1.0f);
  holder_ = std::make_unique<Character>(GUID(77, 1));
  p.Grab(holder_.get(), nullptr);
  p.Throw();
  physics_->Update(16);
  p.Update(16);
  course_->Update(16);
  MakeScene(&p);
  DrawFrame();
  const std::vector<uint8_t> rgba = DrawFrame();

  // The plane a frame after the throw: level, heading -x, about 1 m up.
  const hmVector3 at = p.GetPos();
  ASSERT_NEAR(at.y, 1.0f, 0.1f);
  ASSERT_NEAR(at.z, 0.0f, 0.05f);
  const float depth = 10.0f - at.y;
  auto column = [&](float x) { return static_cast<int>(320.0f + 554.3f * (x + 2.0f) / depth); };
  const int row = static_cast<int>(224.0f + 517.3f * at.z / depth);
  // The dart's nose is 0.15 ahead of the plane's place and its notch 0.05
  // behind: half way between, on the centre line, is paper white.
  ExpectPixel(rgba, column(at.x - 0.05f), row, 0xF5F5F0, "the dart");
  // 0.3 ahead of the nose is the floor, 8A7A5A (the shadow's patch lies
  // half way along, out of the picture).
  ExpectPixel(rgba, column(at.x - 0.45f), row, 0x8A7A5A, "the floor ahead");
  // (-4, 0, 1) is on the floor at depth 10: column 320 - 110.9 = 209, row
  // 224 + 51.7 = 276.
  ExpectPixel(rgba, 209, 276, 0x8A7A5A, "the floor beside");
  // (-4, 0, 2.5) is past the course's edge at z = 1.6: row 353, background.
  ExpectPixel(rgba, 209, 353, 0x000000, "beside the course");
  // Behind the start (x = 0.5) is past the course's end: column 459.
  ExpectPixel(rgba, 459, 224, 0x000000, "behind the start");
  testgolden::CheckGolden("tests/minigames/flight/golden", "pa_course01_throw_from_above", rgba, kW, kH);
}

}  // namespace

#endif
