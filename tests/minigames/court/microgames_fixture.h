// The walkable world's micro games over the world's micro-game fixture: kids
// who give high fives (two with a record in the profile, one without), the
// nature area's bug hunt and the pause button on controller 0.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "foundation/math/trig.h"
#include "input/gestures/zembaoutput.h"
#include "minigames/court/highfivemanager.h"
#include "minigames/court/microbughuntmanager.h"
#include "tests/world/briskoworld_micro_fixture.h"

namespace microgamestest {

// Database text and a fixture that loads it over the base world's records, so the micro games run
// on small known values. SetUp must load the records before a test spawns a kid or starts a hunt.
// Tests then feed gestures straight to a manager's callback, or play the pause button through the
// scripted remote. The hunt's expected numbers come from here: three bug positions give three
// bugs, and a limit of 10 gives 10000 ms.
constexpr const char* kMicroGames = R"(
class bestiary
collection bestiary kid
string asset_name = "kid"
collection bestiary kid_player : kid
collection bestiary kid_a : kid
bool highfiveable = true
string area_conversations = "a"
collection bestiary kid_b : kid
bool highfiveable = true
string area_conversations = "b"
collection bestiary kid_c : kid
bool highfiveable = true
collection bestiary kid_d : kid
string area_conversations = "d"
class microgame_highfives
collection microgame_highfives base
int32 marbles_won = 3
class microgame_bughunt
collection microgame_bughunt nature_area
hmVector3 icon_position = (5 0 5)
int32 game_time_limit = 10
hmVector3[] bug_positions = (0 0 3) (8 0 8) (9 0 9)
int32 bugs_for_win = 1
int32 max_flight_time = 500
float wander_radius = 2
int32 marbles_won = 6
float bug_size = 0.2
)";

class MicroGamesTest : public microtest::MicroWorld {
 protected:
  void SetUp() override {
    MicroWorld::SetUp();
    Reload(microtest::Database() + kMicroGames);
    CharacterProfile::mInstance->StartNewProfile(0, false);
    // One binding under its header row: PLUS going down raises the pause event in whatever state
    // the controller is.
    std::string map = "ACTION_EVENT,CONTROLLER_STATE,CONTROLLER_STATE_TRANSITION,CONTROLLER_EVENT,MOD1,MOD2,BUTTON\n"
                      "EVENT_PAUSE_ON,STATE_ANY,,BUTTON_DOWN,,,PLUS\n";
    Controller::Get(0)->LoadActionMap(map.data(), static_cast<int>(map.size()), "pause.csv");
    // A fixed seed repeats the same random draws in each run.
    Vorn::Math::SeedRandom(5);
  }
  void TearDown() override {
    // Both games end while the world they run in is still up.
    highFive_.ShutDown();
    bugHunt_.ShutDown();
    MicroWorld::TearDown();
  }
  Character* Spawn(const char* key, float x, float z) {
    const hmVector3 at(x, 0.0f, z);
    Character* c = characters_.SpawnCharacter(bkIDatabase::GetKey(key), &at, nullptr, 0, false, 0, -1);
    // ASSERT_NE cannot be used in a function that returns a value, so a failed spawn is reported
    // and null still reaches the caller.
    EXPECT_NE(c, nullptr) << key;
    return c;
  }
  // A gesture of the channel, as the recogniser hands it over.
  static Vorn::Zemba::ZembaOutput Gesture(int channel = 0) {
    Vorn::Zemba::ZembaOutput out;
    out.channel = channel;
    return out;
  }
  // Steps the input only; the caller must update the game to see the press. Release before
  // pressing again, since the binding fires on button down.
  void PressPause() {
    input_.Play("0 0 dev=core btn=PLUS\n");
    input_.Frame();
  }
  void ReleasePause() {
    input_.Play("0 0 dev=core btn=-\n");
    input_.Frame();
  }
  // A running total, so compare it before and after a win.
  int Marbles() const { return CharacterProfile::mInstance->GetTotalMarbleCount(); }
};

}  // namespace microgamestest
