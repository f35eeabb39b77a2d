// The race's rules: set-up by level, difficulty, rules and dare, the sprint's
// target, sounds and volumes, ranking, knockouts, winners, the boost window,
// the ready timeout, pauses and disconnects in the countdown, the score, and
// a computer car the AI pool cannot drive, and what the race frame shows on
// its HUD.
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "input/gestures/zembaoutput.h"
#include "minigames/racing/aircdriver.h"
#include "minigames/racing/mgrccars.h"
#include "racing_world.h"
#include "world/minigamehud.h"
#include "world/ai/zizizurevor.h"

namespace {

using namespace racingtest;
using E = Enums::MiniGameDifficultyLevel;
using Dare = Enums::MiniGameDareType;

TEST(RaceRulesTest, TracksByLevelDifficultyAndRules) {
  // Indexed by level, at difficulty 0 and with the rules switched off.
  const int tracks[4] = {26, 23, 25, 24};
  for (int level = 0; level < 4; ++level)
    EXPECT_EQ(MGRcCars::ChooseTrack(false, nullptr, static_cast<E>(0), level), tracks[level]) << level;
  // Difficulty 3 overrides the level: level 0 alone would give track 26.
  EXPECT_EQ(MGRcCars::ChooseTrack(false, nullptr, static_cast<E>(3), 0), 24) << "the boss difficulty";
  // With no dare, difficulty 2 keeps the 8 laps passed in, while difficulty 3 replaces them with
  // 10.
  EXPECT_EQ(MGRcCars::ChooseSetup(Enums::DARE_NONE, static_cast<E>(3), 1, 8, nullptr).mLaps, 10);
  EXPECT_EQ(MGRcCars::ChooseSetup(Enums::DARE_NONE, static_cast<E>(2), 1, 8, nullptr).mLaps, 8);
  const int rules[5] = {2, 0, 1, 5, 0};
  // Level 0 at difficulty 0 gives 26 without rules, so the 24 here can only come from the rules
  // array.
  EXPECT_EQ(MGRcCars::ChooseTrack(true, rules, static_cast<E>(0), 0), 24);
  for (int track : {24, 26}) {
    EXPECT_EQ(MGRcCars::VehicleType(track), 0) << "the buggy on " << track;
    EXPECT_EQ(MGRcCars::SoundSet(MGRcCars::VehicleType(track)), 9);
    EXPECT_EQ(MGRcCars::MusicTrack(MGRcCars::VehicleType(track)), 3);
  }
  EXPECT_EQ(MGRcCars::VehicleType(23), 1);
  EXPECT_EQ(MGRcCars::SoundSet(1), 10);
  EXPECT_EQ(MGRcCars::MusicTrack(1), 4);
}

TEST(RaceRulesTest, DareFiftySevenIsAOneCarSprintAgainstItsLapTime) {
  // One target per difficulty, in milliseconds; difficulty 0 takes the first.
  const int sprint[4] = {40000, 38000, 36000, 34000};
  const RcRaceSetup s = MGRcCars::ChooseSetup(static_cast<Dare>(57), static_cast<E>(0), 1, 8, sprint);
  EXPECT_EQ(s.mMode, RC_RACE_SPRINT);
  EXPECT_EQ(s.mCarCount, 1);
  EXPECT_EQ(s.mLaps, 1);
  EXPECT_EQ(s.mTargetTime, 40000);
  EXPECT_EQ(s.mAILevel, 0);
  // Both times are cut to whole seconds before they are compared: 40900 becomes 40, which does not
  // exceed 40, while 41000 becomes 41 and loses.
  EXPECT_FALSE(MGRcCars::SprintLost(40900, 40000)) << "whole seconds: 40 against 40";
  EXPECT_TRUE(MGRcCars::SprintLost(41000, 40000));
  const RcRaceSetup k = MGRcCars::ChooseSetup(static_cast<Dare>(55), static_cast<E>(0), 1, 8, sprint);
  EXPECT_EQ(k.mMode, RC_RACE_KNOCKOUT);
  EXPECT_EQ(k.mLaps, 3);
  EXPECT_EQ(k.mAILevel, 2);
  // This dare brings its own lap count, so the 8 passed in has no effect.
  EXPECT_EQ(MGRcCars::ChooseSetup(static_cast<Dare>(64), static_cast<E>(0), 1, 8, sprint).mLaps, 6);
  EXPECT_EQ(MGRcCars::ChooseSetup(Enums::DARE_NONE, static_cast<E>(0), 1, 8, sprint).mAILevel, 6);
}

TEST(RaceRulesTest, ColumnsVolumesPitchScoreAndTimer) {
  // Pairs of difficulty and expected column. 3 and 4 change places, and 7 falls back to column 0.
  const int columns[6][2] = {{0, 0}, {1, 1}, {2, 2}, {3, 4}, {4, 3}, {7, 0}};
  for (const auto& c : columns) EXPECT_EQ(MGRcCars::DifficultyColumn(static_cast<E>(c[0])), c[1]) << c[0];
  const int volumes[4] = {16383, 13106, 13106, 13106};
  for (int car = 0; car < 4; ++car) EXPECT_EQ(MGRcCars::EngineVolume(1, car), volumes[car]) << car;
  EXPECT_EQ(MGRcCars::EngineVolume(2, 2), 0);
  EXPECT_EQ(MGRcCars::EnginePitch(36.0f, false), 720);
  EXPECT_EQ(MGRcCars::EnginePitch(36.0f, true), 1000);
  // 12.9 s counts as 12 whole seconds: 120 + 15 + 40 + 8.
  EXPECT_EQ(MGRcCars::Score({10, 5, 20, 2}, 12900, 3, 2, 4), 183);
  // The timer takes milliseconds: 3725 s is 3600 + 120 + 5, so 1 h, 2 min and 5 s.
  int h = 0, m = 0, s = 0;
  MGRcCars::TimerParts(3725u * 1000u, &h, &m, &s);
  EXPECT_EQ(h, 1);
  EXPECT_EQ(m, 2);
  EXPECT_EQ(s, 5);
}

TEST(RaceRulesTest, TiltsBetweenTheQuarterTurnsSwitchLanes) {
  const float pi = 3.1415927f;
  // Headings strictly between a quarter and three quarters of pi give 1, and the bounds themselves
  // give 0. On the other side 3/2 pi gives -1 and 7/4 pi is again 0.
  struct Case {
    float heading;
    int direction;
  } cases[] = {{pi / 4.0f, 0},          {pi / 4.0f + 0.01f, 1}, {pi / 2.0f, 1},        {3.0f * pi / 4.0f - 0.01f, 1},
               {3.0f * pi / 4.0f, 0},   {pi, 0},                {3.0f * pi / 2.0f, -1}, {7.0f * pi / 4.0f, 0},
               {0.0f, 0}};
  for (const Case& c : cases) EXPECT_EQ(MGRcCars::TiltDirection(c.heading), c.direction) << c.heading;
}

TEST(RaceRulesTest, TheBoostWindowIsOpenStrictlyAroundTheGo) {
  // With 200 before and 300 after, the window opens past 3000 - 200 = 2800 in state 5 and closes
  // on reaching 300 in state 6. State 4 stays closed even at 2900, a time that would be open in
  // state 5.
  struct Case {
    int state, timer;
    bool open;
  } cases[] = {{5, 2799, false}, {5, 2800, false}, {5, 2801, true}, {5, 3000, true},
               {6, 0, true},     {6, 299, true},   {6, 300, false}, {4, 2900, false}};
  for (const Case& c : cases) {
    int before = 7, after = 7;
    EXPECT_EQ(MGRcCars::BoostWindow(c.state, c.timer, 200, 300, &before, &after), c.open) << c.state << " " << c.timer;
  }
}

TEST(RaceRulesTest, RankingKeepsSlotOrderOnTies) {
  // The result lists slots by place. Slots 1 and 2 tie at 7, so the lower slot comes first,
  // followed by slot 0 with 5 and slot 3 with 1.
  const float values[4] = {5.0f, 7.0f, 7.0f, 1.0f};
  int order[4];
  MGRcCars::RankDescending(values, 4, order);
  EXPECT_EQ(order[0], 1);
  EXPECT_EQ(order[1], 2);
  EXPECT_EQ(order[2], 0);
  EXPECT_EQ(order[3], 3);
}

TEST(RaceRulesTest, KnockoutsOfFourCars) {
  // The last two arguments are the place of the car that ends a lap and its lap before that. In
  // both knockouts they add up to 3, one less than the number of cars, and the victim is the next
  // place: place 2 on lap 1 takes out order[3], slot 1. Place 3 on lap 0 also makes 3, but no car
  // follows it; 2 and 2 make 4.
  const int order[4] = {2, 0, 3, 1};  // slots by place
  EXPECT_EQ(MGRcCars::KnockoutVictim(order, 4, 2, 1), 1) << "third's 1 to 2 takes out the fourth";
  EXPECT_EQ(MGRcCars::KnockoutVictim(order, 4, 1, 2), 3) << "second's 2 to 3 takes out the third";
  EXPECT_EQ(MGRcCars::KnockoutVictim(order, 4, 3, 0), -1) << "from lap 0 there is nobody behind the last";
  EXPECT_EQ(MGRcCars::KnockoutVictim(order, 4, 0, 3), -1) << "the leader knocks nobody out";
  EXPECT_EQ(MGRcCars::KnockoutVictim(order, 4, 2, 2), -1);
}

// Runs the real MGRcCars on the in-memory world of the base class. The base owns the cars, the
// track and the physics, and the game only gets pointers to them, so TearDown must take the game
// apart before the base frees what it points to.
class RaceTest : public RacingWorldTest {
 protected:
  void SetUp() override {
    RacingWorldTest::SetUp();
    // AddAIDriver draws its entities from this pool. It is created after the base set-up and
    // destroyed before the base teardown.
    ASSERT_NE(ZizizurEvor::Create(), nullptr);
  }
  void TearDown() override {
    if (game_ != nullptr) {
      // The entities refer to cars, so they go back to the pool while both the cars and the pool
      // still exist.
      for (int i = 0; i < game_->GetAICount(); ++i) ZizizurEvor::Get()->DestroyAIEntity(game_->GetAIEntity(i));
      // Empties the slots so that the game holds no car when it is destroyed; the cars belong to
      // cars_.
      for (int i = 0; i < 8; ++i) game_->AddCar(i, nullptr);
    }
    game_.reset();
    // The cars give their bodies back through the test race.
    RcRace::SetRunning(&race_);
    ZizizurEvor::Destroy();
    RacingWorldTest::TearDown();
  }
  // A race of `cars` cars, the first `humans` of them human, on the test lanes.
  void MakeRace(int humans, int cars, RcRaceMode mode, int laps) {
    // Must come first: it builds the track and loads the physics that SetUpRace is handed.
    MakeTrack();
    game_.reset(new MGRcCars(nullptr, nullptr));
    game_->SetUpRace(track_.get(), manager_, nullptr, nullptr, humans);
    game_->SetSetup({mode, cars, laps, -1, 6});
    // The inner AddCar is the base's, which creates and keeps the car; the outer one registers it
    // with the game. A human's controller number is its slot, and a computer car gets -1.
    for (int slot = 0; slot < cars; ++slot) game_->AddCar(slot, &AddCar(slot, cars, slot < humans ? slot : -1));
  }
  // One race frame with every car but `held` at 9 m/s; `held` stands.
  void Drive(int ms, int held = -1) {
    for (auto& c : cars_) {
      // The speed is forced anew in each frame, so the distance is predictable: 9 m/s over 16 ms
      // is 0.144 m.
      c->GetSpeedManager().HardSpeedSet(c->GetSlot() == held ? 0.0f : 9.0f);
      if (c->GetSlot() != held) c->Accelerate(1.0f);
    }
    // The physics step has to lie between the game's update and the cars' PostUpdate, the same
    // order as Frame in the base class.
    game_->UpdateGame(ms);
    manager_->Update(ms);
    for (auto& c : cars_) c->PostUpdate(ms);
  }

