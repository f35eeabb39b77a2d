// What a car's powerups do to it and to others: refusals while carrying the
// firecracker or shielded, the zap's cut, nitro refills, the firecracker's
// beeps and handover, the patches under the car, and the wheels' turn.
#include <memory>

#include "foundation/math/trig.h"
#include "minigames/racing/rccarcollisionlistener.h"

#include "minigames/racing/rcpatchmanager.h"
#include "racing_world.h"

namespace {

using namespace racingtest;

// Adds patches and a powerup manager to the racing world. Tests draw real powerups through car 0
// and hand them to either car, so the records go through the same manager that the cars use.
class CarPowerupTest : public RacingWorldTest {
 protected:
  void SetUp() override {
    RacingWorldTest::SetUp();
    // Draw repeats random pickups until the wanted type comes up; the fixed seed makes each run
    // take the same tries.
    Vorn::Math::SeedRandom(108);
  }
  void TearDown() override {
    // The cars were given a pointer to patches_, a member of this class that is destroyed before
    // the base's cars_. Shutting the cars down here means they do so while the patches still
    // exist.
    for (auto& c : cars_) c->UnInitialize();
    RacingWorldTest::TearDown();
  }

  // Two cars and a pickup location at car 0's place on the grid.
  void MakeRace() {
    // The order matters: the cars need the track and the patches, the pickup row needs car 0's
    // position, and the powerup manager is initialized once the track knows the pickup location.
    MakeTrack();
    patches_.Initialize(hmVector3(0, 0, 0));
    race_.patches = &patches_;
    a_ = &AddPatchedCar(0, -1);
    b_ = &AddPatchedCar(1, -1);
    race_.order = {a_, b_};
    std::vector<MarkerRow> rows = CircleProgressMarkers(8, 40);
    const hmVector3 at = a_->GetPos();
    rows.push_back({'P', 0, 0, {at.x, at.y, at.z}});
    // Held in a member and not a local, so the marker set lasts as long as the fixture.
    pickupMarkers_.reset(NewMarkerSet(rows));
    track_->BuildProgressMarkers(pickupMarkers_.get(), nullptr);
    powerups_.reset(new RcPowerupManager);
    race_.powerups = powerups_.get();
    powerups_->Initialize(hmVector3(0, 0, 0), 26, RC_POWERUP_RANDOM, false);
  }
  RcCar& AddPatchedCar(int slot, int controller) {
    cars_.emplace_back(new RcCar);
    RcCar& car = *cars_.back();
    // A controller of -1 makes a computer car. A failed Initialize is reported with the captured
    // output, but the test goes on with the car.
    EXPECT_TRUE(car.Initialize(slot, 2, &patches_, RC_VEHICLE_BUGGY, false, RcCarVehicleInfo::GetInfo(RC_VEHICLE_BUGGY),
                               0, controller, true))
        << Printed();
    return car;
  }
  // A record of the wanted type taken at the pickup location by car 0 as
  // the leader (firecracker, shield, thumbtacks) or in third place.
  GUID Draw(RcPowerupType want) {
    // Placements count from 0, so 2 is third place. The type drawn depends on the place, and the
    // leader is not the one to ask for a zap or a nitro.
    const int place = want == RC_POWERUP_ZAP || want == RC_POWERUP_NITRO ? 2 : 0;
    a_->SetCurPlacement(place);
    for (int i = 0; i < 1000; ++i) {
      // The pickup before this one took what lay at location 0, so it is activated again for each
      // try.
      powerups_->ActivatePowerup(0);
      const GUID g = powerups_->PickupPowerup(a_, 0.1f);
      if (powerups_->GetPowerupType(g) == want) return g;
      // An unwanted record is given back before the next try, so failed draws do not pile up in
      // the manager.
      powerups_->ReleasePowerup(g);
    }
    ADD_FAILURE() << "no draw of type " << want;
    // ADD_FAILURE does not end the test, so the caller carries on with a bad GUID.
    return GUID_BAD;
  }

