// Patches on the track: who a patch catches and where, the strips from the
// strip markers, the nearest strip ahead, and removal of finished patches.
#include <memory>

#include "minigames/racing/rcobstaclemanager.h"
#include "minigames/racing/rcpatchmanager.h"
#include "minigames/racing/rcshadowmanager.h"
#include "racing_world.h"

namespace {

using namespace racingtest;

// Sets up one running race with four circular lanes and eight progress markers.
// RcPatch::Initialize takes no track argument yet still finds a lane, so the race must be set
// running before a test adds a patch.
class PatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CapturePrintChannel();
    // The checkpoint set is freed when SetUp returns, so the lanes must stand on their own after
    // BuildLanes. The marker set is a member and lasts through the test body.
    std::unique_ptr<CheckpointSetAsset> set(NewCheckpointSet(CircleLanes(4, 40)));
    markers_.reset(NewMarkerSet(CircleProgressMarkers(8, 40)));
    ASSERT_TRUE(track_.BuildLanes(set.get()));
    track_.BuildProgressMarkers(markers_.get(), nullptr);
    race_.track = &track_;
    RcRace::SetRunning(&race_);
    patches_.Initialize(hmVector3(0, 0, 0));
  }
  void TearDown() override {
    patches_.UnInitialize();
    // The running race is global state that points into this fixture, so it is cleared before the
    // fixture goes away.
    RcRace::SetRunning(nullptr);
  }
  // A strip of the type on `lane` at `progress`, placed directly.
  void Strip(RcPatchType type, int lane, float progress) {
    patches_.AddPatch(hmVector3(0, 0, 0), 0.2f, -1, type, -1);
    // AddPatch appends, so the new patch is the last one in use.
    RcPatch* p = patches_.GetPatch(patches_.GetCount() - 1);
    // The lane and progress found from the position are overwritten, which lets a test state both
    // without working out points on the circles.
    p->mLane = lane;
    p->mTrackProgress = progress;
  }

  RcTrack track_;
  std::unique_ptr<MarkerSetAsset> markers_;
  TestRace race_;
  RcPatchManager patches_;
};

TEST_F(PatchTest, ADropperIsSafeFromItsOwnPatchForASecond) {
  for (RcPatchType type : {RC_PATCH_THUMBTACKS, RC_PATCH_TORNADO}) {
    // The lifetime of 15000 ms is far beyond the 1001 ms that pass here, so only the owner's grace
    // time can change the answers.
    patches_.AddPatch(hmVector3(10, 0, 0), 0.15f, 15000, type, 2);
    RcPatch* p = patches_.GetPatch(patches_.GetCount() - 1);
    EXPECT_FALSE(p->IsInPatch(hmVector3(10, 0, 0), 2)) << type;
    EXPECT_TRUE(p->IsInPatch(hmVector3(10, 0, 0), 3)) << type;
    // The limit is inclusive: at 1000 ms owner 2 is still spared, at 1001 ms it is caught like
    // racer 3.
    p->Update(1000);
    EXPECT_FALSE(p->IsInPatch(hmVector3(10, 0, 0), 2)) << "at 1000 ms still its own " << type;
    p->Update(1);
    EXPECT_TRUE(p->IsInPatch(hmVector3(10, 0, 0), 2)) << type;
  }
}

TEST_F(PatchTest, TheRadiusIsOpenAndTheHeightBandHalfOpenBelowForTornadoes) {
  // The patch stands at (10, 1, 0) with radius 0.5. At x 10.5 the squared distance 0.25 equals the
  // squared radius and misses, while 0.49 squared is 0.2401 and hits. Distance is measured on the
  // ground plane only: the tornado catches a point 6 below it, far more than its radius.
  struct Case {
    RcPatchType type;
    hmVector3 at;
    bool inside;
  } cases[] = {
      {RC_PATCH_THUMBTACKS, {10.5f, 1.0f, 0.0f}, false},   // exactly on the radius
      {RC_PATCH_THUMBTACKS, {10.49f, 1.0f, 0.0f}, true},
      {RC_PATCH_THUMBTACKS, {10.0f, 1.25f, 0.3f}, false},  // the top of the band
      {RC_PATCH_THUMBTACKS, {10.0f, 1.24f, 0.3f}, true},
      {RC_PATCH_THUMBTACKS, {10.0f, 0.74f, 0.0f}, false},  // under it
      {RC_PATCH_TORNADO, {10.0f, 0.74f, 0.0f}, true},      // a tornado reaches down
      {RC_PATCH_TORNADO, {10.0f, -5.0f, 0.0f}, true},
      {RC_PATCH_TORNADO, {10.0f, 1.25f, 0.0f}, false},
  };
  for (const Case& c : cases) {
    RcPatch p;
    // With no owner (-1) the grace time cannot hide a hit on racer 0.
    p.Initialize(hmVector3(10, 1, 0), 0.5f, -1, c.type, -1);
    EXPECT_EQ(p.IsInPatch(c.at, 0), c.inside) << c.type << " at " << c.at.x << ", " << c.at.y << ", " << c.at.z;
    p.UnInitialize();
  }
}

