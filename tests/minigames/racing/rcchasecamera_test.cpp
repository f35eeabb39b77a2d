// The chase cameras and the interest window: the viewport table, the window's
// growth and placement, the interest slots, the camera's lane switch, its
// eased blends and safe view, and the track settings that outlive a race.
#include <cmath>
#include <memory>

#include "core/db.h"
#include "engine/cameras/cameramanager.h"
#include "minigames/racing/rcchasecamera.h"
#include "minigames/racing/rcinterestmanager.h"
#include "racing_world.h"
#include "tests/core/attrib_fixture.h"

namespace {

using namespace racingtest;

TEST(RcViewportTest, TheTenRowsOfTheSplitFrame) {
  // A split of 0 is the full frame, 1 a half and 2 a quarter. The last three numbers are the
  // distances a camera gets before its settings are applied.
  struct Row {
    int humans, i;
    float x, y, w, h;
    int split;
    float d0, d1, d2;
  } rows[] = {
      {1, 0, 0, 0, 640, 448, 0, 1.1f, 0.6f, 0.3f},       {2, 0, 0, 0, 640, 224, 1, 3.3f, 0.5f, 0.2f},
      {2, 1, 0, 224, 640, 224, 1, 3.3f, 0.5f, 0.2f},     {3, 0, 0, 0, 640, 224, 1, 3.3f, 0.5f, 0.2f},
      {3, 1, 0, 224, 320, 224, 2, 1.95f, 0.45f, 0.2f},   {3, 2, 320, 224, 320, 224, 2, 1.95f, 0.45f, 0.2f},
      {4, 0, 0, 0, 320, 224, 2, 1.95f, 0.45f, 0.2f},     {4, 1, 320, 0, 320, 224, 2, 1.95f, 0.45f, 0.2f},
      {4, 2, 0, 224, 320, 224, 2, 1.95f, 0.45f, 0.2f},   {4, 3, 320, 224, 320, 224, 2, 1.95f, 0.45f, 0.2f},
  };
  // A viewport is found by the number of humans and the player's index, since the same player's
  // view changes with the count: player 0 has a quarter among four humans but the upper half among
  // three.
  for (const Row& r : rows) {
    const RcViewportRow& v = RcChaseCamera::GetViewportRow(r.humans, r.i);
    EXPECT_EQ(v.mX, r.x) << r.humans << "/" << r.i;
    EXPECT_EQ(v.mY, r.y) << r.humans << "/" << r.i;
    EXPECT_EQ(v.mWidth, r.w) << r.humans << "/" << r.i;
    EXPECT_EQ(v.mHeight, r.h) << r.humans << "/" << r.i;
    EXPECT_EQ(v.mScreenSplit, r.split) << r.humans << "/" << r.i;
    EXPECT_FLOAT_EQ(v.mPosHorizDist, r.d0);
    EXPECT_FLOAT_EQ(v.mPosVertDist, r.d1);
    EXPECT_FLOAT_EQ(v.mTargetVertDist, r.d2);
    const Ren::SceneOptions o = RcChaseCamera::ViewportOptions(r.humans, r.i, false);
    // The aspect has to follow the viewport's own size, or a half-height view would look
    // stretched: 640 / 224 is 2.86, against 1.43 for the full frame.
    EXPECT_FLOAT_EQ(o.mAspect, r.w / r.h);
    EXPECT_EQ(o.mCameraSlot, r.i);
    EXPECT_FLOAT_EQ(o.mNear, 0.2f);
    EXPECT_FLOAT_EQ(o.mFar, 125.0f);
    EXPECT_EQ(o.mNumLayers, 2);
  }
}

TEST(RcViewportTest, TheWindowGrowsFromItsCentre) {
  // Half size is 63 by 47.5, and from 481.5, 63.75 that puts the centre at 513, 87.5. A full-size
  // window about that centre would start at 450, 40.
  const Ren::SceneOptions half = RcInterestManager::WindowOptions(0.5f, false);
  EXPECT_FLOAT_EQ(half.mX, 481.5f);
  EXPECT_FLOAT_EQ(half.mY, 63.75f);
  EXPECT_FLOAT_EQ(half.mWidth, 63.0f);
  EXPECT_FLOAT_EQ(half.mHeight, 47.5f);
  EXPECT_FLOAT_EQ(half.mFieldOfView, 30.0f);
  EXPECT_FLOAT_EQ(half.mAspect, 126.0f / 95.0f);
  EXPECT_EQ(half.mCameraSlot, 1);
  const Ren::SceneOptions full = RcInterestManager::WindowOptions(1.0f, true);
  // With the flag set the window lies 5 further right, at 455 instead of 450.
  EXPECT_FLOAT_EQ(full.mX, 455.0f);
  EXPECT_FLOAT_EQ(full.mWidth, 126.0f);
}

// Runs the interest manager against a recording race with four cars. The race notes interests and
// overlay calls instead of acting on them, so tests pass interests on to interests_ themselves.
class InterestTest : public RacingWorldTest {
 protected:
  void SetUp() override {
    RacingWorldTest::SetUp();
    ASSERT_NE(CameraManager::Create(), nullptr);
    // The camera manager builds chase cameras through a registered builder, so this has to come
    // before a test asks for one.
    RcChaseCamera::Register();
  }
  void TearDown() override {
    // The manager is listed in scene2D_ when there is a window, so it is taken out before the
    // camera manager and the race go.
    interests_.UnInitialize();
    CameraManager::Destroy();
    // The builder is registered statically and would outlive this fixture, so it is removed by
    // hand.
    CameraManager::RegisterCameraBuilder(CAMERA_RCCHASE, nullptr);
    RacingWorldTest::TearDown();
  }
  void MakeRace(int humans) {
    MakeTrack();
    race_.humans = humans;
    // The first slots get a controller each and the rest get -1, which makes them computer cars.
    for (int slot = 0; slot < 4; ++slot) race_.order.push_back(&AddCar(slot, 4, slot < humans ? slot : -1));
    interests_.Initialize(&scene2D_, &scene3D_, humans);
  }

