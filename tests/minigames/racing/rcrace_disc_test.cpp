// The race's objects on the test disc's track 26: the track loads from its
// archives, four cars under a test driver race three laps with lane switches
// and contacts, their laps fall when the lane lengths say, and a second run
// repeats the first exactly. Also: pickups placed from the database for a
// track without marker sets, and a track whose files are not there.
#include <cmath>
#include <cstring>

#include "racing_disc.h"

#ifdef BRISKO_RACING_DISC_DIR

namespace {

using racingtest::RacingDiscTest;

constexpr int kFrameMs = 16;
constexpr int kLaps = 3;

class RaceDiscTest : public RacingDiscTest {
 protected:
  float LaneLength(int lane) const {
    float length = 0.0f;
    const RcLane& l = track_->GetLane(lane);
    for (int j = 0; j < l.mNumPoints; ++j) length += l.mSegmentLengths[j];
    return length;
  }

  // Runs the race to every car's finish; returns the frame of each car's
  // start-line crossings and the cars' positions, frame by frame, as bytes.
  std::vector<uint8_t> Race(std::vector<std::vector<int>>* crossings) {
    StartRace();
    EXPECT_TRUE(trackLoaded_) << testboot::Printed();
    if (!trackLoaded_) return {};
    powerups_->Initialize(hmVector3(0, 0, 0), 26, RC_POWERUP_RANDOM, false);
    for (int slot = 0; slot < 4; ++slot) AddCar(slot);
    crossings->assign(4, {});
    std::vector<uint8_t> trace;
    int bumps = 0;
    for (int frame = 1; frame <= 3000; ++frame) {
      bool running = false;
      for (size_t i = 0; i < cars_.size(); ++i) {
        RcCar& car = *cars_[i];
        if (car.GetHighestLap() > kLaps) continue;
        running = true;
        // The test driver: full throttle held at 9 m/s; car 1 cuts in on
        // car 0 beside it at 160 ms (and is thrown back out: car 0 cannot
        // give way) and tries again after five seconds; car 2 moves up to the
        // outer lane after three seconds.
        car.GetSpeedManager().HardSpeedSet(9.0f);
        car.Accelerate(1.0f);
        const int t = frame * kFrameMs;
        if (i == 1 && (t == 160 || t == 5008) && car.CanSwitchLanes(true)) car.SwitchLanes(true);
        if (i == 2 && t == 3008 && car.CanSwitchLanes(false)) car.SwitchLanes(false);
      }
      if (!running) break;
      Frame(kFrameMs);
      for (size_t i = 0; i < cars_.size(); ++i) {
        const RcCar& car = *cars_[i];
        if (static_cast<int>((*crossings)[i].size()) < car.GetHighestLap()) (*crossings)[i].push_back(frame);
        const hmVector3 p = car.GetActualPos();
        const float v[4] = {p.x, p.y, p.z, car.GetRaceProgress()};
        const auto* bytes = reinterpret_cast<const uint8_t*>(v);
        trace.insert(trace.end(), bytes, bytes + sizeof v);
      }
    }
    for (const auto& car : cars_) bumps += car->GetBumps();
    bumps_ = bumps;
    EndRace();
    return trace;
  }
  int bumps_ = 0;
};

TEST_F(RaceDiscTest, FourCarsRaceThreeLapsAndTheRunRepeats) {
  std::vector<std::vector<int>> crossings;
  const std::vector<uint8_t> first = Race(&crossings);
  ASSERT_FALSE(first.empty());
  // Cars 0 and 3 keep their lanes (nothing can push the inner and outer car
  // off them): crossing k comes when 0.8 m and k - 1 laps of their lane are
  // driven at 9 m/s.
  StartRace();
  const float lengths[2] = {LaneLength(0), LaneLength(3)};
  EndRace();
  for (int which = 0; which < 2; ++which) {
    const std::vector<int>& c = crossings[static_cast<size_t>(which == 0 ? 0 : 3)];
    ASSERT_EQ(c.size(), static_cast<size_t>(kLaps + 1)) << which;
    for (int k = 1; k <= kLaps + 1; ++k) {
      const float metres = 0.8f + static_cast<float>(k - 1) * lengths[which];
      const int due = static_cast<int>(std::ceil(metres / (9.0f * kFrameMs / 1000.0f)));
      EXPECT_NEAR(c[static_cast<size_t>(k - 1)], due, 1) << "car " << (which == 0 ? 0 : 3) << " crossing " << k;
    }
  }
  // The switching cars finish too, and the cut-in touched.
  EXPECT_EQ(crossings[1].size(), static_cast<size_t>(kLaps + 1));
  EXPECT_EQ(crossings[2].size(), static_cast<size_t>(kLaps + 1));
  EXPECT_GT(bumps_, 0);

  std::vector<std::vector<int>> again;
  const std::vector<uint8_t> second = Race(&again);
  EXPECT_EQ(again, crossings);
  ASSERT_EQ(second.size(), first.size());
  EXPECT_EQ(std::memcmp(second.data(), first.data(), first.size()), 0) << "the second run differs";
}

TEST_F(RaceDiscTest, TheTrackLoadsFromItsArchives) {
  StartRace();
  ASSERT_TRUE(trackLoaded_) << testboot::Printed();
  EXPECT_EQ(track_->GetNumLanes(), 4);
  EXPECT_EQ(track_->GetLane(0).mNumPoints, 48);
  EXPECT_EQ(track_->GetNumProgressMarkers(), 8);
  EXPECT_EQ(track_->GetNumLaneMarkers(), 2);
  EXPECT_EQ(track_->GetLane(1).mNumHigherSwitchZones, 2);
  EXPECT_EQ(track_->GetLane(2).mNumLowerSwitchZones, 2);
  ASSERT_NE(track_->GetStripMarkerSet(), nullptr);
  EXPECT_EQ(track_->GetStripMarkerSet()->mCount, 3);
  powerups_->Initialize(hmVector3(0, 0, 0), 26, RC_POWERUP_RANDOM, false);
  EXPECT_EQ(powerups_->GetLocationCount(), 6);
  for (int k = 0; k < 6; ++k) EXPECT_EQ(powerups_->GetLocation(k).mWarningStrip, k);
  EXPECT_EQ(powerups_->GetLocation(1).mLane, 1);
}

TEST_F(RaceDiscTest, ATrackWithoutMarkersTakesItsPickupsFromTheDatabase) {
  StartRace();
  // Track 1 has no files on this disc: the track refuses it ...
  RcTrack missing;
  testboot::Printed().clear();
  EXPECT_FALSE(missing.Initialize(0.4f, hmVector3(0, 0, 0), physics_, 1));
  EXPECT_NE(testboot::Printed().find("rccartrack01"), std::string::npos) << testboot::Printed();
  // ... and the database places its pickups, without warning strips.
  powerups_->Initialize(hmVector3(0, 0, 0), 1, RC_POWERUP_RANDOM, false);
  ASSERT_EQ(powerups_->GetLocationCount(), 3);
  EXPECT_FALSE(powerups_->ArePickupsDisabled());
  const float expected[3][3] = {{8, 0.1f, -2}, {2.2f, 0.1f, -8.2f}, {-6.4f, 0.1f, -6.4f}};
  for (int k = 0; k < 3; ++k) {
    const RcPowerupLocation& l = powerups_->GetLocation(k);
    EXPECT_FLOAT_EQ(l.mPos.x, expected[k][0]);
    EXPECT_FLOAT_EQ(l.mPos.y, expected[k][1]);
    EXPECT_FLOAT_EQ(l.mPos.z, expected[k][2]);
    EXPECT_EQ(l.mWarningStrip, -1);
  }
  powerups_->Update(16);
  for (bool s : race_.strips) EXPECT_FALSE(s);
  // Tracks 23 to 26 take theirs from their marker sets, which track 23 has
  // not here; no collection for the track: no pickups either.
  powerups_->UnInitialize();
  powerups_->Initialize(hmVector3(0, 0, 0), 23, RC_POWERUP_RANDOM, false);
  EXPECT_TRUE(powerups_->ArePickupsDisabled());
  powerups_->UnInitialize();
  powerups_->Initialize(hmVector3(0, 0, 0), 22, RC_POWERUP_RANDOM, false);
  EXPECT_TRUE(powerups_->ArePickupsDisabled());
}

}  // namespace

#endif
