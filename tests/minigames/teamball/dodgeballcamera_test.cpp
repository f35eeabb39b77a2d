// The court camera: its distance goal from the kids' spread, how fast it
// closes in or backs off, and how far it slides along the court.
#include <gtest/gtest.h>

#include "engine/cameras/cameramanager.h"
#include "minigames/teamball/dodgeballcamera.h"
#include "minigames/teamball/dodgeballcharacter.h"
#include "minigames/teamball/dodgeballcourt.h"
#include "minigames/teamball/mgdodgeball.h"
#include "tests/minigames/teamball/teamballfixture.h"

namespace {

using teamballtest::TeamballTest;

// Feeds a camera fixed spreads and offsets, then checks the distance and slide it settles on. The
// first fixture uses a bare camera with its transform, target, position and angle set by hand. Its
// tests set a goal and then pass milliseconds through Update, because the camera approaches its
// goal over time instead of jumping there. The second fixture goes the longer way: kids stand on
// the court, one game update hands their spread to the camera, and camera updates follow.
class DodgeballCameraTest : public ::testing::Test {
 protected:
  void SetUp() override {
    teamballtest::BringUpPools();
    hmMatrix4 identity;
    hmSetIdentity(identity);
    camera_.SetTransform(identity);
    camera_.SetCenterTarget(hmVector3(-0.35f, 0.35f, 0.1f));
    camera_.SetCenterPos(hmVector3(-23.1f, 12.1f, -0.7f));
    camera_.SetCameraToCourtAngle(hmVector3(23.1f, -12.1f, 0.7f));
  }
  DodgeballCamera camera_;
};

TEST_F(DodgeballCameraTest, AllKidsInASmallGroupBringTheCameraInTo22Metres) {
  EXPECT_EQ(camera_.GetCurrentDistance(), 35.0f);
  camera_.SetLargestDistances(0.5f, 0.5f);
  float last = camera_.GetCurrentDistance();
  // At 0.01 m per ms a 16 ms update moves at most 0.16 m, so the 13 m from 35 down to 22 take at
  // least 82 updates; 2000 leave ample time to settle.
  for (int i = 0; i < 2000; ++i) {
    camera_.Update(16);
    const float d = camera_.GetCurrentDistance();
    EXPECT_LE(last - d, 0.16f + 1e-5f) << i;
    EXPECT_GE(d, 22.0f - 1e-4f);
    last = d;
  }
  EXPECT_NEAR(last, 22.0f, 1e-3f);
  // The fixture's camera has already closed in by now, so the single step is measured on a fresh
  // one, which also starts at 35 m: 35 - 16 x 0.01 = 34.84.
  EXPECT_NEAR(35.0f - 0.16f, [] {
    DodgeballCamera c;
    c.SetLargestDistances(0.5f, 0.5f);
    c.Update(16);
    return c.GetCurrentDistance();
  }(), 1e-5f) << "the first step is the whole 0.01 m per ms";
}

TEST_F(DodgeballCameraTest, KidsSpreadToTheBackLinesNeverPushItBeyond35Metres) {
  // Depth decides here: 7.28 / (4 / 3) = 5.46 beats 0.82 x 4.32 = 3.54, and 4.3 x 5.46 + 12 =
  // 35.48 m is cut to 35.
  camera_.SetLargestDistances(4.32f, 7.28f);
  for (int i = 0; i < 500; ++i) camera_.Update(33);
  EXPECT_LE(camera_.GetCurrentDistance(), 35.0f);
  EXPECT_NEAR(camera_.GetCurrentDistance(), 35.0f, 1e-4f);
  camera_.SetLargestDistances(0.0f, 0.0f);
  EXPECT_EQ(camera_.GetFramingSize(), 5.0f) << "no spread at all";
}

TEST_F(DodgeballCameraTest, TheCameraSlidesAlongTheCourtAndStopsAMetreFromItsCentre) {
  // The goal of 2 m lies past the 1 m limit on purpose, so the slide has to end at the limit and
  // not at the goal.
  camera_.SetDesiredOffset(hmVector3(0.0f, 0.0f, 2.0f));
  const float start = camera_.GetRelativeTarget().z;
  camera_.Update(16);
  EXPECT_NEAR(camera_.GetRelativeTarget().z - start, 0.08f, 1e-6f);
  // Position and target shift by the same amount, which keeps the viewing direction unchanged
  // during the slide.
  EXPECT_NEAR(camera_.GetRelativePos().z - (-0.7f), 0.08f, 1e-6f);
  for (int i = 0; i < 3000; ++i) camera_.Update(16);
  EXPECT_NEAR(camera_.GetRelativeTarget().z - start, 1.0f, 1e-3f);
  EXPECT_LE(camera_.GetRelativeTarget().z - start, 1.0f + 1e-5f);
  EXPECT_NEAR(camera_.GetRelativePos().z, -0.7f + 1.0f, 1e-3f);
}

class DodgeballCameraGameTest : public TeamballTest {};

TEST_F(DodgeballCameraGameTest, FourASideAtTheirStartPlacesAskFor27Metres) {
  // Registration has to come before Initialize, since the manager gets this camera from the
  // registered builder.
  MGDodgeball::Register();
  CameraManager::Create();
  CameraManager::Get()->Initialize(CAMERA_DODGEBALL, 0);
  auto* cam = static_cast<DodgeballCamera*>(CameraManager::Get()->GetDodgeballCamera(0));
  ASSERT_NE(cam, nullptr) << "kind 9 comes from the registered builder";
  const DodgeballCourt* court = game_->GetCourt();
  for (int team = 0; team < 2; ++team)
    for (int slot = 0; slot < 4; ++slot) AddKid(team, court->GetStartPosition(slot, team, 4));
  // x reaches 4.32, z spans 2 x 2.184 = 4.368: 0.82 x 4.32 beats 4.368 / (4 / 3).
  game_->Update(0);
  EXPECT_NEAR(cam->GetFramingSize(), 0.82f * 4.32f, 1e-5f);
  EXPECT_NEAR(4.3f * cam->GetFramingSize() + 12.0f, 27.23f, 0.005f);
  for (int i = 0; i < 3000; ++i) cam->Update(16);
  EXPECT_NEAR(cam->GetCurrentDistance(), 4.3f * 0.82f * 4.32f + 12.0f, 1e-3f);
  CameraManager::Destroy();
}

}  // namespace