  // Members are destroyed in reverse order, so both scenes outlast the manager that points to
  // them.
  Ren::Scene scene2D_;
  Ren::Scene scene3D_;
  RcInterestManager interests_;
};

TEST_F(InterestTest, OneHumansWindowNeedsASecondViewportOnlyWhileShown) {
  MakeRace(1);
  EXPECT_TRUE(interests_.IsPictureInPicture());
  EXPECT_EQ(scene3D_.GetNumActiveViewPorts(), 1);
  // The manager draws the window's frame as an entity of the 2D scene, and it is listed there only
  // when one human plays.
  EXPECT_EQ(scene2D_.GetFirstEntity(0), &interests_);
  // The arguments are the player who is shown it, the source car, the target car, the time in ms
  // and the priority.
  interests_.AddInterest(0, 0, 2, 2000, RC_INTEREST_ZAP_BY_ZAPPER);
  interests_.Update(16);
  // The window grows by 12 a second from 0: 0.192 after one frame.
  EXPECT_FLOAT_EQ(interests_.GetScale(), 0.192f);
  EXPECT_EQ(scene3D_.GetNumActiveViewPorts(), 2);
  EXPECT_TRUE(race_.order[2]->IsPictureInPicture()) << "the zapped car is followed";
  EXPECT_TRUE(race_.overlayVisible[0]);
  ASSERT_FALSE(race_.overlays.empty());
  EXPECT_EQ(race_.overlays.back().kind, 3);
  EXPECT_EQ(race_.overlays.back().car, 2);
  // Car 2 is beyond the one human, so the overlay is told that it shows a computer car.
  EXPECT_TRUE(race_.overlays.back().computer);

  // The full size is reached from 0.1 in 75 ms.
  interests_.Reset();
  // A player of -1 means nothing to show. The window then shrinks, but not below 0.1.
  interests_.ShowInterestCam(-1, 16);
  EXPECT_FLOAT_EQ(interests_.GetScale(), 0.1f);
  EXPECT_EQ(scene3D_.GetNumActiveViewPorts(), 1) << "at 0.1 the window is hidden";
  // 0.1 + 12 x 0.074 = 0.988, just short of full size. The last millisecond adds 0.012 and reaches
  // exactly 1.
  interests_.ShowInterestCam(0, 74);
  EXPECT_LT(interests_.GetScale(), 1.0f);
  interests_.ShowInterestCam(0, 1);
  EXPECT_FLOAT_EQ(interests_.GetScale(), 1.0f);
}

TEST_F(InterestTest, AComputerCarZappingThePlayerIsFollowedInTheWindow) {
  MakeRace(1);
  // The race notes the zapper's own interest (its player is car 1, no human),
  // then the zapped player's car notes its own.
  interests_.AddInterest(1, 1, 0, 2000, RC_INTEREST_ZAP_BY_ZAPPER);
  race_.order[0]->Zap(1, 1);
  ASSERT_EQ(race_.interests.size(), 1u);
  const TestRace::Interest zapped = race_.interests[0];
  EXPECT_EQ(zapped.a, 0);
  EXPECT_EQ(zapped.source, 1);
  EXPECT_EQ(zapped.target, 0);
  EXPECT_EQ(zapped.priority, RC_INTEREST_ZAP_BY_ZAPPED);
  // Passed on by hand, because the test race only records what the car reported.
  interests_.AddInterest(zapped.a, zapped.source, zapped.target, zapped.ms,
                         static_cast<RcInterestPriority>(zapped.priority));
  interests_.Update(16);
  EXPECT_EQ(scene3D_.GetNumActiveViewPorts(), 2);
  // The window follows the other car of the pair: the target when the player zapped, the source
  // when the player was zapped.
  EXPECT_TRUE(race_.order[1]->IsPictureInPicture()) << "the zapper, the source of a zapped interest";
  EXPECT_FALSE(race_.order[0]->IsPictureInPicture());
  ASSERT_FALSE(race_.overlays.empty());
  EXPECT_EQ(race_.overlays.back().player, 0);
  EXPECT_EQ(race_.overlays.back().car, 1);
  EXPECT_EQ(race_.overlays.back().kind, 4);
  EXPECT_TRUE(race_.overlays.back().computer);
}

TEST_F(InterestTest, SeveralHumansHaveNoWindowButTheirOverlays) {
  MakeRace(2);
  EXPECT_FALSE(interests_.IsPictureInPicture());
  EXPECT_EQ(scene2D_.GetFirstEntity(0), nullptr);
  interests_.AddInterest(1, 0, 1, 2000, RC_INTEREST_ZAP_BY_ZAPPED);
  interests_.Update(16);
  // With several humans the window never starts to grow; just the overlay of the player concerned
  // is shown.
  EXPECT_EQ(interests_.GetScale(), 0.0f);
  EXPECT_TRUE(race_.overlayVisible[1]);
  EXPECT_FALSE(race_.overlayVisible[0]);
  ASSERT_EQ(race_.overlays.size(), 1u);
  EXPECT_EQ(race_.overlays[0].player, 1);
  EXPECT_EQ(race_.overlays[0].car, 0);
  EXPECT_EQ(race_.overlays[0].kind, 4);
  EXPECT_FALSE(race_.overlays[0].computer);
  // Once the interest runs out the overlay goes.
  interests_.Update(2000);
  EXPECT_FALSE(race_.overlayVisible[1]);
}

TEST_F(InterestTest, AFirecrackerInterestFreesUnrelatedOnesAndThoseOfItsPlayer) {
  MakeRace(1);
  // A new firecracker interest frees other firecracker ones but leaves different kinds alone, so
  // slot 0 must survive the whole test.
  interests_.AddInterest(0, 0, 3, 2000, RC_INTEREST_ZAP_BY_ZAPPER);  // slot 0, never touched
  interests_.AddInterest(3, 3, 0, 9000, RC_INTEREST_FIRECRACKER);    // slot 1: car 3 picked it up
  // The handover from car 2 to car 1: the first frees slot 1 (shares
  // neither), the second keeps the first (same source).
  interests_.AddInterest(2, 2, 1, 5000, RC_INTEREST_FIRECRACKER);
  interests_.AddInterest(1, 2, 1, 5000, RC_INTEREST_FIRECRACKER);
  EXPECT_EQ(interests_.GetInterest(0).mPriority, RC_INTEREST_ZAP_BY_ZAPPER);
  // Slot 1 held car 3's pickup. It was freed and taken again by the first handover interest, as
  // the lowest free slot is used first.
  EXPECT_EQ(interests_.GetInterest(1).mPlayer, 2);
  EXPECT_EQ(interests_.GetInterest(1).mSource, 2);
  EXPECT_EQ(interests_.GetInterest(2).mPlayer, 1);
  EXPECT_EQ(interests_.GetInterest(2).mTarget, 1);
  // Still free, which shows that the pickup's slot was reused and not merely skipped.
  EXPECT_EQ(interests_.GetInterest(3).mPriority, RC_INTEREST_FREE);

  // One for player 2 from car 3 shares the pair's target, but both have car
  // 2, its player, as source: both are freed.
  interests_.AddInterest(2, 3, 1, 5000, RC_INTEREST_FIRECRACKER);
  EXPECT_EQ(interests_.GetInterest(1).mSource, 3) << "slot 1 taken again";
  EXPECT_EQ(interests_.GetInterest(2).mPriority, RC_INTEREST_FREE);
  EXPECT_EQ(interests_.GetInterest(0).mPriority, RC_INTEREST_ZAP_BY_ZAPPER);
}

TEST_F(InterestTest, WithEverySlotInUseAnInterestIsDropped) {
  MakeRace(1);
  for (int s = 0; s < RcInterestManager::kNumSlots; ++s) interests_.AddInterest(0, 0, 1, 2000, RC_INTEREST_ZAP_BY_ZAPPER);
  // A full table turns the newcomer away; it does not push out an older interest, whatever its
  // priority. The different target, 2, would give it away.
  interests_.AddInterest(0, 0, 2, 2000, RC_INTEREST_TACKS_BY_OWNER);
  for (int s = 0; s < RcInterestManager::kNumSlots; ++s) EXPECT_EQ(interests_.GetInterest(s).mTarget, 1) << s;
}

TEST_F(InterestTest, ThreeHumansSplitTheFrameHalfOverQuarters) {
  MakeRace(3);
  RcCar* cars[4] = {race_.order[0], race_.order[1], race_.order[2], race_.order[3]};
  // Player 0 gets the upper half and players 1 and 2 share the lower one. Car 3 has no view.
  RcChaseCamera::InitializeViewports(&scene3D_, nullptr, cars, 3, false);
  EXPECT_EQ(scene3D_.GetNumActiveViewPorts(), 3);
  EXPECT_EQ(CameraManager::Get()->mNumActiveViewports, 3);
  EXPECT_FLOAT_EQ(scene3D_.GetSceneOptions(0).mWidth, 640.0f);
  EXPECT_FLOAT_EQ(scene3D_.GetSceneOptions(2).mX, 320.0f);
  EXPECT_EQ(cars[0]->GetScreenSplit(), 1);
  EXPECT_EQ(cars[1]->GetScreenSplit(), 2);
  auto* top = static_cast<RcChaseCamera*>(CameraManager::Get()->GetRcChaseCamera(0));
  auto* low = static_cast<RcChaseCamera*>(CameraManager::Get()->GetRcChaseCamera(1));
  ASSERT_NE(top, nullptr);
  ASSERT_NE(low, nullptr);
  EXPECT_FLOAT_EQ(top->mSplitInfo.mPosHorizDist, 3.3f) << "the table's distances until the settings apply";
  // The first flag also puts the cameras into the start view, and the second selects the
  // multiplayer variant. The settings are picked by screen split, so camera 0 takes the
  // half-screen set and camera 1 the quarter-screen one.
  RcChaseCamera::InitializeCameras(3, true, false);
  EXPECT_FLOAT_EQ(top->mSplitInfo.mPosHorizDist, 1.75f) << "the half-screen settings";
  EXPECT_FLOAT_EQ(top->mSplitInfo.mLaneSkew, 0.2f);
  EXPECT_FLOAT_EQ(top->mCurrentInfo.mPosHorizDist, 1.05f) << "the half-screen start view";
  EXPECT_TRUE(top->mStartView);
  EXPECT_FLOAT_EQ(low->mSplitInfo.mPosHorizDist, 1.05f) << "the quarter-screen settings";
  EXPECT_FLOAT_EQ(low->mCurrentInfo.mPosHorizDist, 0.55f);
  EXPECT_FLOAT_EQ(low->mLookAhead, 3.0f);
  EXPECT_FLOAT_EQ(low->mTargetHeightWeight, 0.9f);
  // A refresh keeps the current view.
  low->mCurrentInfo.mPosHorizDist = 9.0f;
  // Without the start flag the settings are applied again, but a camera on the move does not jump.
  RcChaseCamera::InitializeCameras(3, false, false);
  EXPECT_FLOAT_EQ(low->mCurrentInfo.mPosHorizDist, 9.0f);
}

TEST_F(InterestTest, TheWindowsCameraHasItsOwnSettings) {
  MakeRace(1);
  // Builds the player's camera in slot 0. Slot 1 is the window's camera, the same slot that
  // WindowOptions names.
  CameraManager::Get()->ReInitialize(CAMERA_RCCHASE, 0);
  RcChaseCamera::InitializeCameras(1, true, true);
  auto* full = static_cast<RcChaseCamera*>(CameraManager::Get()->GetRcChaseCamera(0));
  auto* pip = static_cast<RcChaseCamera*>(CameraManager::Get()->GetRcChaseCamera(1));
  ASSERT_NE(full, nullptr);
  ASSERT_NE(pip, nullptr);
  EXPECT_FLOAT_EQ(full->mCurrentInfo.mLaneSkew, 0.0f) << "no skew of the start view in multiplayer mode";
  EXPECT_FLOAT_EQ(full->mCurrentInfo.mPosHorizDist, 0.65f);
  EXPECT_FLOAT_EQ(pip->mSplitInfo.mTargetVertDist, -3.0f);
  EXPECT_FLOAT_EQ(pip->mCurrentInfo.mPosHorizDist, 0.6f);
  EXPECT_FLOAT_EQ(pip->mLookAhead, 4.41f);
  EXPECT_FLOAT_EQ(pip->mPosHeightWeight, 1.0f);
  // The window opens during the race, so its camera never takes part in the start view.
  EXPECT_FALSE(pip->mStartView);
}

// Runs a bare camera over a circular track of four lanes, without cars or physics. The tests set
// its public fields directly and step it by hand.
class ChaseCameraTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CapturePrintChannel();
    // Freed at the end of SetUp, after the lanes are built, while the markers are held for the
    // whole test.
    std::unique_ptr<CheckpointSetAsset> set(NewCheckpointSet(CircleLanes(4, 40)));
    markers_.reset(NewMarkerSet(CircleProgressMarkers(8, 40)));
    ASSERT_TRUE(track_.BuildLanes(set.get()));
    track_.BuildProgressMarkers(markers_.get(), nullptr);
    race_.track = &track_;
    // The camera has no link to the track of its own and finds it through the running race.
    RcRace::SetRunning(&race_);
    RcLanePos start;
    start.mLane = 1;
    // Lane 1 has a neighbour on either side, so a test can switch both ways.
    cam_.mLanePos = track_.GetLanePos(start, 3.0f);
  }
  // race_ goes with the fixture, so the global pointer to it must be cleared.
  void TearDown() override { RcRace::SetRunning(nullptr); }

  RcTrack track_;
  std::unique_ptr<MarkerSetAsset> markers_;
  TestRace race_;
  RcChaseCamera cam_;
};