  std::unique_ptr<MGRcCars> game_;
};

TEST_F(RaceTest, SinglePlayerEndsWhenTheHumanFinishesAndIsWonOnlyFirst) {
  // With 0 laps to drive, the first crossing of the line, which lifts the highest lap from 0 to 1,
  // already finishes a car.
  MakeRace(1, 2, RC_RACE_NORMAL, 0);
  game_->SetStateForTest(6);
  // Both cars cross the line, 0.8 m ahead of them, within a few frames.
  int frames = 0;
  // 0.8 m at 0.144 m a frame takes about 6 frames; the limit of 60 keeps a car that never crosses
  // from hanging the test.
  while ((cars_[0]->GetHighestLap() < 1 || cars_[1]->GetHighestLap() < 1) && frames < 60) {
    Drive(16);
    ++frames;
  }
  ASSERT_GE(cars_[0]->GetHighestLap(), 1);
  const int winner = game_->CheckNormalWinner();
  EXPECT_GE(winner, 0) << "the human has finished";
  // Either car may cross first, so the winner is compared with the recorded finisher and not with
  // a fixed slot.
  EXPECT_EQ(winner, game_->GetFirstFinisher());
}

TEST_F(RaceTest, TwoCarsOverTheLineInOneFrameRankBySlot) {
  MakeRace(1, 3, RC_RACE_NORMAL, 0);
  game_->SetStateForTest(6);
  // Cars 1 and 2 cross together while car 0 (the human) still waits.
  for (int f = 0; f < 60 && cars_[1]->GetHighestLap() < 1 && cars_[2]->GetHighestLap() < 1; ++f) {
    Drive(16, 0);
  }
  // The loop stops as soon as one of the two has crossed, so equal laps here mean that both
  // crossed in that frame.
  ASSERT_EQ(cars_[1]->GetHighestLap(), cars_[2]->GetHighestLap()) << "the same frame";
  // The first finisher is already recorded, but the winner is held back until the human is done.
  EXPECT_EQ(game_->CheckNormalWinner(), -1) << "the human has not finished";
  EXPECT_EQ(game_->GetFirstFinisher(), 1);
}

TEST_F(RaceTest, ThePlayerKnockedOutEndsTheRaceWithTheLeaderWinning) {
  MakeRace(1, 4, RC_RACE_KNOCKOUT, 3);
  game_->SetStateForTest(6);
  // The player, held still, falls to last place.
  for (int f = 0; f < 10; ++f) Drive(16, 0);
  // Ten frames take the others about 1.4 m ahead. Places count from 0, so place 3 is the last of
  // four.
  ASSERT_EQ(game_->GetPlacement(3), 0);
  EXPECT_EQ(game_->CheckKnockoutWinner(), -1);
  // Deactivated by hand, so the winner rule is tested apart from the choice of the victim.
  cars_[0]->Deactivate();
  EXPECT_EQ(game_->CheckKnockoutWinner(), game_->GetPlacement(0));
  EXPECT_NE(game_->CheckKnockoutWinner(), 0);
}

TEST_F(RaceTest, TheStartOfAKnockoutTakesNobodyOut) {
  MakeRace(1, 4, RC_RACE_KNOCKOUT, 3);
  game_->SetStateForTest(6);
  // 30 frames are about 4.3 m: past the line, yet far short of a second crossing on a lane of
  // roughly 63 m.
  for (int f = 0; f < 30; ++f) Drive(16);
  for (auto& c : cars_) ASSERT_EQ(c->GetHighestLap(), 1) << "every car crossed from lap 0";
  for (auto& c : cars_) EXPECT_FALSE(c->IsDeactivated()) << c->GetSlot();
}

TEST_F(RaceTest, AHeldPlayerGoesOutWhenTheThirdPlacedCarEndsItsFirstLap) {
  MakeRace(1, 4, RC_RACE_KNOCKOUT, 3);
  game_->SetStateForTest(6);
  // The three computer cars drive at 9 m/s from the line; the player stands
  // on lap 0 in last place. The leader's and the second car's rises from 1 to
  // 2 take nobody out; the third's takes out the fourth-placed player.
  int thirdLap = 0;
  // A lap of about 63 m takes some 440 frames, so 4000 leave ample room and still end the loop if
  // nobody is knocked out.
  for (int f = 0; f < 4000 && !cars_[0]->IsDeactivated(); ++f) {
    Drive(16, 0);
    // Read after the frame and by place, since the car in third may change along the way.
    thirdLap = cars_[game_->GetPlacement(2)]->GetHighestLap();
    if (!cars_[0]->IsDeactivated()) {
      ASSERT_LT(thirdLap, 2) << "only the third car's second lap knocks out";
    }
  }
  ASSERT_TRUE(cars_[0]->IsDeactivated());
  EXPECT_EQ(thirdLap, 2);
  EXPECT_EQ(cars_[0]->GetHighestLap(), 0);
  for (int slot = 1; slot < 4; ++slot) EXPECT_FALSE(cars_[slot]->IsDeactivated()) << slot;
  EXPECT_EQ(game_->CheckKnockoutWinner(), game_->GetPlacement(0)) << "the player out: the leader wins";
}

TEST_F(RaceTest, APlayerWhoNeverPressesAIsReadyAfterTenSeconds) {
  MakeRace(1, 2, RC_RACE_NORMAL, 8);
  game_->SetStateForTest(3);
  game_->OnHudLoadComplete();
  // 32 frames of 16 ms make 512 ms, just enough to pass the 500 ms.
  for (int f = 0; f < 32 && game_->GetState() == 3; ++f) game_->Update(16);
  ASSERT_EQ(game_->GetState(), 4) << "the intro's 500 ms are over";
  game_->Update(16);  // the markers appear: the timer stands at 16
  while (game_->GetStateTimer() + 16 <= 10000) game_->Update(16);
  // Steps of 16 land on 10000 exactly (625 steps), so this checks that reaching the limit is not
  // enough; the next update passes it.
  EXPECT_FALSE(cars_[0]->IsReady()) << game_->GetStateTimer();
  game_->Update(16);
  EXPECT_TRUE(cars_[0]->IsReady());
  game_->Update(16);
  game_->Update(16);
  EXPECT_EQ(game_->GetState(), 5) << "the countdown follows";
}

TEST_F(RaceTest, ABoostAtThePreGoMomentDoesNothingOneInsideBoosts) {
  MakeRace(1, 2, RC_RACE_NORMAL, 8);
  cars_[0]->SetAbilities(false, false, true, false);
  game_->SetBoostWindows(200, 300);
  game_->SetStateForTest(5);
  while (game_->GetStateTimer() < 2800) game_->Update(16);
  // 2800 is 175 steps of 16, so the timer stops right on the excluded edge of the window, and the
  // next update moves it to 2816, inside.
  ASSERT_EQ(game_->GetStateTimer(), 2800);
  game_->ProcessBoostGesture(0);
  EXPECT_FLOAT_EQ(cars_[0]->GetNitro(), 5.0f) << "the window is not open yet";
  game_->Update(16);
  ASSERT_TRUE(game_->IsBoostWindowOpen());
  // Read again after the update, so that the difference below is the cost of the boost alone.
  const float nitro = cars_[0]->GetNitro();
  game_->ProcessBoostGesture(0);
  EXPECT_FLOAT_EQ(cars_[0]->GetNitro(), nitro - 1.5f);
  game_->ProcessBoostGesture(1) ;  // a computer car's channel: nothing
}

TEST_F(RaceTest, NoLaneGestureMovesAHumanCar) {
  MakeRace(1, 2, RC_RACE_NORMAL, 8);
  Vorn::Zemba::ZembaOutput out;
  out.channel = 0;
  MGRcCars::SwitchLeftFromRestCallback(&out, game_.get());
  MGRcCars::SwitchRightFromRestCallback(&out, game_.get());
  MGRcCars::SwitchLeftAgainCallback(&out, game_.get());
  MGRcCars::SwitchRightAgainCallback(&out, game_.get());
  EXPECT_FALSE(cars_[0]->IsSwitchingLanes());
  EXPECT_EQ(cars_[0]->GetLanePos().mLane, 0);
}

TEST_F(RaceTest, ADisconnectInTheCountdownPausesItsAnimationUntilTheNextUpdate) {
  MakeRace(1, 2, RC_RACE_NORMAL, 8);
  game_->OnHudLoadComplete();
  game_->SetStateForTest(5);
  game_->HandleControllerDisconnect();
  EXPECT_TRUE(game_->IsCountdownAnimPaused());
  EXPECT_TRUE(game_->IsResumeCountdownPending());
  // One update is enough to take up the countdown again and clear the pending flag.
  game_->Update(16);
  EXPECT_FALSE(game_->IsCountdownAnimPaused());
  EXPECT_FALSE(game_->IsResumeCountdownPending());
  game_->SetStateForTest(6);
  game_->HandleControllerDisconnect();
  EXPECT_FALSE(game_->IsResumeCountdownPending()) << "only in the countdown";
}

TEST_F(RaceTest, AResetFromThePauseMenuInTheCountdownGoesBackToTheIntro) {
  MakeRace(1, 2, RC_RACE_NORMAL, 8);
  game_->OnHudLoadComplete();
  game_->SetStateForTest(5);
  game_->OnPauseReset();
  EXPECT_EQ(game_->GetState(), 3);
  EXPECT_FALSE(game_->IsCountdownPaused());
}

TEST_F(RaceTest, AComputerCarTheAIPoolCannotDriveStillRaces) {
  MakeRace(1, 2, RC_RACE_NORMAL, 8);
  // Holds every entity the pool can give, until NewAIEntity returns null, so that AddAIDriver
  // finds none left.
  std::vector<AIEntity*> taken;
  while (AIEntity* e = NewAIEntity<RcDriverAIEntity>(nullptr)) taken.push_back(e);
  // Drops earlier output, so the message found below must come from this AddAIDriver call.
  phystest::Printed().clear();
  game_->AddAIDriver(1);
  EXPECT_EQ(game_->GetAICount(), 0);
  EXPECT_NE(phystest::Printed().find("no AI entity for car 1"), std::string::npos) << phystest::Printed();
  game_->SetStateForTest(6);
  Drive(16);  // the race goes on
  // With the pool refilled, the same call for the same car succeeds, which shows that the first
  // failure left nothing blocking the slot.
  for (AIEntity* e : taken) ZizizurEvor::Get()->DestroyAIEntity(e);
  game_->AddAIDriver(1);
  ASSERT_EQ(game_->GetAICount(), 1);
  EXPECT_EQ(game_->GetAIEntity(0)->GetCar(), cars_[1].get());
}

}  // namespace

