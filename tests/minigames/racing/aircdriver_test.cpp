// The computer driver: how draws pick moods and drives, the mood machine's
// rules and timing, the change-lane wait, a row without drives, the quick
// boost after a restart, and the tables read from the race's database.
#include <cstring>
#include <typeinfo>

#include "core/db.h"
#include "foundation/math/trig.h"
#include "minigames/racing/aircdriver.h"
#include "racing_world.h"
#include "tests/core/attrib_fixture.h"
#include "tests/world/ai_fixture.h"
#include "world/ai/zizizurevor.h"

namespace {

using namespace racingtest;
using D = RcDriverAIEntity;

// The tables are static and shared by every driver, so values from one test would reach the next.
// All zeros mean that no drive is picked and no mood changes by chance.
void ClearTables() {
  std::memset(D::sProbablityTable, 0, sizeof D::sProbablityTable);
  std::memset(D::sTransitionProbs, 0, sizeof D::sTransitionProbs);
  std::memset(D::sStateTimes, 0, sizeof D::sStateTimes);
  // The cast to void pointer tells the compiler that overwriting objects of a class type byte by
  // byte is intended.
  std::memset(static_cast<void*>(D::mLevelInfo), 0, sizeof D::mLevelInfo);
}

// The draw in [0, 0.99] the shared generator gives next; the generator is
// left as it was, so the next draw is this one.
float NextDraw() {
  const Vorn::Math::RandomState s = Vorn::Math::GetRandomState();
  // The range must be the one the driver draws from, since the tests need a value exactly equal to
  // its next draw.
  const float r = hmfRandRange(0.0f, 0.99f);
  Vorn::Math::SetRandomState(s);
  return r;
}

// A race of two cars with the computer's car in the lead, driven by a driver that the tests update
// by hand. The running order and both cars' placements describe the same thing, so a test that
// swaps the leader has to change all three.
class DriverTest : public RacingWorldTest {
 protected:
  void SetUp() override {
    RacingWorldTest::SetUp();
    ClearTables();
    // A fixed seed makes the draws, and with them the picked moods and timers, the same in every
    // run.
    Vorn::Math::SeedRandom(69);
    // Drivers and drives are made and destroyed through this singleton, so it has to exist before
    // the first of them and outlive the last.
    ASSERT_NE(ZizizurEvor::Create(), nullptr);
    MakeTrack();
    human_ = &AddCar(0, 2, 0);
    ai_ = &AddCar(1, 2);
    race_.order = {ai_, human_};
    ai_->SetCurPlacement(0);
    human_->SetCurPlacement(1);
    driver_ = NewAIEntity<D>(nullptr);
    ASSERT_NE(driver_, nullptr);
    driver_->SetTrack(track_.get());
    driver_->SetCar(ai_);
  }
  void TearDown() override {
    // TearDown also runs when an assertion stopped SetUp early, and then there may be no driver
    // yet. The driver goes before the singleton that destroys it.
    if (driver_ != nullptr) ZizizurEvor::Get()->DestroyAIEntity(driver_);
    ZizizurEvor::Destroy();
    ClearTables();
    RacingWorldTest::TearDown();
  }
  // A drive handed out by the driver belongs to the caller, which gives it back here. Null, the
  // answer for no drive, is accepted.
  static void Free(Compulsion* c) {
    if (c != nullptr) ZizizurEvor::Get()->DestroyCompulsion(c);
  }