TEST_F(ChaseCameraTest, ALaneChangeDuringASwitchTurnsBack) {
  cam_.SwitchLanes(false);
  EXPECT_EQ(cam_.mLanePos.mLane, 2);
  EXPECT_EQ(cam_.mPrevLanePos.mLane, 1);
  EXPECT_EQ(cam_.mLaneSwitchTimer, 300);
  cam_.Update(100);
  EXPECT_EQ(cam_.mLaneSwitchTimer, 200);
  cam_.SwitchLanes(true);
  EXPECT_EQ(cam_.mLanePos.mLane, 1);
  // The way back takes as long as the way out has taken: 300 - 200 = 100 ms.
  EXPECT_EQ(cam_.mLaneSwitchTimer, 300 - 200);
  // Past the outer lane only the origin moves.
  cam_.mLanePos.mLane = 0;
  cam_.mLaneSwitchTimer = 0;
  cam_.SwitchLanes(true);
  EXPECT_EQ(cam_.mLanePos.mLane, 0);
  EXPECT_EQ(cam_.mLaneSwitchTimer, 0);
}

TEST_F(ChaseCameraTest, ABlendEasesInAndLandsExactly) {
  // The four numbers are the horizontal distance, the vertical distance, the target's vertical
  // distance and the lane skew.
  cam_.mSplitInfo = {1.0f, 1.0f, 1.0f, 0.0f};
  cam_.mSafeInfos[2] = {2.0f, 3.0f, -1.0f, 0.5f};
  cam_.Reset();
  // Enabled at full weight, so the blend aims at lane 2's safe view itself and the camera stays
  // there afterwards.
  cam_.EnableSafeCamera(2, true, 1.0f, false);
  EXPECT_EQ(cam_.mBlendTimer, 700);
  cam_.UpdateCameraInfo(16);
  // s = 0.5 + 0.5 sin(pi (1 - 684 / 700) - pi / 2) = 0.5 (1 - cos(pi 16 / 700)) = 0.0012884
  EXPECT_NEAR(cam_.mCurrentInfo.mPosHorizDist, 1.0f + 0.0012884f, 2e-6f);
  // The vertical distance goes from 1 to 3, twice as far as the horizontal one, so the same share
  // of the blend moves it twice as much.
  EXPECT_NEAR(cam_.mCurrentInfo.mPosVertDist, 1.0f + 2.0f * 0.0012884f, 4e-6f);
  // With the first frame that makes 44 x 16 = 704 ms, just over 700. The timer stops at 0 and the
  // end values are taken as they are, which is why the checks below can be exact.
  for (int f = 0; f < 43; ++f) cam_.UpdateCameraInfo(16);
  EXPECT_EQ(cam_.mBlendTimer, 0);
  EXPECT_EQ(cam_.mCurrentInfo.mPosHorizDist, 2.0f);
  EXPECT_EQ(cam_.mCurrentInfo.mTargetVertDist, -1.0f);
  EXPECT_EQ(cam_.mCurrentInfo.mLaneSkew, 0.5f);
  cam_.UpdateCameraInfo(16);
  EXPECT_EQ(cam_.mCurrentInfo.mPosHorizDist, 2.0f) << "the safe view holds";
}

