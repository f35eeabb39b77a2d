// One whole wallball frame as the program runs it headless on the test disc
// (bench/court/courtgame.h): the medium record started as the kid's offer
// starts it, the player's kid against the computer's, the ball and its
// crossing prediction, seven power-ups on the wall, the HUD movie and the
// picture through the graphics processor stand-in. The pre-game screen's play
// is pressed; the player's kid serves when it holds the ball and swings at the
// middle of its timing window (as a well-timed gesture would), the computer
// plays by its brain; the match never ends. While a point is played, power-ups
// that were used up are put back before each frame (as wall contacts with no
// spawn wait would), and none wears off, so seven are up.
//
// The frames timed are those of a point in play with the HUD loaded and seven
// power-ups up (a point's outro and the next serve's intro run between, untimed).
// "points" counts the points played and "hits" the counted hits of the timed
// frames: a run without a rally is refused.
//
// The game's start-up owns the memory pools, so each run is a child process;
// the benchmark runs alone:
//   brisko_court_bench --benchmark_filter=WallballWholeFrame
#include "bench/court/courtgame.h"
#include "minigames/court/mgwallball.h"
#include "minigames/court/wallball.h"
#include "minigames/court/wallballcharacter.h"
#include "minigames/court/wallballpowerups.h"

#ifdef BRISKO_TEST_DISC_DIR

namespace {

constexpr int kMaxUntimed = 6000;  // the world, the set-up and the outros and intros between points

// Seven power-ups up, none wearing off.
void KeepSevenPowerUps(WallballPowerupManager* powerups) {
  powerups->SetPowerUpSpawnTimes(0, 0);
  powerups->SetPowerUpNumHits(1000000, 1000000);
  powerups->ResetSpawnTimer();
  for (int i = 0; i < WallballPowerupManager::kMaxInUse && powerups->GetNumInUse() < WallballPowerupManager::kMaxInUse;
       ++i)
    powerups->WallHitEvent();
}

// The player's kid serves the ball it holds and swings at the middle of its
// window when the ball is its to return.
void PlayTheKid(MGWallball* g) {
  WallballCharacter* kid = g->GetWallballPlayerCharacter(0);
  if (kid == nullptr) return;
  if (kid->IsPlayerWaitingToServe()) {
    kid->DoServe(false);
    return;
  }
  const Wallball* ball = g->GetWallball(0);
  int early = 0, late = 0;
  if (kid->IsActivePlayer() && ball != nullptr && ball->HasHitWallSinceLaunch() &&
      kid->CalcHitTimingWindow(early, late, false) && late > 0 && early + late <= 0 &&
      !WallballCharacter::IsSwingState(kid->GetState()))
    kid->DoSwing(WallballCharacter::SWING_FOREHAND, WallballCharacter::MODIFIER_NONE, false, 0.5f);
}

// One run in this child: counts[0] the counted hits of the timed frames,
// counts[1] the points played.
bool Play(const std::filesystem::path&, courtbench::RunResult* out) {
  int lastState = -1, lastRally = 0;
  int& hits = out->counts[0];
  int& points = out->counts[1];
  courtbench::TimeGameFrames(
      "WallballWholeFrame", "mg_wallball_medium", MGID("WBLL"), kMaxUntimed,
      [&](Minigame* game) {
        auto* g = static_cast<MGWallball*>(game);
        if (g == nullptr) return false;
        const int state = g->mGameState;
        if (state == Minigame::MGSTATE_PREGAME) g->OnPlay();
        g->mNumRounds = 1000000;
        if (state != Minigame::MGSTATE_GAME) {
          if (lastState == Minigame::MGSTATE_GAME) ++points;
          lastState = state;
          return false;
        }
        if (lastState != state) lastRally = 0;
        lastState = state;
        KeepSevenPowerUps(g->GetPowerupManager());
        PlayTheKid(g);
        const bool timed = g->mHudLoaded && g->GetNumCharacters() == 2 &&
                           g->GetPowerupManager()->GetNumInUse() == WallballPowerupManager::kMaxInUse;
        if (timed) hits += std::max(g->mRallyCount - lastRally, 0);
        lastRally = g->mRallyCount;
        return timed;
      },
      out);
  return true;
}

const char* const kCounts[2] = {"hits", "points"};

void WallballWholeFrame(benchmark::State& state) {
  courtbench::Measure(state, "WallballWholeFrame", Play, "no ball was returned in the timed frames", kCounts);
}
BENCHMARK(WallballWholeFrame)->ArgName("one_core")->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

#endif
