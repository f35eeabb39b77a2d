// Track 26 from the test disc drawn through the graphics processor, seen
// straight down from 30 m above its centre: the eight shaded pieces of the
// ring, the pickups' warning strips on it while they are enabled and the bare
// track once one is hidden. The picture is compared with a golden image and a
// few pixels worked out by hand from the disc's models.
#include <vector>

#include "engine/render/scene.h"
#include "racing_disc.h"
#include "sdk/gx/gx.h"
#include "tests/support/efbpicture.h"
#include "tests/support/golden.h"

#ifdef BRISKO_RACING_DISC_DIR

namespace {

constexpr int kW = 640, kH = 448;

// The track as the race's draw hands it to the scene.
class TrackEntity : public Ren::Entity {
 public:
  explicit TrackEntity(RcTrack* track) : mTrack(track) {}
  void Draw(Ren::SceneContext& context) override { mTrack->Render(context); }

 private:
  RcTrack* mTrack;
};

class TrackDrawTest : public racingtest::RacingDiscTest {
 protected:
  void TearDown() override {
    if (scene_ != nullptr) {
      scene_->RemoveEntity(0, entity_.get());
      engine_->DestroyScene(scene_);
    }
    RacingDiscTest::TearDown();
  }

  // 60 degrees across a 4:3 picture: at depth 1 a metre is 320 / tan 30 =
  // 554.3 pixels across and 224 / (tan 30 x 3/4) = 517.3 up. Looking down
  // from (0, 30, 0) with north (-z) up the picture, world (x, z) lands on
  // column 320 + 18.48 x and row 224 + 17.24 z.
  void MakeScene() {
    scene_ = engine_->CreateScene(testgolden::PerspectiveSceneOptions(1));
    ASSERT_NE(scene_, nullptr);
    const hmMatrix4 view(1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, -30, 1);
    scene_->SetViewMatrix(view, 0);
    entity_ = std::make_unique<TrackEntity>(track_.get());
    scene_->AddEntity(0, entity_.get());
  }

  std::vector<uint8_t> DrawFrame() {
    return testgolden::DrawSceneRgba(engine_, scene_, kW, kH);
  }

  static void ExpectPixel(const std::vector<uint8_t>& rgba, int x, int y, uint32_t rgb, const char* what) {
    testgolden::ExpectPixelNear(rgba, kW, x, y, rgb, what);
  }

  Ren::Scene* scene_ = nullptr;
  std::unique_ptr<TrackEntity> entity_;
};

TEST_F(TrackDrawTest, TheRingAndItsWarningStripsFromAbove) {
  StartRace();
  ASSERT_TRUE(trackLoaded_) << testboot::Printed();
  MakeScene();
  track_->EnableAllWarningStrips(true);
  DrawFrame();
  const std::vector<uint8_t> rgba = DrawFrame();

  // The ring's pieces are flat quads from corners at radius 7.7 to edges
  // passing 9.8 out, an eighth of a turn each, clockwise from +x (north of
  // the x axis first), shaded 5A and 6A by turns. Piece 1 at radius 8.5, 67.5 degrees round: (3.253, -7.853),
  // column 380, row 89.
  ExpectPixel(rgba, 380, 89, 0x6A6A6A, "the ring's second piece");
  // Piece 0 at radius 9, 30 degrees round: (7.794, -4.5), column 464, row 146.
  ExpectPixel(rgba, 464, 146, 0x5A5A5A, "the ring's first piece");
  // Strip 0: a 0.4 m square on lane 0 (radius 8) 15 degrees round:
  // (7.727, -2.071), column 463, row 188, about 7 pixels wide.
  ExpectPixel(rgba, 463, 188, 0xF0D020, "warning strip 0");
  // Inside the ring (0, 4) and outside it (0, 12): the background.
  ExpectPixel(rgba, 320, 293, 0x000000, "the hole in the ring");
  ExpectPixel(rgba, 320, 431, 0x000000, "beyond the ring");
  testgolden::CheckGolden("tests/minigames/racing/golden", "rctrack26_from_above", rgba, kW, kH);

  // Hidden, the strip leaves the track's own piece showing.
  track_->EnableWarningStrip(0, false);
  DrawFrame();
  const std::vector<uint8_t> hidden = DrawFrame();
  ExpectPixel(hidden, 463, 188, 0x5A5A5A, "the first piece where strip 0 was");
}

}  // namespace

#endif