TEST_F(ChaseCameraTest, SwitchingTheSafeViewOffOnAnotherLaneBlendsThereThenSnapsBack) {
  cam_.mSplitInfo = {1.0f, 1.0f, 1.0f, 0.0f};
  cam_.mSafeInfos[3] = {3.0f, 1.0f, 1.0f, 0.0f};
  cam_.Reset();
  // Disabling still blends towards the safe view of the given lane, here by half: 1 + 0.5 x (3 -
  // 1) = 2.
  cam_.EnableSafeCamera(3, false, 0.5f, false);
  EXPECT_EQ(cam_.mBlendTimer, 700);
  EXPECT_FLOAT_EQ(cam_.mBlendTo.mPosHorizDist, 2.0f) << "weighted halfway to lane 3's";
  EXPECT_FALSE(cam_.mSafeView);
  for (int f = 0; f < 44; ++f) cam_.UpdateCameraInfo(16);
  EXPECT_EQ(cam_.mCurrentInfo.mPosHorizDist, 2.0f);
  // The blend is over and mSafeView is off, so nothing holds the view any longer and it returns to
  // the split settings without a second blend.
  cam_.UpdateCameraInfo(16);
  EXPECT_EQ(cam_.mCurrentInfo.mPosHorizDist, 1.0f) << "then the split settings at once";
  // The start view holds everything.
  cam_.mStartView = true;
  // Changed so that a camera still following its split settings would move to 5.
  cam_.mSplitInfo.mPosHorizDist = 5.0f;
  cam_.UpdateCameraInfo(16);
  EXPECT_EQ(cam_.mCurrentInfo.mPosHorizDist, 1.0f);
}

