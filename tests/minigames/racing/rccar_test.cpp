// The car on its lane over the physics world: laps and progress at a known
// speed, fall-off recovery, lane switches and their locks, place speeds,
// boosts, abilities and the tilt limit.
#include <cmath>

#include "racing_world.h"

namespace {

using racingtest::RacingWorldTest;

class CarTest : public RacingWorldTest {
 protected:
  // Holds the car at (just under) 9 m/s for a frame.
  static void Hold(RcCar& car) {
    car.GetSpeedManager().HardSpeedSet(9.0f);
    car.Accelerate(1.0f);
  }
  float LaneLength(int lane) const {
    float length = 0.0f;
    const RcLane& l = track_->GetLane(lane);
    for (int j = 0; j < l.mNumPoints; ++j) length += l.mSegmentLengths[j];
    return length;
  }
};

TEST_F(CarTest, StartsBehindTheLineOnItsLane) {
  MakeTrack();
  for (int slot = 0; slot < 6; ++slot) AddCar(slot, 6);
  for (int slot = 0; slot < 6; ++slot) {
    const RcCar& car = *cars_[static_cast<size_t>(slot)];
    // Slot mod 5 names the lane; slot 4 names none of the four and starts
    // on lane 0 too. Slots past the last lane start further back.
    const int laneIndex = slot % 5 < 4 ? slot % 5 : slot % 4;
    EXPECT_EQ(car.GetLanePos().mLane, laneIndex) << slot;
    EXPECT_EQ(car.GetLanePos().mSegment, 39);
    const float back = slot > 3 ? 1.2f : 0.8f;
    const RcLane& lane = track_->GetLane(laneIndex);
    EXPECT_NEAR(car.GetLanePos().mFraction, (lane.mSegmentLengths[39] - back) / lane.mSegmentLengths[39], 1e-4f)
        << slot;
    EXPECT_NEAR(car.GetPos().y, 0.15f, 1e-3f) << "the ground under it, raised";
  }
}

TEST_F(CarTest, LapsFollowTheLaneLengthAtNineMetresASecond) {
  MakeTrack();
  RcCar& car = AddCar(0);
  const float length = LaneLength(0);
  const float perFrame = 9.0f * 0.016f;
  // The line is 0.8 m ahead at the start; lap k is counted once the car has
  // gone 0.8 + (k - 1) lane lengths.
  int frame = 0;
  for (int lap = 1; lap <= 3; ++lap) {
    const int due = static_cast<int>(std::ceil((0.8f + (lap - 1) * length) / perFrame));
    while (car.GetCurrentLap() < lap && frame < 5000) {
      Hold(car);
      Frame(16);
      ++frame;
    }
    EXPECT_NEAR(frame, due, 1) << "lap " << lap;
    EXPECT_EQ(car.GetHighestLap(), lap);
    // Progress: eight markers a lap, the car just past the start line, half
    // a marker before the first of the lap.
    EXPECT_NEAR(car.GetRaceProgress(), 8.0f * lap + 0.5f, 0.05f) << "lap " << lap;
  }
  // Half a lap on: four markers more.
  for (int i = 0; i < static_cast<int>(length / 2.0f / perFrame); ++i) {
    Hold(car);
    Frame(16);
  }
  EXPECT_NEAR(car.GetRaceProgress(), 8.0f * 3 + 4.5f, 0.1f);
  EXPECT_NEAR(hmDistanceXZ(car.GetActualPos(), car.GetLanePos().mPos), 0.0f, 0.3f) << "the chassis follows";
}

TEST_F(CarTest, BackOverTheLineLowersTheLapButNotTheHighest) {
  // The speed never goes below 0, so a car goes back over the line by
  // switching where the line slants: lane 3 starts three points (of 40)
  // ahead, so the line from lane 0's start (10, 0) to lane 3's (10.25,
  // -5.22) meets lane 1 (radius 10.5) at (10.13, -2.76), 15.2 degrees on.
  lastLaneStartAhead_ = 3;
  MakeTrack();
  RcCar& car = AddCar(0);
  for (int frame = 0; frame < 100 && car.GetCurrentLap() < 1; ++frame) {
    Hold(car);
    Frame(16);
  }
  ASSERT_EQ(car.GetCurrentLap(), 1);
  ASSERT_EQ(car.GetLanePos().mSegment, 0);
  ASSERT_TRUE(car.CanSwitchLanes(false));
  car.SwitchLanes(false);
  Hold(car);
  Frame(16);
  // Beside it on lane 1, about 2 degrees on: behind that lane's part of the line.
  EXPECT_EQ(car.GetLanePos().mLane, 1);
  EXPECT_EQ(car.GetLanePos().mSegment, 0);
  EXPECT_EQ(car.GetCurrentLap(), 0);
  EXPECT_EQ(car.GetHighestLap(), 1);
  // On to lane 1's line: the same lap once more, no new highest.
  for (int frame = 0; frame < 100 && car.GetCurrentLap() < 1; ++frame) {
    Hold(car);
    Frame(16);
  }
  EXPECT_EQ(car.GetCurrentLap(), 1);
  EXPECT_EQ(car.GetHighestLap(), 1);
  EXPECT_EQ(car.GetLanePos().mSegment, 1) << "15.2 degrees on, in the second 9-degree segment";
}

class FallOffTest : public CarTest, public ::testing::WithParamInterface<std::pair<float, float>> {};

TEST_P(FallOffTest, TheCarIsPutBackOnTheGroundAtRest) {
  const float laneY = GetParam().first, floorY = GetParam().second;
  MakeTrack(4, 40, laneY, floorY);
  RcCar& car = AddCar(0);
  car.GetSpeedManager().HardSpeedSet(9.0f);
  car.Update(16);
  EXPECT_NEAR(car.GetPos().y, floorY + 0.2f, 0.02f);
  // Put back at speed 0; this frame's throttle-free step leaves it there.
  EXPECT_EQ(car.GetSpeedManager().GetSpeed(), 0.0f);
}

// More than 2.0 under its lane; under -1.0.
INSTANTIATE_TEST_SUITE_P(BelowTheLaneOrTheWorld, FallOffTest,
                         ::testing::Values(std::make_pair(2.5f, 0.0f), std::make_pair(-3.0f, -1.5f)));

TEST_F(CarTest, ASwitchTakesItsTimeAndCanBeTurnedBack) {
  MakeTrack();
  RcCar& car = AddCar(1);
  Frame(16);
  ASSERT_TRUE(car.CanSwitchLanes(false));
  car.SwitchLanes(false);
  EXPECT_EQ(car.GetLanePos().mLane, 2);
  EXPECT_EQ(car.GetSwitchOriginLanePos().mLane, 1);
  EXPECT_EQ(car.GetSwitchTime(), 305);
  EXPECT_FALSE(car.CanSwitchLanes(false)) << "during a switch";
  EXPECT_FALSE(car.CanSwitchLanes(true)) << "during a switch";
  car.SwitchLanes(false);
  EXPECT_EQ(car.GetSwitchTime(), 305) << "the way it already goes";
  for (int t = 0; t < 100; t += 10) Frame(10);
  EXPECT_EQ(car.GetSwitchTime(), 205);
  car.SwitchLanes(true);
  EXPECT_EQ(car.GetLanePos().mLane, 1);
  EXPECT_EQ(car.GetSwitchTime(), 100) << "305 - 205";
  for (int t = 0; t < 100; t += 10) Frame(10);
  EXPECT_FALSE(car.IsSwitchingLanes());
  // Each switch locks the side it left for 300 ms: the lower side from the
  // first (100 ms left), the higher from the turn back (200 ms left).
  EXPECT_EQ(car.GetLaneLock(true), 100);
  EXPECT_EQ(car.GetLaneLock(false), 200);
  EXPECT_FALSE(car.CanSwitchLanes(true));
  EXPECT_FALSE(car.CanSwitchLanes(false));
  for (int t = 0; t < 100; t += 10) Frame(10);
  EXPECT_TRUE(car.CanSwitchLanes(true));
  EXPECT_FALSE(car.CanSwitchLanes(false));
  for (int t = 0; t < 100; t += 10) Frame(10);
  EXPECT_TRUE(car.CanSwitchLanes(false));
}

TEST_F(CarTest, NoSwitchPastTheOuterLanes) {
  MakeTrack();
  RcCar& inner = AddCar(0);
  RcCar& outer = AddCar(3);
  Frame(16);
  EXPECT_FALSE(inner.CanSwitchLanes(true));
  EXPECT_FALSE(outer.CanSwitchLanes(false));
  inner.SwitchLanes(true);
  outer.SwitchLanes(false);
  EXPECT_FALSE(inner.IsSwitchingLanes());
  EXPECT_FALSE(outer.IsSwitchingLanes());
  EXPECT_EQ(inner.GetLanePos().mLane, 0);
  EXPECT_EQ(outer.GetLanePos().mLane, 3);
}

TEST_F(CarTest, PlacesSetTheirSpeedsAQuarterSecondLater) {
  MakeTrack();
  const float speeds[8] = {9.0f, 9.75f, 10.5f, 11.25f, 11.75f, 12.0f, 12.25f, 12.25f};
  for (int place = 1; place <= 7; ++place) {
    RcCar& car = AddCar(place % 4);
    car.SetCurPlacement(place);
    car.Update(125);
    EXPECT_EQ(car.GetSpeedManager().GetTargetSpeed(), 9.0f) << place;
    car.Update(125);
    EXPECT_EQ(car.GetSpeedManager().GetTargetSpeed(), speeds[place]) << place;
    car.SetCurPlacement(0);
    car.Update(250);
    EXPECT_EQ(car.GetSpeedManager().GetTargetSpeed(), 9.0f) << place;
    cars_.clear();
  }
  // Right beside a leading median car the target stays 9.0, set after 100 ms.
  RcCar& leader = AddCar(0);
  RcCar& follower = AddCar(0, 8);
  race_.median = &leader;
  follower.SetCurPlacement(3);
  follower.Update(100);
  EXPECT_EQ(follower.GetSpeedManager().GetTargetSpeed(), 9.0f);
}

TEST_F(CarTest, BoostsNeedNitroAndWaitOutTheNitroCooldown) {
  MakeTrack();
  RcCar& car = AddCar(0);
  EXPECT_TRUE(car.Boost(true, 0));
  EXPECT_FLOAT_EQ(car.GetNitro(), 3.5f);
  EXPECT_FALSE(car.Boost(false, 0)) << "within 500 ms of a nitro boost";
  EXPECT_FALSE(car.Boost(true, 0));
  car.Update(500);
  EXPECT_TRUE(car.Boost(false, 0));
  EXPECT_TRUE(car.Boost(false, 0)) << "a plain boost starts no cooldown";
  // Down to 0.8, then 1.9 s of refill at 0.3 a second: 1.37.
  EXPECT_TRUE(car.Boost(true, 0));
  car.Update(500);
  EXPECT_TRUE(car.Boost(true, 0));
  for (int t = 0; t < 1900; t += 100) car.Update(100);
  EXPECT_NEAR(car.GetNitro(), 1.37f, 0.01f);
  EXPECT_FALSE(car.Boost(true, 0));
  for (int t = 0; t < 500; t += 100) car.Update(100);
  EXPECT_TRUE(car.Boost(true, 0));
}

TEST_F(CarTest, AbilitiesRaiseTheTargetAndTheNitro) {
  MakeTrack();
  RcCar& car = AddCar(0);
  car.SetAbilities(true, true, false, false);
  EXPECT_EQ(car.GetSpeedManager().GetTargetSpeed(), 10.0f);
  EXPECT_EQ(car.GetNitroMax(), 8.0f);
  EXPECT_EQ(car.GetNitro(), 8.0f);
  car.SetAbilities(false, false, true, true);
  EXPECT_EQ(car.GetSpeedManager().GetTargetSpeed(), 9.75f);
  EXPECT_EQ(car.GetNitroMax(), 5.0f);
  EXPECT_TRUE(car.HasBoostOffLineAbility());
  EXPECT_TRUE(car.HasZapUpgrade());
}

TEST_F(CarTest, TheTiltIsHeldAtThreeQuarters) {
  MakeTrack();
  RcCar& car = AddCar(0);
  hmMatrix4 leaning(0.6f, -0.8f, 0.0f, 0.0f, 0.8f, 0.6f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 2.0f, 3.0f, 1.0f);
  EXPECT_NEAR(RcCar::GetTiltMagnitude(leaning), 0.8f, 1e-6f);
  hmMatrix4 out;
  EXPECT_TRUE(car.ClampCarMat(leaning, out, false));
  EXPECT_NEAR(RcCar::GetTiltMagnitude(out), 0.75f, 1e-5f);
  EXPECT_GT(out(1, 0), 0.0f) << "leaning the same way";
  EXPECT_EQ(out(3, 0), 1.0f);
  EXPECT_EQ(out(3, 2), 3.0f);
  hmMatrix4 upright;
  hmSetIdentity(upright);
  EXPECT_FALSE(car.ClampCarMat(upright, out, false));
  hmMatrix4 upsideDown(1, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1);
  EXPECT_TRUE(car.ClampCarMat(upsideDown, out, false));
  EXPECT_NEAR(out(1, 1), 1.0f, 1e-6f) << "rebuilt upright";
}

}  // namespace
