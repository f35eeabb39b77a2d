// The race minigame started on the test disc's tracks 26 and 23: its set-up from the
// level and the disc's tuning, its cars and drivers, the states from the
// instructions to the race, and a shut-down that gives everything back.
#include "core/profile.h"
#include "engine/physics/physicsmanager.h"
#include "minigames/racing/aircdriver.h"
#include "minigames/racing/mgrccars.h"
#include "minigames/racing/rcchasecamera.h"
#include "minigames/racing/rctrack.h"
#include "racing_disc.h"
#include "world/ai/zizizurevor.h"

#ifdef BRISKO_RACING_DISC_DIR

namespace {

using racingtest::RacingDiscTest;

class RaceMinigameDiscTest : public RacingDiscTest {
 protected:
  void SetUp() override {
    RacingDiscTest::SetUp();
    for (int s = 0; s < 3; ++s) savedSettings_[s] = gRcChaseCameraSettings[s];
    savedTargetWeight_ = gRcChaseCameraDefaultTargetHeightWeight;
    savedPosWeight_ = gRcChaseCameraDefaultPosHeightWeight;
    ASSERT_NE(ZizizurEvor::Create(), nullptr);
  }
  // The track's camera settings stay after a race, as they do between races;
  // the other tests expect the built-in ones.
  void TearDown() override {
    for (int s = 0; s < 3; ++s) gRcChaseCameraSettings[s] = savedSettings_[s];
    gRcChaseCameraDefaultTargetHeightWeight = savedTargetWeight_;
    gRcChaseCameraDefaultPosHeightWeight = savedPosWeight_;
    ZizizurEvor::Destroy();
    RacingDiscTest::TearDown();
  }
  RcChaseCameraSplitSettings savedSettings_[3];
  float savedTargetWeight_ = 0.0f;
  float savedPosWeight_ = 0.0f;
};

TEST_F(RaceMinigameDiscTest, LevelZeroRacesFourCarsOnTrack26AndGivesEverythingBack) {
  const int cap = gSimPhysicsSingleUpdateTimeCap;
  MGRcCars race(nullptr, nullptr);
  race.SetLevel(0);
  race.Initialize(nullptr);
  ASSERT_EQ(race.GetState(), 1) << testboot::Printed();
  EXPECT_EQ(RcRace::Get(), &race);
  EXPECT_EQ(race.GetTrackNumber(), 26);
  EXPECT_EQ(race.GetSetup().mMode, RC_RACE_NORMAL);
  EXPECT_EQ(race.GetSetup().mLaps, 8);
  ASSERT_EQ(race.GetCarCount(), 4);
  for (int slot = 0; slot < 4; ++slot) ASSERT_NE(race.GetCar(slot), nullptr) << slot << testboot::Printed();
  EXPECT_EQ(race.GetCar(0)->GetController(), 0);
  EXPECT_EQ(race.GetCar(3)->GetController(), -1);
  ASSERT_EQ(race.GetAICount(), 3);
  EXPECT_FLOAT_EQ(race.GetAIEntity(0)->GetSpeedFactor(), 1.03f) << "the rival in slot 1";
  EXPECT_FLOAT_EQ(race.GetAIEntity(1)->GetSpeedFactor(), 1.0f);
  EXPECT_EQ(race.GetAIEntity(0)->GetLevel(), 0);
  EXPECT_EQ(gSimPhysicsSingleUpdateTimeCap, 24);
  EXPECT_FALSE(ZizizurEvor::Get()->mWorldAIEnabled);
  EXPECT_TRUE(race.GetPhysicsManager()->mPaused) << "until the intro ends";

  race.OnPlay();
  race.Update(16);
  EXPECT_EQ(race.GetState(), 3);
  race.OnHudLoadComplete();
  for (int f = 0; f < 40 && race.GetState() == 3; ++f) race.Update(16);
  EXPECT_EQ(race.GetState(), 4);
  EXPECT_FALSE(race.GetPhysicsManager()->mPaused);
  // Nobody presses A: ready after 10 s, then the 3 s countdown.
  for (int f = 0; f < 1000 && race.GetState() != 6; ++f) race.Update(16);
  ASSERT_EQ(race.GetState(), 6);
  for (int f = 0; f < 120; ++f) race.Update(16);
  EXPECT_GT(race.GetRaceTimer(), 1900);
  EXPECT_GT(race.GetCar(1)->GetRaceProgress(), 0.5f) << "the computer drivers drive";

  race.UnInitialize();
  EXPECT_EQ(RcRace::Get(), nullptr);
  EXPECT_EQ(gSimPhysicsSingleUpdateTimeCap, cap);
  EXPECT_TRUE(ZizizurEvor::Get()->mWorldAIEnabled);
  EXPECT_EQ(race.GetCar(0), nullptr);
  RcRace::SetRunning(&race_);
}

// A profile that owns the race's four abilities (top speed, nitro, start
// boost, zap upgrade) gives the player's car the target speed 10.0 (9.75
// without) and nitro 8.0 (5.0), and the boost gesture inside the database's
// window of 250 ms before the go boosts it: 1.5 nitro spent. Without them the
// gesture does nothing.
TEST_F(RaceMinigameDiscTest, AProfileWithTheStartBoostBoostsAtTheGo) {
  ASSERT_TRUE(CharacterProfile::Create());
  for (bool owned : {false, true}) {
    if (owned)
      CharacterProfile::mInstance->UnlockAllAbilities();
    else
      CharacterProfile::mInstance->LockAllAbilities();
    MGRcCars race(nullptr, nullptr);
    race.SetLevel(0);
    race.Initialize(nullptr);
    ASSERT_EQ(race.GetState(), 1) << testboot::Printed();
    RcCar* car = race.GetCar(0);
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(car->HasBoostOffLineAbility(), owned);
    EXPECT_FLOAT_EQ(car->GetSpeedManager().GetTargetSpeed(), owned ? 10.0f : 9.75f);
    const float nitro = owned ? 8.0f : 5.0f;
    EXPECT_FLOAT_EQ(car->GetNitro(), nitro);
    race.OnPlay();
    race.Update(16);
    race.OnHudLoadComplete();
    for (int f = 0; f < 2000 && !race.IsBoostWindowOpen(); ++f) race.Update(16);
    ASSERT_TRUE(race.IsBoostWindowOpen());
    EXPECT_EQ(race.GetState(), 5) << "the window opens in the countdown";
    race.ProcessBoostGesture(0);
    EXPECT_FLOAT_EQ(car->GetNitro(), owned ? nitro - 1.5f : nitro) << owned;
    race.UnInitialize();
  }
  CharacterProfile::Destroy();
  RcRace::SetRunning(&race_);
}

// The second level races the touring cars on track 23, the stadium of five
// lanes, with the same rules.
TEST_F(RaceMinigameDiscTest, LevelOneRacesOnTrack23OfFiveLanes) {
  MGRcCars race(nullptr, nullptr);
  race.SetLevel(1);
  race.Initialize(nullptr);
  ASSERT_EQ(race.GetState(), 1) << testboot::Printed();
  EXPECT_EQ(race.GetTrackNumber(), 23);
  ASSERT_NE(race.GetTrack(), nullptr);
  EXPECT_EQ(race.GetTrack()->GetNumLanes(), 5);
  EXPECT_EQ(race.GetSetup().mLaps, 8);
  ASSERT_EQ(race.GetCarCount(), 4);
  for (int slot = 0; slot < 4; ++slot) ASSERT_NE(race.GetCar(slot), nullptr) << slot << testboot::Printed();
  race.OnPlay();
  race.Update(16);
  race.OnHudLoadComplete();
  for (int f = 0; f < 1200 && race.GetState() != 6; ++f) race.Update(16);
  ASSERT_EQ(race.GetState(), 6);
  for (int f = 0; f < 120; ++f) race.Update(16);
  EXPECT_GT(race.GetCar(1)->GetRaceProgress(), 0.5f) << "the computer drivers drive";
  race.UnInitialize();
  EXPECT_EQ(RcRace::Get(), nullptr);
  RcRace::SetRunning(&race_);
}

}  // namespace

#endif