TEST_F(ChaseCameraTest, TheCameraSitsBehindItsLanePointAndLooksAhead) {
  // Current and split settings are equal, so the update has nothing to change, and zero heights
  // and skew leave just the 2 m behind the lane point.
  cam_.mCurrentInfo = cam_.mSplitInfo = {2.0f, 0.0f, 0.0f, 0.0f};
  cam_.mLookAhead = 1.0f;
  cam_.Update(16);
  // Read after the update, since the camera is placed from the lane point as it is then.
  const hmVector3 l = cam_.mLanePos.mPos;
  const hmVector3 a = track_.GetLanePos(cam_.mLanePos, 1.0f).mPos;
  const hmVector3& p = cam_.GetPos(false);
  EXPECT_NEAR(hmDistance(hmVector3(p.x, 0, p.z), hmVector3(l.x, 0, l.z)), 2.0f, 1e-4f);
  // The target's vertical distance is 0 here, so the 0.5 above the point ahead is added by the
  // camera itself.
  EXPECT_NEAR(cam_.GetTarget(false).y, a.y + 0.5f, 1e-5f);
  // Straight behind: the lane point lies between the camera and the target.
  const hmVector3 toL = l - p, toA = a - p;
  // A positive dot product means that the lane point and the point ahead lie on the same side of
  // the camera.
  EXPECT_GT(toL.x * toA.x + toL.z * toA.z, 0.0f);
}