  RcPatchManager patches_;
  std::unique_ptr<MarkerSetAsset> pickupMarkers_;
  RcCar* a_ = nullptr;
  RcCar* b_ = nullptr;
};

TEST_F(CarPowerupTest, AFirecrackerCarrierReleasesAnyNewPowerupAtOnce) {
  MakeRace();
  const GUID fire = Draw(RC_POWERUP_FIRECRACKER);
  b_->SetCurPowerup(fire, true, true, true);
  ASSERT_TRUE(b_->IsFirecrackerOnboard());
  const GUID tacks = Draw(RC_POWERUP_THUMBTACKS);
  b_->SetCurPowerup(tacks, true, false, true);
  EXPECT_EQ(b_->GetCurPowerup(), fire);
  // Once released, the record's old GUID yields no type, which is how these tests tell that a
  // powerup is gone.
  EXPECT_EQ(powerups_->GetPowerupType(tacks), RC_POWERUP_NONE) << "released";
}

TEST_F(CarPowerupTest, AShieldKeepsOffZapsPatchesAndTheFirecrackerAndAddsUp) {
  MakeRace();
  b_->UseShield();
  EXPECT_EQ(b_->GetShieldTimer(), 5000);
  Frame(16);
  b_->UseShield();
  // A second shield adds its 5000 ms to what is left instead of restarting: 4984 + 5000 = 9984.
  EXPECT_EQ(b_->GetShieldTimer(), 5000 - 16 + 5000);

  b_->GetSpeedManager().HardSpeedSet(9.0f);
  b_->Zap(0, 0);
  EXPECT_EQ(b_->GetZapTimer(), 0);
  EXPECT_FLOAT_EQ(b_->GetSpeedManager().GetBaseSpeed(), 9.0f);
  // A zap that the shield stops leaves no interest either, so no camera or overlay would announce
  // it.
  EXPECT_TRUE(race_.interests.empty());

  const GUID fire = Draw(RC_POWERUP_FIRECRACKER);
  b_->SetCurPowerup(fire, true, true, true);
  EXPECT_EQ(b_->GetCurPowerup(), GUID_BAD) << "a shielded car takes no firecracker";

  // A tornado and thumbtacks of car 0 right under car 1.
  patches_.AddPatch(b_->GetPos(), 0.15f, 15000, RC_PATCH_TORNADO, 0);
  patches_.AddPatch(b_->GetPos(), 0.15f, 75000, RC_PATCH_THUMBTACKS, 0);
  Frame(16);
  // The patches must stay unused: a shielded car passes over them and leaves them for the next
  // one.
  EXPECT_FALSE(patches_.GetPatch(0)->mDone);
  EXPECT_FALSE(patches_.GetPatch(1)->mDone);
  EXPECT_EQ(b_->GetSpinTimer(), 0);
  EXPECT_FALSE(b_->IsSwitchingLanes());
}

TEST_F(CarPowerupTest, ThumbtacksSpinTheCarAndShowBothCarsTheOtherTornadoesStopIt) {
  MakeRace();
  patches_.AddPatch(b_->GetPos(), 0.15f, 75000, RC_PATCH_THUMBTACKS, 0);
  Frame(16);
  EXPECT_TRUE(patches_.GetPatch(0)->mDone);
  EXPECT_EQ(b_->GetSpinTimer(), 1500);
  // One entry is for the spun car's player and names the source, car 0. The other is for the
  // owner's player and names the target, car 1.
  ASSERT_EQ(race_.interests.size(), 2u);
  EXPECT_EQ(race_.interests[0].a, 1);
  EXPECT_EQ(race_.interests[0].source, 0);
  EXPECT_EQ(race_.interests[0].priority, 3);
  EXPECT_EQ(race_.interests[1].a, 0);
  EXPECT_EQ(race_.interests[1].target, 1);
  EXPECT_EQ(race_.interests[1].priority, 2);
  EXPECT_EQ(race_.interests[1].ms, 2000);

  // Clears out the used thumbtacks, so that the tornado added next is found at index 0.
  patches_.Update(16);
  patches_.AddPatch(b_->GetPos(), 0.15f, 15000, RC_PATCH_TORNADO, 0);
  b_->GetSpeedManager().HardSpeedSet(9.0f);
  Frame(16);
  EXPECT_TRUE(patches_.GetPatch(0)->mDone);
  EXPECT_TRUE(b_->IsSwitchingLanes()) << "blown onto a neighbour lane";
}

TEST_F(CarPowerupTest, AZapCutsTheSpeedOrStopsTheCarWhenItsSwitchEnds) {
  MakeRace();
  b_->GetSpeedManager().HardSpeedSet(9.0f);
  b_->Zap(0, 2);
  // A zap keeps 15 percent of the speed: 9 becomes 1.35.
  EXPECT_FLOAT_EQ(b_->GetSpeedManager().GetBaseSpeed(), 0.15f * 9.0f);
  EXPECT_EQ(b_->GetZapTimer(), 1750);
  ASSERT_EQ(race_.interests.size(), 1u);
  EXPECT_EQ(race_.interests[0].a, 1);
  EXPECT_EQ(race_.interests[0].source, 0);
  EXPECT_EQ(race_.interests[0].priority, 1);

  a_->GetSpeedManager().HardSpeedSet(9.0f);
  // During a lane switch the zap is only noted; the cut is put off until the car has arrived, and
  // then it is a full stop.
  a_->SwitchLanes(false);
  ASSERT_TRUE(a_->IsSwitchingLanes());
  a_->Zap(1, 0);
  EXPECT_TRUE(a_->IsStopAfterSwitch());
  EXPECT_FLOAT_EQ(a_->GetSpeedManager().GetBaseSpeed(), 9.0f) << "not cut during the switch";
  // 305 ms of switching take 20 frames of 16 ms, so 40 is ample and merely keeps a stuck switch
  // from looping for ever.
  for (int f = 0; f < 40 && a_->IsSwitchingLanes(); ++f) {
    a_->Accelerate(1.0f);
    Frame(16);
  }
  // One more frame gives the noted stop time to be applied after the switch.
  Frame(16);
  EXPECT_FALSE(a_->IsStopAfterSwitch());
  EXPECT_FLOAT_EQ(a_->GetSpeedManager().GetBaseSpeed(), 0.0f) << "stopped once on the new lane";
}

TEST_F(CarPowerupTest, NitroRefillsByThreeWholeUnitsUpToTheWholeMaximum) {
  MakeRace();
  // The fraction is dropped before adding 3, then the sum is held at 5. So 4.7 gives 4 + 3 = 7,
  // held at 5, and 1.2 gives 1 + 3 = 4.
  struct Case {
    float before, after;
  } cases[] = {{4.7f, 5.0f}, {1.2f, 4.0f}, {0.0f, 3.0f}, {5.0f, 5.0f}};
  for (const Case& c : cases) {
    a_->SetNitro(c.before);
    a_->DoNitroRecharge();
    EXPECT_FLOAT_EQ(a_->GetNitro(), c.after) << c.before;
  }
}

TEST_F(CarPowerupTest, AReceivedNitroIsAppliedAfterItsDelayAndReleased) {
  MakeRace();
  const GUID nitro = Draw(RC_POWERUP_NITRO);
  a_->SetCurPowerup(nitro, true, false, true);
  EXPECT_EQ(a_->GetActivationDelay(), 600);
  EXPECT_FALSE(a_->UsePowerup()) << "nothing while the delay runs";
  // Lowered from the full tank, where the cap of 5 would hide the three units.
  a_->SetNitro(1.0f);
  for (int f = 0; f < 37; ++f) Frame(16);  // 592 ms: the delay is at 8
  EXPECT_EQ(powerups_->GetPowerupType(nitro), RC_POWERUP_NITRO);
  // The 38th frame takes the delay from 8 past zero. -1 means that no delay is running. By then
  // the refill has brought 1.0 to about 1.18, whose whole part is still 1.
  Frame(16);
  EXPECT_EQ(a_->GetActivationDelay(), -1);
  EXPECT_NEAR(a_->GetNitro(), 4.0f, 0.02f) << "1 + refill, whole part 1, + 3";
  EXPECT_EQ(powerups_->GetPowerupType(nitro), RC_POWERUP_NONE);
}

TEST_F(CarPowerupTest, TheBeepQuickensWithTheFuseButNotBelowTwoHundredMs) {
  MakeRace();
  const GUID fire = Draw(RC_POWERUP_FIRECRACKER);
  a_->SetCurPowerup(fire, true, true, true);
  EXPECT_EQ(a_->GetFirecrackerBeepInterval(), 1000) << "no fuse yet";
  RcPowerup* p = powerups_->GetRecord(fire);
  ASSERT_NE(p, nullptr);
  // Having an effect is what counts as a burning fuse, so a made-up GUID is enough to make the
  // interval follow mLife.
  p->mEffect = GUID(5, 1);
  struct Case {
    int life, interval;
  } cases[] = {{20000, 1000}, {10000, 500}, {4000, 200}, {3999, 200}, {100, 200}};
  for (const Case& c : cases) {
    p->mLife = c.life;
    EXPECT_EQ(a_->GetFirecrackerBeepInterval(), c.interval) << c.life;
  }
  // The made-up effect is taken out again, so that cleaning up does not try to stop an effect that
  // never started.
  p->mEffect = GUID_BAD;
  // 4096 x (1 + 0.2 x 800 / 1000) = 4751.36 at the shortest interval.
  EXPECT_EQ(RcCar::GetBeepVolume(200), 4751);
  EXPECT_EQ(RcCar::GetBeepVolume(1000), 4096);
}

TEST_F(CarPowerupTest, TheFirecrackerGoesOverTwoHundredMsAfterATouch) {
  MakeRace();
  const GUID fire = Draw(RC_POWERUP_FIRECRACKER);
  a_->SetCurPowerup(fire, true, true, true);
  a_->TransferFirecracker(b_);
  // The touch just starts the timer. The attack is counted now, but the record changes cars when
  // the 200 ms are over.
  EXPECT_EQ(a_->GetHandoverTimer(), 200);
  EXPECT_EQ(a_->GetNumPowerupAttacks(), 1);
  a_->TransferFirecracker(b_);
  EXPECT_EQ(a_->GetNumPowerupAttacks(), 1) << "one handover at a time";
  for (int f = 0; f < 12; ++f) Frame(16);  // 192 ms: 8 left
  EXPECT_EQ(a_->GetCurPowerup(), fire);
  // The 13th frame brings the total to 208 ms and completes the handover.
  Frame(16);
  EXPECT_EQ(b_->GetCurPowerup(), fire);
  EXPECT_EQ(a_->GetCurPowerup(), GUID_BAD);
  EXPECT_EQ(b_->GetGiver(), 0);
  EXPECT_TRUE(b_->IsBadPowerupApplied()) << "a computer car was handed it";
  ASSERT_EQ(race_.interests.size(), 2u);
  for (const auto& i : race_.interests) {
    EXPECT_EQ(i.source, 0);
    EXPECT_EQ(i.target, 1);
    EXPECT_EQ(i.priority, 4);
    // 23200 ms in all: the interest has to last for the handover, the whole fuse and the 3000 ms
    // spin after the explosion.
    EXPECT_EQ(i.ms, 20000 + 3000 + 200) << "the record's life (not updated here) and the explosion";
  }
}

TEST_F(CarPowerupTest, TwoCarriersThatTouchSwapOneCarrierHandsOver) {
  MakeRace();
  const GUID one = Draw(RC_POWERUP_FIRECRACKER);
  // The manager allows one firecracker on the track at a time; with the flag cleared a second can
  // be drawn.
  powerups_->ClearFirecrackerFlag();
  const GUID two = Draw(RC_POWERUP_FIRECRACKER);
  a_->SetCurPowerup(one, true, true, true);
  b_->SetCurPowerup(two, true, true, true);
  RcCarCollisionListener::FirecrackerContact(*a_, *b_);
  EXPECT_EQ(a_->GetCurPowerup(), two);
  EXPECT_EQ(b_->GetCurPowerup(), one);
  EXPECT_EQ(powerups_->GetPowerupType(one), RC_POWERUP_FIRECRACKER) << "neither is released";
  // A swap happens at once, so no handover timer is started.
  EXPECT_EQ(a_->GetHandoverTimer(), -1);

  // Takes the firecracker from b_, leaving a_ as the one carrier, so the same contact now starts a
  // timed handover.
  b_->SetCurPowerup(GUID_BAD, true, false, true);
  RcCarCollisionListener::FirecrackerContact(*a_, *b_);
  EXPECT_EQ(a_->GetHandoverTimer(), 200) << "a lone carrier hands over";
}

TEST_F(CarPowerupTest, ARunOutFirecrackerExplodesAndSpinsTheCar) {
  MakeRace();
  const GUID fire = Draw(RC_POWERUP_FIRECRACKER);
  a_->SetCurPowerup(fire, true, true, true);
  // Uses up the whole life of 20000 ms in one step. The explosion itself is left to the car's next
  // frame.
  powerups_->Update(20000);
  Frame(16);
  EXPECT_TRUE(a_->IsSpinning());
  EXPECT_FALSE(a_->HasFirecrackerFlag());
  // Twice as long as the 1500 ms spin from thumbtacks.
  EXPECT_EQ(a_->GetSpinTimer(), 3000);
  EXPECT_FALSE(powerups_->IsFirecrackerOnTrack());
}

TEST_F(CarPowerupTest, AWheelTurnsAtMostAThirdOfARadianPerUpdate) {
  MakeRace();
  // The car needs some frames to pick up real speed. The check after the loop makes sure it is
  // fast enough for the turn to reach its limit.
  for (int f = 0; f < 30; ++f) {
    a_->GetSpeedManager().HardSpeedSet(9.0f);
    a_->Accelerate(1.0f);
    Frame(16);
  }
  ASSERT_GT(a_->GetSpeed(), 3.6f);
  const float before = a_->GetWheelSpin(0);
  a_->PostUpdate(16);
  // Driving forward lowers the angle, so the limit of 0.36 is subtracted.
  EXPECT_FLOAT_EQ(a_->GetWheelSpin(0), before - 0.36f);
  EXPECT_FLOAT_EQ(a_->GetWheelSpin(3), before - 0.36f);
}

TEST_F(CarPowerupTest, TheCarsShadowFollowsTheGroundUnderItsCorners) {
  MakeRace();
  // Earlier frames may have counted shadows too. From 0, one frame must give one for each of the
  // two cars.
  race_.shadows = 0;
  Frame(16);
  EXPECT_EQ(race_.shadows, 2);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(a_->GetShadowCorner(i).y, 0.03f, 0.01f) << i;
}

}  // namespace
