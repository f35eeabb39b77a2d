// One dodgeball frame on the test disc, as the program runs it: the game
// brought up into the walkable world, the hard "minigames" record started
// (four a side: the player's kid, three computer teammates and four computer
// opponents, six balls on the school's court) and played into its game state;
// then every ball that lies loose is thrown again, each at a teammate of its
// thrower (a teammate's ball knocks without eliminating, so the round goes
// on), so the balls home in on kids and meet them and each other while the
// computer kids pick up, throw, dodge and catch by their brains. Each
// iteration is one whole frame of the game state: the game's rules, kids,
// balls and brains, the physics step, the court camera, the world and the
// game's HUD drawn through the graphics processor. The anchor is the
// console's minigame frame of 16.7 ms: "budget_ratio" is the frame's wall
// time over it, goal under 1 with "one_core" and under 0.25 on all cores;
// "least_in_flight" is the fewest balls in flight in any measured frame.
//
// The game's start-up owns the memory pools, so this benchmark runs alone.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/world/gamebringup.h"
#include "core/db.h"
#include "minigames/teamball/dodgeball.h"
#include "minigames/teamball/dodgeballcharacter.h"
#include "minigames/teamball/mgdodgeball.h"

#ifdef BRISKO_TEST_DISC_DIR

namespace {

constexpr double kBudgetSeconds = 0.0167;
constexpr int kStartFrames = 1500;

MGDodgeball* ActiveDodgeball() {
  Minigame* game = gWorld != nullptr ? gWorld->GetActiveMinigame() : nullptr;
  return game != nullptr && game->mCode == MGID("DBLL") ? static_cast<MGDodgeball*>(game) : nullptr;
}

// The hard record's game in its game state; the player's kid gets ready by
// itself once the computer kids are.
bool StartDodgeball(std::string* why) {
  static bool up = false, ok = false;
  static std::string reason;
  if (up) {
    *why = reason;
    return ok;
  }
  up = true;
  if (!gamebench::BringUpWorld("DodgeballFrame", &reason)) {
    *why = reason;
    return false;
  }
  gWorld->StartMinigame(bkIDatabase::GetKey("mg_dodgeball_hard"), Enums::DARE_NONE);
  MGDodgeball* game = nullptr;
  for (int f = 0; f < kStartFrames && (game == nullptr || game->mGameState < Minigame::MGSTATE_GAME); ++f) {
    if (game != nullptr && game->mGameState == Minigame::MGSTATE_PREGAME) game->OnPlay();
    gamebench::GameFrame();
    game = ActiveDodgeball();
  }
  ok = game != nullptr && game->mGameState == Minigame::MGSTATE_GAME;
  reason = ok ? "" : "the hard dodgeball game did not reach its game state";
  *why = reason;
  return ok;
}

// Every loose ball thrown again from a kid on court at one of its teammates.
int ThrowLooseBalls(MGDodgeball* game, int* turn) {
  int inFlight = 0;
  for (int b = 0; b < game->GetNumBalls(); ++b) {
    Dodgeball* ball = game->GetBall(b);
    if (ball == nullptr) continue;
    if (!ball->IsInFlight() && !ball->IsGrabbed()) {
      const int team = (*turn)++ & 1;
      const int size = game->GetTeamSize(team);
      DodgeballCharacter* thrower = size > 0 ? game->GetDodgeballCharacter(team, *turn % size) : nullptr;
      DodgeballCharacter* mate = size > 1 ? game->GetDodgeballCharacter(team, (*turn + 1) % size) : nullptr;
      if (thrower != nullptr && mate != nullptr && thrower != mate) {
        ball->LeaveParked();
        ball->Throw(thrower, mate, DODGEBALL_THROW_NORMAL);
      }
    }
    if (ball->IsInFlight()) ++inFlight;
  }
  return inFlight;
}

void DodgeballFrame(benchmark::State& state) {
  std::string why;
  if (!StartDodgeball(&why)) {
    state.SkipWithError(why.c_str());
    return;
  }
  MGDodgeball* game = ActiveDodgeball();
  int turn = 0, least = MGDodgeball::kMaxBalls;
  gamebench::OnCores(state.range(0) == 1, [&] {
    for (auto _ : state) {
      const int inFlight = ThrowLooseBalls(game, &turn);
      if (inFlight < least) least = inFlight;
      gamebench::GameFrame();
      if (ActiveDodgeball() != game || game->mGameState != Minigame::MGSTATE_GAME) break;
    }
  });
  if (ActiveDodgeball() != game || game->mGameState != Minigame::MGSTATE_GAME) {
    state.SkipWithError("the dodgeball game left its game state during the run");
    return;
  }
  state.counters["kids"] = game->GetTeamSize(0) + game->GetTeamSize(1);
  state.counters["balls"] = game->GetNumBalls();
  state.counters["least_in_flight"] = least;
  state.counters["budget_ratio"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kBudgetSeconds,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(DodgeballFrame)->ArgName("one_core")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

#endif
