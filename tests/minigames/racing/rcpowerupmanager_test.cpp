// Powerup pickups: the place table's shares, the one firecracker, the sprint,
// the pickup test, respawns, a full record table and stale handles.
#include <cmath>

#include "foundation/math/trig.h"
#include "racing_world.h"

namespace {

using racingtest::MarkerRow;
using racingtest::RacingWorldTest;

// Within four standard deviations of n draws at probability p.
void ExpectShare(int count, int n, float p, const char* what) {
  // The count is treated as binomial. For 3000 draws at 2/3 the mean is 2000 and the deviation
  // about 25.8, so counts within about 104 of the mean pass.
  const double mean = n * static_cast<double>(p);
  const double sd = std::sqrt(n * static_cast<double>(p) * (1.0 - p));
  EXPECT_LE(std::fabs(count - mean), 4.0 * sd + 0.5) << what << ": " << count << " of " << n << " at " << p;
}

TEST(PowerupTableTest, DrawsFollowTheTableByPlace) {
  RcPowerupManager m;
  // The fixed seed makes the draws repeat, so a share that passes once does not fail by chance on
  // a later run.
  Vorn::Math::SeedRandom(12345);
  const int n = 10000;
  for (int place = 0; place < 8; ++place) {
    // Larger than the six columns of the table, so that types outside it can be counted too.
    int counts[9] = {};
    for (int i = 0; i < n; ++i) ++counts[m.SelectPowerupType(place)];
    // Places 4 to 7 share the table's last row used here, so eight places read five rows.
    const int row = place < 4 ? place : 4;
    for (int t = 0; t < 6; ++t) {
      const float p = RcPowerupManager::sPowerupProbs[row][t];
      if (p == 0.0f) {
        EXPECT_EQ(counts[t], 0) << "place " << place << " type " << t;
      } else {
        ExpectShare(counts[t], n, p, "place share");
      }
    }
    EXPECT_EQ(counts[RC_POWERUP_TORNADO], 0);
  }
}

class PowerupTest : public RacingWorldTest {
 protected:
  // A track whose pickup markers stand relative to car 0's place on the grid.
  RcCar& TrackWithPickups(const std::vector<std::pair<hmVector3, int>>& offsets, RcPowerupType setup = RC_POWERUP_RANDOM) {
    // The order matters: the car must be on the grid before the markers are made, since their
    // positions are offsets from it, and the markers must be on the track before Initialize reads
    // the pickups from them.
    MakeTrack();
    RcCar& car = AddCar(0);
    std::vector<MarkerRow> rows = racingtest::CircleProgressMarkers(8, 40);
    for (const auto& [offset, strip] : offsets) {
      const hmVector3 at = car.GetPos() + offset;
      // The third value is the warning strip that belongs to the pickup.
      rows.push_back({'P', 0, strip, {at.x, at.y, at.z}});
    }
    pickupMarkers_.reset(racingtest::NewMarkerSet(rows));
    track_->BuildProgressMarkers(pickupMarkers_.get(), nullptr);
    powerups_.reset(new RcPowerupManager);
    race_.powerups = powerups_.get();
    // Track 26 takes its pickups from the marker set rather than from the database. The setup
    // argument picks how types are handed out: at random, one fixed type, or no pickups at all.
    powerups_->Initialize(hmVector3(0, 0, 0), 26, setup, false);
    return car;
  }
  std::unique_ptr<MarkerSetAsset> pickupMarkers_;
};

TEST_F(PowerupTest, ThePickupTestIsAHeightBandAndARadius) {
  // The first pickup is straight below the car, so only the height band can refuse it; the second
  // is level with the car, so only the radius decides.
  RcCar& car = TrackWithPickups({{hmVector3(0.0f, -0.35f, 0.0f), 0}, {hmVector3(0.19f, 0.0f, 0.0f), 1}});
  ASSERT_EQ(powerups_->GetLocationCount(), 2);
  EXPECT_TRUE(powerups_->ArePickupsDisabled() == false);
  // The first update fills the locations at once, raising each one's strip and drawing its shadow.
  powerups_->Update(16);
  EXPECT_TRUE(race_.strips[0]);
  EXPECT_TRUE(race_.strips[1]);
  EXPECT_EQ(race_.shadows, 2);
  // (0.1 + 0.1)^2 = 0.04 > 0.19^2 = 0.0361: hit; 0.35 below is out of the band.
  const GUID got = powerups_->PickupPowerup(&car, 0.1f);
  ASSERT_NE(got, GUID_BAD);
  // Locations are filled in order from an empty table, so record 1 belongs to location 1.
  EXPECT_EQ(got.GetSlot(), 1);
  EXPECT_LE(powerups_->GetPowerupType(got), RC_POWERUP_THUMBTACKS);
  EXPECT_TRUE(race_.strips[0]);
  EXPECT_FALSE(race_.strips[1]);
  EXPECT_EQ(powerups_->PickupPowerup(&car, 0.1f), GUID_BAD) << "only the one below is left";
  // The locations found their lane and progress on the track.
  EXPECT_EQ(powerups_->GetLocation(1).mLane, 0);
  EXPECT_GT(powerups_->GetLocation(1).mProgress, 8.0f);
}

TEST_F(PowerupTest, ATakenLocationRefillsAtTheNextRespawnPass) {
  RcCar& car = TrackWithPickups({{hmVector3(0, 0, 0), 0}});
  powerups_->Update(16);
  ASSERT_NE(powerups_->PickupPowerup(&car, 0.1f), GUID_BAD);
  int ms = 0;
  // Steps of 1 ms measure the interval exactly, and the 5000 ms limit ends the loop if the pickup
  // never returns.
  while (!race_.strips[0] && ms < 5000) {
    powerups_->Update(1);
    ++ms;
  }
  // The pass in the first update restarted the timer at 4000 or 4001 ms.
  EXPECT_GE(ms, 4000);
  EXPECT_LE(ms, 4001);
  // A pickup lying on the track has no type yet; the type is settled when a car takes it.
  EXPECT_EQ(powerups_->GetPowerup(powerups_->GetLocation(0).mPowerup).mType, RC_POWERUP_WAITING);
}

TEST_F(PowerupTest, TheSprintHandsOutNitro) {
  RcCar& car = TrackWithPickups({{hmVector3(0, 0, 0), 0}}, RC_POWERUP_NITRO);
  for (int i = 0; i < 20; ++i) {
    // Filling the location directly avoids waiting for the respawn timer, and the release below
    // gives the record back for the next round.
    powerups_->ActivatePowerup(0);
    const GUID g = powerups_->PickupPowerup(&car, 0.1f);
    EXPECT_EQ(powerups_->GetPowerupType(g), RC_POWERUP_NITRO);
    powerups_->ReleasePowerup(g);
  }
}

TEST_F(PowerupTest, OneFirecrackerAtATime) {
  RcCar& car = TrackWithPickups({{hmVector3(0, 0, 0), 0}});
  Vorn::Math::SeedRandom(99);
  // The leader draws firecrackers one time in ten; take pickups until one.
  GUID firecracker = GUID_BAD;
  // At one draw in ten, 200 tries all miss with a chance of about 7 in 10 billion.
  for (int i = 0; i < 200 && firecracker == GUID_BAD; ++i) {
    powerups_->ActivatePowerup(0);
    const GUID g = powerups_->PickupPowerup(&car, 0.1f);
    if (powerups_->GetPowerupType(g) == RC_POWERUP_FIRECRACKER) {
      // The firecracker is deliberately not released, so it stays out during the draws below.
      firecracker = g;
    } else {
      powerups_->ReleasePowerup(g);
    }
  }
  ASSERT_NE(firecracker, GUID_BAD);
  EXPECT_TRUE(powerups_->IsFirecrackerOnTrack());
  EXPECT_EQ(powerups_->GetPowerup(firecracker.GetSlot()).mLife, 20000);
  // While it is out the leader's firecracker draws are drawn again: shield
  // and thumbtacks share the rest, 0.6 : 0.3.
  const int n = 3000;
  int counts[9] = {};
  for (int i = 0; i < n; ++i) {
    powerups_->ActivatePowerup(0);
    const GUID g = powerups_->PickupPowerup(&car, 0.1f);
    ++counts[powerups_->GetPowerupType(g)];
    powerups_->ReleasePowerup(g);
  }
  EXPECT_EQ(counts[RC_POWERUP_FIRECRACKER], 0);
  // Drawing again keeps the ratio of the other types: 0.6 / (0.6 + 0.3) is 2/3, about 2000 of the
  // 3000.
  ExpectShare(counts[RC_POWERUP_SHIELD], n, 2.0f / 3.0f, "shield");
  ExpectShare(counts[RC_POWERUP_THUMBTACKS], n, 1.0f / 3.0f, "thumbtacks");
  // A firecracker cannot be used; it stays with the car.
  car.SetCurPowerup(firecracker, false, false, false);
  // The refusal leaves the handle in place, unlike a stale handle, which UsePowerup takes from the
  // car.
  EXPECT_FALSE(powerups_->UsePowerup(&car));
  EXPECT_EQ(car.GetCurPowerup(), firecracker);
  powerups_->ClearFirecrackerFlag();
  EXPECT_FALSE(powerups_->IsFirecrackerOnTrack());
}

TEST_F(PowerupTest, WithEveryRecordInUseNoPickupAppears) {
  TrackWithPickups({{hmVector3(0, 0, 0), 0}});
  // No update has run, so the table starts empty and the records come out as 0, 1, 2 and so on.
  // Each call takes a new record even though the location is already filled.
  for (int i = 0; i < RcPowerupManager::kNumPowerups; ++i) EXPECT_EQ(powerups_->ActivatePowerup(0), i);
  // The calls above raised the strip, so it is lowered by hand to show whether the failing call
  // raises it again.
  race_.strips[0] = false;
  EXPECT_EQ(powerups_->FindEmptySlot(), RcPowerupManager::kNoRecord);
  EXPECT_EQ(powerups_->ActivatePowerup(0), RcPowerupManager::kNoRecord);
  EXPECT_FALSE(race_.strips[0]) << "no pickup, no strip";
}

TEST_F(PowerupTest, StaleHandlesReadAsNoneAndClearTheCar) {
  RcCar& car = TrackWithPickups({{hmVector3(0, 0, 0), 0}});
  powerups_->Update(16);
  const GUID held = powerups_->PickupPowerup(&car, 0.1f);
  ASSERT_NE(held, GUID_BAD);
  // The test keeps its copy of the handle, which must stop matching once the record is released.
  powerups_->ReleasePowerup(held);
  EXPECT_EQ(powerups_->GetPowerupType(held), RC_POWERUP_NONE);
  EXPECT_EQ(powerups_->GetPowerupType(GUID_BAD), RC_POWERUP_NONE);
  // Handles that were never given out must read as none too.
  EXPECT_EQ(powerups_->GetPowerupType(GUID(3, 39)), RC_POWERUP_NONE);
  EXPECT_EQ(powerups_->GetPowerupType(GUID(3, 500)), RC_POWERUP_NONE);
  // SetCurPowerup accepts the stale handle; it is UsePowerup that finds it out, refuses and clears
  // the car.
  car.SetCurPowerup(held, false, false, false);
  EXPECT_FALSE(powerups_->UsePowerup(&car));
  EXPECT_EQ(car.GetCurPowerup(), GUID_BAD);
}

TEST_F(PowerupTest, UsingAPowerupFreesItsRecord) {
  // A fixed shield keeps the test certain, since a random draw could give a firecracker, which
  // cannot be used.
  RcCar& car = TrackWithPickups({{hmVector3(0, 0, 0), 0}}, RC_POWERUP_SHIELD);
  powerups_->Update(16);
  const GUID held = powerups_->PickupPowerup(&car, 0.1f);
  car.SetCurPowerup(held, false, false, false);
  EXPECT_TRUE(powerups_->UsePowerup(&car));
  EXPECT_EQ(car.GetCurPowerup(), GUID_BAD);
  EXPECT_FALSE(powerups_->IsActive(held.GetSlot()));
}

TEST_F(PowerupTest, NoSetUpNoPickups) {
  TrackWithPickups({{hmVector3(0, 0, 0), 0}}, RC_POWERUP_NONE);
  EXPECT_EQ(powerups_->GetLocationCount(), 0);
  EXPECT_TRUE(powerups_->ArePickupsDisabled());
  // 5000 ms is longer than the respawn interval of about 4000 ms, so a respawn pass would have
  // shown itself by now.
  powerups_->Update(5000);
  EXPECT_FALSE(race_.strips[0]);
}

TEST_F(PowerupTest, TheAIFindsTheNextLocationAhead) {
  // Three locations on lane 0 of the grid's segment and further round.
  TrackWithPickups({{hmVector3(0, 0, 0), 0}});
  const RcPowerupLocation& grid = powerups_->GetLocation(0);
  // Half a unit before the location it lies ahead; half a unit past it nothing does, and the
  // search wraps round to the smallest progress.
  EXPECT_EQ(powerups_->GetNearbyPowerupLane(0, grid.mProgress - 0.5f), &grid);
  EXPECT_EQ(powerups_->GetNearbyPowerupLane(1, grid.mProgress + 0.5f), &grid) << "wrapping to the first";
  EXPECT_EQ(powerups_->GetNearbyPowerupLane(3, grid.mProgress - 0.5f), nullptr) << "two lanes off";
  // Once locked, a location is passed over in the search. It is the only one on this track, so
  // nothing is left to find.
  powerups_->LockOn(2, powerups_->GetNearbyPowerupLane(0, 0.0f));
  EXPECT_EQ(powerups_->GetNearbyPowerupLane(0, 0.0f), nullptr) << "locked";
}

}  // namespace