class CameraSettingsTest : public attribtest::AttribTest {};

TEST_F(CameraSettingsTest, ATracksSettingsStayForALaterTrackWithout) {
  // The settings are globals that ReadTrackSettings changes in place, so they are copied here and
  // put back at the end for the tests that follow.
  const RcChaseCameraSplitSettings saved[3] = {gRcChaseCameraSettings[0], gRcChaseCameraSettings[1],
                                               gRcChaseCameraSettings[2]};
  const float savedWeight = gRcChaseCameraDefaultTargetHeightWeight;
  EXPECT_FLOAT_EQ(gRcChaseCameraSettings[0].mPosHorizDist, 2.55f);
  // The collection is named after the track number, 26, and gives just three values. Index 0 is
  // the full-screen set, 1 the half and 2 the quarter. This is an ASSERT, but it comes before any
  // global is changed.
  ASSERT_TRUE(Load(Write(R"(
class mg_rccars
collection mg_rccars rccars_track26
float[] camera_full_poshorizdist = 3.5
float[] camera_safe_lane2_quarter_posvertdist = 0.9
float[] camera_target_heightweight = 0.4
)")));
  RcChaseCamera::ReadTrackSettings(26);
  EXPECT_FLOAT_EQ(gRcChaseCameraSettings[0].mPosHorizDist, 3.5f);
  EXPECT_FLOAT_EQ(gRcChaseCameraSettings[2].mSafePosVertDist[2], 0.9f);
  EXPECT_FLOAT_EQ(gRcChaseCameraDefaultTargetHeightWeight, 0.4f);
  EXPECT_FLOAT_EQ(gRcChaseCameraSettings[1].mLookAhead, 3.0f) << "missing values keep theirs";
  // Track 23 has no collection, and reading it does not restore the defaults, so the values of
  // track 26 stay in force.
  RcChaseCamera::ReadTrackSettings(23);
  EXPECT_FLOAT_EQ(gRcChaseCameraSettings[0].mPosHorizDist, 3.5f) << "no collection: kept";
  // The checks above are EXPECTs, which do not end the test, so a failed one still gets this far
  // and the settings are restored.
  for (int s = 0; s < 3; ++s) gRcChaseCameraSettings[s] = saved[s];
  gRcChaseCameraDefaultTargetHeightWeight = savedWeight;
}

}  // namespace