TEST(RaceRulesTest, LapTextTakesTheLapAndTheLapCountInTurn) {
  struct Case {
    const char16_t* format;
    // The capacity passed to FormatLapText, terminator included: 6 leaves room for five
    // characters. It must not exceed the 32 of the buffer below.
    int size;
    std::u16string text;
  } cases[] = {
      {u"Lap %d/%d", 32, u"Lap 2/3"},
      {u"%i of %i", 32, u"2 of 3"},
      {u"Finished", 32, u"Finished"},
      {u"%d %d %d", 32, u"2 3 %d"},  // a third number has no value
      {u"Lap %d/%d", 6, u"Lap 2"},   // cut to the size with its terminator
      {nullptr, 32, u""},
  };
  for (const Case& c : cases) {
    char16_t out[32];
    MGRcCars::FormatLapText(c.format, 2, 3, out, c.size);
    EXPECT_EQ(std::u16string(out), c.text) << c.size;
  }
}

// What the race shows on its HUD, as the display receives it.
class HudLog : public MinigameHud {
 public:
  void Position_SetValue(int slot, int place) override { places[slot] = place; }
  void Position_SetVisibility(int player, bool visible) override { shown[player] = visible; }
  void LapCounter_SetValue(int slot, const char16_t* text) override { laps[slot] = text; }
  void BoostMeter_SetValue(int slot, float value) override { nitro[slot] = value; }
  // Folded back into seconds, so one number can be compared with the race timer.
  void Timer_SetValue(int h, int m, int s) override { timer = h * 3600 + m * 60 + s; }
  void Icon_SetVisible(int player, int icon, int hidden) override { icons.push_back({player, icon, hidden}); }
  std::map<int, int> places;
  // A missing key means that no call came for that player, which differs from a call with false.
  std::map<int, bool> shown;
  std::map<int, std::u16string> laps;
  std::map<int, float> nitro;
  int timer = -1;
  // Keeps the calls in order, so an extra or missing one shows up in the comparison.
  std::vector<std::array<int, 3>> icons;
};