// The nearest lane wins however far away it is: 12.4 is 0.4 from lane 2 and 0.6 from lane 3, and
// 20 still falls to the outermost lane.
TEST_F(PatchTest, APatchTakesTheNearestLane) {
  // Lanes are circles of radius 10, 11, 12 and 13 through the x axis.
  struct Case {
    float x;
    int lane;
  } cases[] = {{10.0f, 0}, {11.1f, 1}, {12.4f, 2}, {13.4f, 3}, {20.0f, 3}};
  for (const Case& c : cases) {
    RcPatch p;
    p.Initialize(hmVector3(c.x, 0, 0), 0.2f, -1, RC_PATCH_ACCELERATE, -1);
    EXPECT_EQ(p.mLane, c.lane) << c.x;
  }
}

TEST_F(PatchTest, StripMarkersMakeAccelerateAndDecelerateStripsOnly) {
  std::unique_ptr<MarkerSetAsset> strips(
      NewMarkerSet({{'>', 0, 0, {10, 0, 0}}, {'P', 0, 0, {0, 0, 10}}, {'<', 0, 0, {-10, 0, 0}}, {'x', 0, 0, {0, 0, -10}}}));
  // This patch is here only to be dropped: Populate must clear what was there before it adds
  // strips.
  patches_.AddPatch(hmVector3(0, 0, 0), 0.15f, 75000, RC_PATCH_THUMBTACKS, 1);
  // The second argument is an offset added to each marker, so '>' at (10, 0, 0) lands at (11, 2,
  // 3). Skipped markers leave no gap, which puts '<', third in the set, at index 1.
  patches_.Populate(strips.get(), hmVector3(1, 2, 3));
  ASSERT_EQ(patches_.GetCount(), 2) << "population starts again from none";
  const RcPatch* a = patches_.GetPatch(0);
  const RcPatch* d = patches_.GetPatch(1);
  EXPECT_EQ(a->mType, RC_PATCH_ACCELERATE);
  EXPECT_EQ(d->mType, RC_PATCH_DECELERATE);
  EXPECT_FLOAT_EQ(a->mPos.x, 11.0f);
  EXPECT_FLOAT_EQ(a->mPos.y, 2.0f);
  EXPECT_FLOAT_EQ(d->mPos.z, 3.0f);
  // Strips last for the whole race and belong to nobody. The radius is stored squared, 0.04 for
  // 0.2.
  for (const RcPatch* p : {a, d}) {
    EXPECT_FLOAT_EQ(p->mRadiusSquared, 0.2f * 0.2f);
    EXPECT_EQ(p->mLifetime, -1);
    EXPECT_EQ(p->mOwner, -1);
  }
}

TEST_F(PatchTest, TheNearestStripAheadWithinOneLaneAndTheWrapToTheFirst) {
  // Patches keep the order of these calls, so the indices expected below are 0 to 4 from top to
  // bottom.
  Strip(RC_PATCH_ACCELERATE, 1, 5.0f);
  Strip(RC_PATCH_ACCELERATE, 0, 3.0f);
  Strip(RC_PATCH_ACCELERATE, 3, 2.5f);    // two lanes off lane 1
  Strip(RC_PATCH_DECELERATE, 1, 2.8f);    // another type
  Strip(RC_PATCH_ACCELERATE, 2, 1.0f);
  // From lane 1 at 2.0, the strip at 2.5 is too far across and the one at 2.8 has the wrong type,
  // which leaves 3.0 ahead of 5.0.
  EXPECT_EQ(patches_.GetChevronPatch(RC_PATCH_ACCELERATE, 1, 2.0f), patches_.GetPatch(1));
  EXPECT_EQ(patches_.GetChevronPatch(RC_PATCH_ACCELERATE, 1, 3.0f), patches_.GetPatch(0))
      << "a strip at the very progress is not ahead";
  EXPECT_EQ(patches_.GetChevronPatch(RC_PATCH_ACCELERATE, 1, 6.0f), patches_.GetPatch(4))
      << "none ahead: the smallest progress";
  // The lane limit holds for the wrap as well: the only decelerate strip is on lane 1, two lanes
  // from lane 3.
  EXPECT_EQ(patches_.GetChevronPatch(RC_PATCH_DECELERATE, 3, 0.0f), nullptr);
  EXPECT_EQ(patches_.GetChevronPatch(RC_PATCH_TORNADO, 1, 0.0f), nullptr);
}