  RcCar* human_ = nullptr;
  RcCar* ai_ = nullptr;
  D* driver_ = nullptr;
};

// Both picks add up a row until the sum meets the draw, but they treat equality differently. With
// a draw of 0.3 the sums are 0.3 and 0.8: the drive stops at the first, the mood goes on to the
// second.
TEST_F(DriverTest, ADrawOnTheRunningSumPicksTheDriveButNotTheMood) {
  const float r = NextDraw();
  D::sProbablityTable[0][RCCARS_AI_NORMAL][0] = r;
  D::sProbablityTable[0][RCCARS_AI_NORMAL][1] = 0.5f;
  Compulsion* c = driver_->SelectCompulsion();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(typeid(*c), typeid(RcSpeedUpCompulsion)) << "the sum equals the draw: the first drive";
  Free(c);

  // The first pick has used up its draw, so the mood's row needs a new forecast.
  const float r2 = NextDraw();
  D::sTransitionProbs[RCCARS_AI_NORMAL][RCCARS_AI_NORMAL] = r2;
  D::sTransitionProbs[RCCARS_AI_NORMAL][RCCARS_AI_PROVOKE] = 0.5f;
  EXPECT_EQ(driver_->SelectNextState(RCCARS_AI_NORMAL), RCCARS_AI_PROVOKE) << "the mood needs a sum above the draw";
}

// SetUp left the rows at zero, so the sum stays at 0. The mood falls back to the one passed in,
// while the drive has no fallback and is null.
TEST_F(DriverTest, ARowThatNeverExceedsTheDrawKeepsTheMood) {
  EXPECT_EQ(driver_->SelectNextState(RCCARS_AI_RELAXING), RCCARS_AI_RELAXING);
  EXPECT_EQ(driver_->SelectCompulsion(), nullptr);
}

TEST_F(DriverTest, AnAngryDriverCalmsDownOnTakingTheLead) {
  // This row would lead to provoke with certainty, so ending in normal shows that taking the lead
  // overrides both the table and the 5000 ms left on the timer.
  D::sTransitionProbs[RCCARS_AI_ANGRY][RCCARS_AI_PROVOKE] = 1.0f;
  driver_->SetMood(RCCARS_AI_ANGRY);
  driver_->SetMoodTimer(5000);
  driver_->Update(16);
  EXPECT_EQ(driver_->GetMood(), RCCARS_AI_NORMAL) << "leading: normal at the first evaluation";

  // Not leading, it waits for its mood timer and then takes the angry row.
  race_.order = {human_, ai_};
  ai_->SetCurPlacement(1);
  human_->SetCurPlacement(0);
  driver_->SetMood(RCCARS_AI_ANGRY);
  driver_->SetMoodTimer(150);
  int frames = 0;
  // The cap of 100 frames ends the loop if the mood never changes, and the check below then fails
  // instead of hanging.
  while (driver_->GetMood() == RCCARS_AI_ANGRY && frames < 100) {
    driver_->Update(16);
    ++frames;
  }
  EXPECT_EQ(driver_->GetMood(), RCCARS_AI_PROVOKE);
  // The first evaluation's 100 ms run out in 7 frames: evaluations at frames
  // 8 and 16. The timer is 150 - 8 x 16 = 22 at the first and below 0 at
  // the second.
  EXPECT_EQ(frames, 16);
}

// A harmful powerup is news that a leader reacts to at once, without waiting for its mood timer.
// The size of the lead decides between angry and relaxing.
TEST_F(DriverTest, AZappedLeaderTakingTheLeadTurnsAngryUnlessFarAhead) {
  driver_->SetMood(RCCARS_AI_TAKING_LEAD);
  driver_->SetMoodTimer(5000);
  ai_->SetBadPowerupApplied(true);
  driver_->Update(16);
  EXPECT_EQ(driver_->GetMood(), RCCARS_AI_ANGRY);
  EXPECT_FALSE(ai_->IsBadPowerupApplied()) << "the flag is read once";

  // Over the line and a lap ahead of the human, who has not moved: relaxing.
  for (int f = 0; f < 20; ++f) {
    // The speed is set anew in each frame, so the car holds 9.0 and the distance covered does not
    // depend on how it accelerates.
    ai_->GetSpeedManager().HardSpeedSet(9.0f);
    ai_->Accelerate(1.0f);
    Frame(16);
  }
  ASSERT_TRUE(ai_->IsAheadByLargeMargin(human_));
  driver_->SetMood(RCCARS_AI_TAKING_LEAD);
  // With the timer stopped, the next update evaluates the mood straight away.
  driver_->SetMoodTimer(0);
  ai_->SetBadPowerupApplied(true);
  driver_->Update(16);
  EXPECT_EQ(driver_->GetMood(), RCCARS_AI_RELAXING);
}

TEST_F(DriverTest, AStoppedMoodTimerEvaluatesEveryFrame) {
  // A leader taking the lead stays so without news: the mood timer stays 0.
  driver_->SetMood(RCCARS_AI_TAKING_LEAD);
  driver_->Update(16);
  // The flag is raised only after the first update, so it takes a second evaluation to see it.
  // With a running timer that would come eight frames later.
  ai_->SetBadPowerupApplied(true);
  driver_->Update(16);
  EXPECT_EQ(driver_->GetMood(), RCCARS_AI_ANGRY) << "evaluated again in the next frame";
}

TEST_F(DriverTest, ARunningMoodTimerEvaluatesEveryHundredMs) {
  driver_->SetMood(RCCARS_AI_TAKING_LEAD);
  driver_->SetMoodTimer(5000);
  driver_->Update(16);  // evaluates, and waits 100 ms
  // Raised just after an evaluation, the flag has to wait out the full interval, which is what the
  // loop measures.
  ai_->SetBadPowerupApplied(true);
  int frames = 0;
  while (driver_->GetMood() == RCCARS_AI_TAKING_LEAD && frames < 20) {
    driver_->Update(16);
    ++frames;
  }
  // 100 ms counted down by 16 falls below 0 after seven frames; the eighth
  // evaluates.
  EXPECT_EQ(frames, 8);
}

TEST_F(DriverTest, ANewMoodLastsItsDurationAndUpToTwoSecondsMore) {
  race_.order = {human_, ai_};
  ai_->SetCurPlacement(1);
  human_->SetCurPlacement(0);
  // Draws stop at 0.99, so an entry of 1.0 is picked whatever the draw. The car is placed second
  // because a leader follows other rules than the table.
  D::sTransitionProbs[RCCARS_AI_NORMAL][RCCARS_AI_PROVOKE] = 1.0f;
  D::sTransitionProbs[RCCARS_AI_PROVOKE][RCCARS_AI_NORMAL] = 1.0f;
  // A duration of 0 leaves only the random part, 0 to 2000 ms; 1000 moves the range to 1000 to
  // 3000.
  for (int duration : {0, 1000}) {
    D::sStateTimes[RCCARS_AI_PROVOKE] = duration;
    D::sStateTimes[RCCARS_AI_NORMAL] = duration;
    driver_->SetMood(RCCARS_AI_NORMAL);
    driver_->SetMoodTimer(0);
    driver_->Update(16);
    EXPECT_EQ(driver_->GetMood(), RCCARS_AI_PROVOKE) << duration;
    EXPECT_GE(driver_->GetMoodTimer(), duration);
    EXPECT_LE(driver_->GetMoodTimer(), duration + 2000);
    // It changes back once the timer has run out, not before.
    const int timer = driver_->GetMoodTimer();
    int elapsed = 16;
    while (driver_->GetMood() == RCCARS_AI_PROVOKE && elapsed < 10000) {
      driver_->Update(16);
      elapsed += 16;
    }
    EXPECT_EQ(driver_->GetMood(), RCCARS_AI_NORMAL) << duration;
    EXPECT_GT(elapsed, timer) << duration;
    // The slack is the 16 that the count starts with, up to seven frames (112 ms) until the next
    // evaluation, and one frame of rounding. A timer of 500 is below 0 after 32 frames, when an
    // evaluation is due, so the count ends at 16 + 512 = 528.
    EXPECT_LE(elapsed, timer + 16 + 112 + 16) << duration;
  }
}

// The driver's update counts the time since the last lane change and the drive reads it. The wait
// must be exceeded, so 5001 ms is the first time that allows a change, and the change sets the
// count back to 0.
TEST_F(DriverTest, TheChangeLaneDriveWaitsFiveSecondsBetweenItsChanges) {
  race_.order = {human_, ai_};
  ai_->SetCurPlacement(1);
  human_->SetCurPlacement(0);
  auto* drive = NewCompulsion<RcChangeLaneCompulsion>(static_cast<AIEntity*>(driver_));
  ASSERT_NE(drive, nullptr);
  driver_->Update(5000);
  drive->Think(16);
  EXPECT_FALSE(ai_->IsSwitchingLanes()) << "5000 ms is not more than 5000";
  driver_->Update(1);
  drive->Think(16);
  EXPECT_TRUE(ai_->IsSwitchingLanes());
  EXPECT_EQ(driver_->GetLaneChangeTimer(), 0);
  Free(drive);
}

// With no drive picked, a car slower than 32 would keep crawling at its last multiplier. During
// the race the evaluation itself raises that to full, here from 0.3 to 1.0.
TEST_F(DriverTest, NoDriveStillKeepsASlowCarGoing) {
  ai_->Accelerate(0.3f);
  race_.state = 5;
  EXPECT_EQ(driver_->EvaluateCompulsions(16, 0, AI_DEPTH_EVALUATE, AI_LOD_NORMAL), nullptr);
  EXPECT_FLOAT_EQ(ai_->GetSpeedManager().GetTargetSpeedMultiplier(), 0.3f) << "only while racing";
  race_.state = RcRace::kRacingState;
  ASSERT_LT(ai_->GetSpeed(), 32.0f);
  EXPECT_EQ(driver_->EvaluateCompulsions(16, 0, AI_DEPTH_EVALUATE, AI_LOD_NORMAL), nullptr) << "an all-zero row";
  EXPECT_FLOAT_EQ(ai_->GetSpeedManager().GetTargetSpeedMultiplier(), 1.0f);
}

TEST_F(DriverTest, AfterARestartTheQuickBoostBoostsOnceWithoutNitro) {
  driver_->SetStartBoostUsed(true);
  driver_->Reset();
  EXPECT_FALSE(driver_->IsStartBoostUsed());
  // Entry 8 is the quick boost. As the only entry of the row, and at 1.0, it is picked by any
  // draw.
  D::sProbablityTable[0][RCCARS_AI_NORMAL][8] = 1.0f;
  race_.raceTimer = 50;
  ASSERT_FLOAT_EQ(ai_->GetNitro(), 5.0f);
  driver_->Think(16, AI_DEPTH_EVALUATE);
  EXPECT_TRUE(driver_->IsStartBoostUsed());
  EXPECT_FLOAT_EQ(ai_->GetNitro(), 5.0f) << "the start boost costs no nitro";
  // One frame of 16 ms later the same drive is picked again, but the free start boost is spent, so
  // the nitro falls from 5.0 to 5.0 - 1.5.
  race_.raceTimer = 66;
  driver_->Think(16, AI_DEPTH_EVALUATE);
  EXPECT_FLOAT_EQ(ai_->GetNitro(), 3.5f) << "then boosts take 1.5 nitro";
}

// A collision is handled before the table is consulted: the row would give the speed-up drive with
// certainty, yet neither case returns it. A warped car changes lane on the spot, a car with one
// ahead gets the drive for it, and both clear the collision so that it is answered once.
TEST_F(DriverTest, AWarpedBackCarChangesLaneWithoutADrive) {
  ai_->SetCollisionKind(RC_COLLISION_WARPED);
  D::sProbablityTable[0][RCCARS_AI_NORMAL][0] = 1.0f;
  EXPECT_EQ(driver_->EvaluateCompulsions(16, 0, AI_DEPTH_EVALUATE, AI_LOD_NORMAL), nullptr);
  EXPECT_TRUE(ai_->IsSwitchingLanes());
  EXPECT_EQ(ai_->GetCollisionKind(), RC_COLLISION_NONE);
  ai_->SetCollisionKind(RC_COLLISION_AHEAD);
  Compulsion* c = driver_->EvaluateCompulsions(16, 0, AI_DEPTH_EVALUATE, AI_LOD_NORMAL);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(typeid(*c), typeid(RcChangeLaneCompulsion));
  EXPECT_EQ(ai_->GetCollisionKind(), RC_COLLISION_NONE);
  Free(c);
}

// The readers are static and need only a loaded database, so these tests do without a track, cars
// or a driver. The tables outlive the test and are cleared after it.
class DriverTablesTest : public attribtest::AttribTest {
 protected:
  void TearDown() override {
    ClearTables();
    AttribTest::TearDown();
  }
};

TEST_F(DriverTablesTest, TheReadersFillTheTablesAndMissingValuesReadAsNone) {
  ASSERT_TRUE(Load(Write(R"(
class mg_rccars
collection mg_rccars hard_angry
float[] collision_course = 0.25
float[] quick_boost = 0.75
collection mg_rccars provoke
float[] provoke_angry = 0.6
collection mg_rccars state_durations
int32[] relaxing_duration = 4000
collection mg_rccars medium
bool[] medium_speedup_chevron_awareness = 1
)")));
  D::ReadProbabilityTables();
  D::ReadStateTransitions();
  D::ReadStateDurations();
  D::ReadLevelInfo();
  // The collection's name gives the level and the mood, hard being level 2, and the field gives
  // the column: 3 for the collision course, 8 for the quick boost.
  EXPECT_FLOAT_EQ(D::sProbablityTable[2][RCCARS_AI_ANGRY][3], 0.25f);
  EXPECT_FLOAT_EQ(D::sProbablityTable[2][RCCARS_AI_ANGRY][8], 0.75f);
  EXPECT_FLOAT_EQ(D::sProbablityTable[2][RCCARS_AI_ANGRY][0], 0.0f);
  // The database has no collection for this level and mood at all, and that reads as 0 just like a
  // single missing field.
  EXPECT_FLOAT_EQ(D::sProbablityTable[0][RCCARS_AI_NORMAL][8], 0.0f);
  EXPECT_FLOAT_EQ(D::sTransitionProbs[RCCARS_AI_PROVOKE][RCCARS_AI_ANGRY], 0.6f);
  EXPECT_EQ(D::sStateTimes[RCCARS_AI_RELAXING], 4000);
  EXPECT_EQ(D::sStateTimes[RCCARS_AI_NORMAL], 0);
  EXPECT_TRUE(D::mLevelInfo[1].mSpeedUpChevronAwareness);
  EXPECT_FALSE(D::mLevelInfo[1].mSlowDownChevronAvoidance);
  EXPECT_FALSE(D::mLevelInfo[0].mSpeedUpChevronAwareness);
}

// Draws go up to 0.99, so a row that sums to 1 always yields a pick. A lower sum would leave some
// draws without a drive, or with the old mood.
TEST_F(DriverTablesTest, TheTestDiscFillsEveryRow) {
  ASSERT_TRUE(Load(Write(aitest::DiscSource("db/mg_rccars.txt"))));
  D::ReadProbabilityTables();
  D::ReadStateTransitions();
  D::ReadStateDurations();
  D::ReadLevelInfo();
  for (int level = 0; level < D::kNumLevels; ++level)
    for (int mood = 0; mood < RCCARS_AI_NUM_STATES; ++mood) {
      float sum = 0.0f;
      for (float p : D::sProbablityTable[level][mood]) sum += p;
      EXPECT_NEAR(sum, 1.0f, 1e-5f) << level << " " << mood;
    }
  for (int mood = 0; mood < RCCARS_AI_NUM_STATES; ++mood) {
    float sum = 0.0f;
    for (float p : D::sTransitionProbs[mood]) sum += p;
    EXPECT_NEAR(sum, 1.0f, 1e-5f) << mood;
  }
  // The boss moves all of normal's 0.15 of slowing down to speeding up.
  EXPECT_FLOAT_EQ(D::sProbablityTable[4][RCCARS_AI_NORMAL][0], 0.45f);
  // Speeding up therefore has 0.30 of its own plus the 0.15 moved to it, and the row still sums to
  // 1.
  EXPECT_FLOAT_EQ(D::sProbablityTable[4][RCCARS_AI_NORMAL][1], 0.0f);
  EXPECT_EQ(D::sStateTimes[RCCARS_AI_ANGRY], 2500);
  // The two kinds of chevron are switched on separately: level 0 does not seek the speed-ups,
  // level 1 seeks them without avoiding the slow-downs, and level 4 avoids those too.
  EXPECT_FALSE(D::mLevelInfo[0].mSpeedUpChevronAwareness);
  EXPECT_TRUE(D::mLevelInfo[1].mSpeedUpChevronAwareness);
  EXPECT_FALSE(D::mLevelInfo[1].mSlowDownChevronAvoidance);
  EXPECT_TRUE(D::mLevelInfo[4].mSlowDownChevronAvoidance);
}

}  // namespace