TEST_F(RaceTest, TheRaceFrameShowsPlacesLapsNitroAndTheTimer) {
  HudLog hud;
  // Installed before the race is made, so the log receives the display calls from the start.
  MinigameHud::Install(&hud);
  MakeRace(1, 2, RC_RACE_NORMAL, 3);
  game_->SetStateForTest(6);
  // The human stands; car 1 crosses the line ahead and leads.
  for (int f = 0; f < 60 && cars_[1]->GetHighestLap() < 1; ++f) Drive(50, 0);
  ASSERT_EQ(cars_[1]->GetHighestLap(), 1);
  EXPECT_EQ(hud.places[1], 0) << "slot 1 in first place";
  EXPECT_EQ(hud.places[0], 1);
  // Without a string table the key's own text shows: "T_Lap" with the
  // highest lap and the lap count.
  EXPECT_EQ(hud.laps[1], u"T_Lap 1/3");
  EXPECT_EQ(hud.laps[0], u"T_Lap 0/3");
  // The meter takes a fraction of the car's maximum, not the nitro itself.
  EXPECT_FLOAT_EQ(hud.nitro[0], cars_[0]->GetNitro() / cars_[0]->GetNitroMax());
  EXPECT_EQ(hud.timer, game_->GetRaceTimer() / 1000);
  // Positions show for the human players once the start animation has played;
  // powerup icons show for humans only (0 shown, 1 hidden).
  game_->OnGameStartAnimComplete();
  EXPECT_TRUE(hud.shown[0]);
  EXPECT_EQ(hud.shown.count(1), 0u);
  game_->SetHudIcon(0, 3, true);
  game_->SetHudIcon(1, 3, true);
  game_->SetHudIcon(0, -1, false);
  // Three calls leave two entries, because slot 1 is a computer car; the on flag arrives inverted
  // as hidden.
  const std::vector<std::array<int, 3>> icons = {{0, 3, 0}, {0, -1, 1}};
  EXPECT_EQ(hud.icons, icons);
  // The log is a local of this test, while the game lives on until TearDown.
  MinigameHud::Install(nullptr);
}
