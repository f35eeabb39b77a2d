// The walkable world's scene set-up and tear-down without a disc: the
// managers it owns, the gates bound in database order (only the first 12 of
// a longer "area_transition" class, with a line), and everything freed again.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/attribclass.h"
#include "core/db.h"
#include "tests/core/attrib_fixture.h"
#include "tests/world/recording_world_hud.h"
#include "world/BriskoWorld.h"
#include "world/WorldManager.h"
#include "world/accessibilitymanager.h"
#include "minigames/court/dribblingmanager.h"
#include "minigames/court/highfivemanager.h"
#include "minigames/court/microbughuntmanager.h"

namespace {

// 14 passages: t00 .. t13, each from area (i mod 4).
std::string Database() {
  // The base collection is declared first because every passage names it as its parent with ":
  // base", so it is a member of the class that is not a passage itself.
  std::string s = "class area_transition\ncollection area_transition base\n";
  for (int i = 0; i < 14; ++i) {
    char name[8];
    std::snprintf(name, sizeof name, "t%02d", i);
    // The area pairs wrap round at 4: t03 leads from 3 to 0, and t13 leads from 1 to 2.
    s += std::string("collection area_transition ") + name + " : base\nint32 area_start = " + std::to_string(i % 4) +
         "\nint32 area_end = " + std::to_string((i + 1) % 4) + "\n";
  }
  return s;
}

class WorldScene : public attribtest::AttribTest {
 protected:
  void SetUp() override {
    AttribTest::SetUp();
    // The pools come up before the database is loaded, and gWorld is set last, once the database
    // and the recording HUD are both in place.
    attribtest::BringUpGamePools();
    ASSERT_TRUE(Load(Write(Database())));
    hud_.Install();
    gWorld = &world_;
  }
  void TearDown() override {
    hud_.Uninstall();
    // gWorld points at a member of this fixture, so it is cleared before the fixture goes away and
    // no later test can reach a dead world.
    gWorld = nullptr;
    AttribTest::TearDown();
  }
  WorldMan world_;
  worldtest::RecordingWorldHud hud_;
};

TEST_F(WorldScene, SetUpOwnsTheManagersAndBindsTwelveGates) {
  BriskoWorld walkable;
  world_.mBriskoWorld = &walkable;
  // Drops what the set-up printed, so the search for the left-out line below sees only output from
  // after this point.
  attribtest::Printed().clear();
  walkable.InitializeScene();
  EXPECT_NE(walkable.mPhysicsManager, nullptr);
  EXPECT_NE(walkable.mAreaManager, nullptr);
  EXPECT_NE(walkable.mWorldEffectManager, nullptr);
  EXPECT_NE(walkable.mCharacterManager, nullptr);
  EXPECT_NE(walkable.mSpawnManager, nullptr);
  ASSERT_NE(walkable.mMicroBugHuntManager, nullptr);
  ASSERT_NE(walkable.mHighFiveManager, nullptr);
  ASSERT_NE(walkable.mDribblingManager, nullptr);
  EXPECT_TRUE(walkable.mMicroBugHuntManager->mAssetsLoaded);
  EXPECT_EQ(walkable.mMicroBugHuntManager->mArea, 0);
  EXPECT_FALSE(walkable.mDribblingManager->mBallShown) << "shown only with the characters";
  EXPECT_EQ(walkable.mDribblingManager->mArea, 0);
  EXPECT_NE(AccessibilityManager::mInstance, nullptr);
  EXPECT_EQ(hud_.Recorded().mMicroGame, 2) << "no micro game shown";
  EXPECT_EQ(walkable.GetCurrentAreaAbstract(), Enums::AREA_SCHOOL);
  EXPECT_EQ(walkable.mWorldState, BriskoWorld::STATE_WALKING);

  // Database order is the class's collection order.
  Attrib::Class* cls = bkIDatabase::GetClass("area_transition");
  ASSERT_NE(cls, nullptr);
  // Counts every passage, also those past the last gate. The gate comparison stops at kNumGates,
  // so i ends at 14 and the 2 passages over 12 agree with the printed line.
  int i = 0;
  for (bkIDatabase::Key k = cls->GetFirstCollection(); k != 0; k = cls->GetNextCollection(k)) {
    // The base collection is walked like the others but must get no gate. Skipping it without
    // raising i keeps i equal to the gate index.
    if (k == bkIDatabase::GetKey("base")) continue;
    if (i < BriskoWorld::kNumGates) {
      EXPECT_EQ(walkable.mGates[i].GetTransitionKey(), k) << "gate " << i;
    }
    ++i;
  }
  EXPECT_EQ(i, 14);
  EXPECT_NE(attribtest::Printed().find("2 area transitions past the first 12 are left out"), std::string::npos)
      << attribtest::Printed();

  walkable.UnInitializeScene();
  EXPECT_EQ(walkable.mPhysicsManager, nullptr);
  EXPECT_EQ(walkable.mAreaManager, nullptr);
  EXPECT_EQ(walkable.mWorldEffectManager, nullptr);
  EXPECT_EQ(walkable.mCharacterManager, nullptr);
  EXPECT_EQ(walkable.mSpawnManager, nullptr);
  EXPECT_EQ(walkable.mMicroBugHuntManager, nullptr);
  EXPECT_EQ(walkable.mHighFiveManager, nullptr);
  EXPECT_EQ(walkable.mDribblingManager, nullptr);
  EXPECT_EQ(AccessibilityManager::mInstance, nullptr);
  EXPECT_EQ(walkable.GetCurrentAreaAbstract(), -1);
  EXPECT_EQ(walkable.mNatureCollision, -1);
  EXPECT_EQ(walkable.mSchoolCameraCollision, -1);
  // walkable dies with this test body while world_ lives on in the fixture, so the pointer is
  // cleared first.
  world_.mBriskoWorld = nullptr;
}

// Area collision calls without a simulation, or for an area without its own
// collision, change nothing and keep every handle at -1.
TEST_F(WorldScene, AreaCollisionWithoutPhysicsKeepsNoHandles) {
  // InitializeScene is not called here, so the area calls run without the managers it creates.
  BriskoWorld walkable;
  for (int area : {-1, 0, 1, 2, 3, 4}) {
    walkable.LoadAreaPhysics(area);
    walkable.UnloadAreaPhysics(area);
  }
  // The overloads without an argument are checked apart from the loop, which covers only the ones
  // taking an area.
  walkable.LoadAreaPhysics();
  EXPECT_EQ(walkable.mStadiumCollision, -1);
  EXPECT_EQ(walkable.mParkCameraCollision, -1);
  walkable.UnloadAreaPhysics();
  EXPECT_EQ(walkable.mSchoolCameraCollision, -1);
}

}  // namespace
