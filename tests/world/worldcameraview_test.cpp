// The walkable world hands the cameras and the physics drawing its curved
// world: a camera's rendering view and a drawing matrix a quarter of the way
// round the sphere of radius 1000, worked out by hand.
#include "world/worldcameraview.h"

#include <gtest/gtest.h>

#include "tests/core/attrib_fixture.h"

#include "engine/cameras/camera.h"
#include "engine/physics/physicsrenderbend.h"
#include "world/BriskoWorld.h"
#include "world/areamanager.h"
#include "world/character.h"
#include "world/charactermanager.h"

namespace {

// Feeds flat positions to the camera and physics drawing code and compares what comes back with
// points on a sphere of radius 1000. The constant is an arc length, a quarter turn, so a flat
// distance of about 1570.8 lands level with the sphere's centre. The fixture installs a world that
// only borrows its area and character managers, and the second test uninstalls it midway to see
// positions pass through unchanged.
constexpr float kQuarter = 1000.0f * 1.57079632679f;

class WorldCameraViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    attribtest::BringUpGamePools();
    area_.SetCurvedWorldRadius(1000);
    walkable_.mAreaManager = &area_;
    walkable_.mCharacterManager = &characters_;
    WorldCameraView::Install(&walkable_);
  }
  void TearDown() override {
    // The hooks go first, while the world they reach is still whole; then the borrowed pointers
    // are cleared before the fixture's members are destroyed.
    WorldCameraView::Uninstall(&walkable_);
    walkable_.mAreaManager = nullptr;
    walkable_.mCharacterManager = nullptr;
  }
  AreaManager area_;
  CharacterManager characters_;
  BriskoWorld walkable_;
};

TEST_F(WorldCameraViewTest, CamerasRenderOnTheCurvedWorld) {
  PlacedCamera camera;
  camera.SetPos(hmVector3(kQuarter, 5, 0));
  camera.SetTarget(hmVector3(0, 0, kQuarter));
  const hmVector3& pos = camera.GetRenderPos(false);
  // Height adds to the radius: at a quarter turn x is 1000 + 5, and y is 0 - 1000 because the flat
  // origin sits on top of the sphere.
  EXPECT_NEAR(pos.x, 1005.0f, 0.02f);
  EXPECT_NEAR(pos.y, -1000.0f, 0.02f);
  EXPECT_NEAR(pos.z, 0.0f, 0.02f);
  const hmVector3& target = camera.GetRenderTarget(false);
  EXPECT_NEAR(target.x, 0.0f, 0.02f);
  EXPECT_NEAR(target.y, -1000.0f, 0.02f);
  EXPECT_NEAR(target.z, 1000.0f, 0.02f);
  const CameraViewInfo& view = camera.GetCameraViewInfo(false);
  EXPECT_NEAR(view.mRenderUp.z, 1.0f, 1e-5f) << "up at the target";
  EXPECT_EQ(camera.GetPos(false).x, kQuarter) << "the logical view stays flat";

  // The same installation answers the cameras' question about a player's kid; player 1 has none,
  // so that call returns false.
  const hmVector3 at(3, 0, 4);
  Character* kid = characters_.SpawnCharacter(0, &at, nullptr, 0, true, 0, -1);
  ASSERT_NE(kid, nullptr);
  kid->mState.SetRot(1.5f);
  CameraCharacterInfo info{};
  ASSERT_TRUE(CameraGetPlayerCharacter(0, &info));
  EXPECT_EQ(info.position.z, 4.0f);
  EXPECT_EQ(info.facing, 1.5f);
  EXPECT_FALSE(CameraGetPlayerCharacter(1, &info));
}

TEST_F(WorldCameraViewTest, PhysicsDrawingUsesTheBentMatrix) {
  hmMatrix4 m;
  PhysicsCalcRenderingModelMatrix(hmVector3(kQuarter, 0, 0), m);
  // Row 0 is the bent x axis, now pointing straight down; row 1 is up, now pointing along x; row 3
  // is the position.
  EXPECT_NEAR(m(0, 1), -1.0f, 1e-5f) << "the U column a quarter round";
  EXPECT_NEAR(m(1, 0), 1.0f, 1e-5f);
  EXPECT_NEAR(m(3, 0), 1000.0f, 0.02f);
  EXPECT_NEAR(m(3, 1), -1000.0f, 0.02f);

  WorldCameraView::Uninstall(&walkable_);
  PhysicsCalcRenderingModelMatrix(hmVector3(kQuarter, 0, 0), m);
  EXPECT_EQ(m(3, 0), kQuarter) << "flat without a world";
  hmVector3 pos, up;
  CameraCalcRenderingPosUp(hmVector3(kQuarter, 0, 0), pos, up);
  EXPECT_EQ(pos.x, kQuarter);
}

}  // namespace