TEST_F(PatchTest, FinishedPatchesLeaveAndTheLastFillsTheirPlace) {
  patches_.AddPatch(hmVector3(10, 0, 0), 0.15f, 100, RC_PATCH_THUMBTACKS, 0);
  // A lifetime of -1 means endless, so this patch must survive although a timed patch is removed
  // once its time drops below 0.
  patches_.AddPatch(hmVector3(11, 0, 0), 0.15f, -1, RC_PATCH_ACCELERATE, -1);
  patches_.AddPatch(hmVector3(12, 0, 0), 0.15f, 500, RC_PATCH_THUMBTACKS, 1);
  patches_.Update(100);
  EXPECT_EQ(patches_.GetCount(), 3) << "a lifetime of 0 is not over";
  patches_.Update(1);
  ASSERT_EQ(patches_.GetCount(), 2);
  EXPECT_FLOAT_EQ(patches_.GetPatch(0)->mPos.x, 12.0f) << "the last moved into the first";
  EXPECT_EQ(patches_.GetPatch(0)->mOwner, 1);
  EXPECT_TRUE(patches_.GetPatch(0)->mActive);
  // Slots past the count can still be read, and the vacated one must be marked inactive.
  EXPECT_FALSE(patches_.GetPatch(2)->mActive);
  // 100 + 1 + 400 ms is 501, one past this patch's 500. It ends here only if it also lost its 1 ms
  // in the pass that moved it into slot 0; skipped there, it would stand at 0 and stay.
  patches_.Update(400);
  ASSERT_EQ(patches_.GetCount(), 1);
  EXPECT_EQ(patches_.GetPatch(0)->mType, RC_PATCH_ACCELERATE);
  EXPECT_FLOAT_EQ(patches_.GetPatch(0)->mPos.x, 11.0f);
  EXPECT_FALSE(patches_.GetPatch(1)->mActive) << "the last in use is only uninitialised";
}

TEST_F(PatchTest, CarShadowsTakeTheBlobsLeftHalfAndPickupsItsRightHalf) {
  // Indexed by shadow type, then corner, so the values of RC_SHADOW_CAR and RC_SHADOW_PICKUP must
  // be 0 and 1.
  const float want[2][4][2] = {{{0.0f, 0.0f}, {0.0f, 1.0f}, {0.5f, 1.0f}, {0.5f, 0.0f}},
                               {{0.5f, 0.0f}, {0.5f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}}};
  for (RcShadowType type : {RC_SHADOW_CAR, RC_SHADOW_PICKUP})
    for (int c = 0; c < 4; ++c) {
      // Both start outside the texture range, so an output left unwritten fails the checks.
      float u = -1.0f, v = -1.0f;
      RcShadowManager::GetTexCoord(type, c, &u, &v);
      EXPECT_FLOAT_EQ(u, want[type][c][0]) << type << " corner " << c;
      EXPECT_FLOAT_EQ(v, want[type][c][1]) << type << " corner " << c;
    }
  RcShadowManager shadows;
  shadows.Initialize();
  shadows.AddShadow(hmVector3(0, 0, 0), hmVector3(1, 0, 0), hmVector3(1, 0, 1), hmVector3(0, 0, 1), RC_SHADOW_PICKUP);
  ASSERT_EQ(shadows.GetCount(), 1);
  EXPECT_EQ(shadows.GetShadow(0).mType, RC_SHADOW_PICKUP);
  EXPECT_FLOAT_EQ(shadows.GetShadow(0).mCorners[2].z, 1.0f);
  shadows.Clear();
  EXPECT_EQ(shadows.GetCount(), 0);
}

TEST_F(PatchTest, TheObstacleMarkersBuildNoObstacle) {
  std::unique_ptr<MarkerSetAsset> markers(NewMarkerSet({{'O', 0, 0, {10, 0, 0}}, {'>', 0, 0, {0, 0, 10}}}));
  RcObstacleManager obstacles;
  obstacles.Initialize(hmVector3(0, 0, 0));
  obstacles.Populate(markers.get(), hmVector3(0, 0, 0));
  EXPECT_EQ(obstacles.GetCount(), 0);
  // Update and Render must also cope with an empty manager.
  obstacles.Update(16);
  obstacles.Render();
  obstacles.UnInitialize();
  EXPECT_FALSE(obstacles.IsInitialized());
}

}  // namespace
