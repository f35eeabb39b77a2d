// One tetherball frame as the program runs it headless on the test disc: the
// world, the two kids with their animations and brains, the ball and rope,
// physics, effects, the HUD movie and the picture through the graphics
// processor stand-in (bench/court/courtgame.h). The easy record is started as
// the kid's offer starts it; once the pre-game screen is up, both sides are
// handed to the computer and play starts (as its play button does), and a
// finished match is replayed (as the post-game screen's replay does). The
// frames timed follow the first serve.
//
// "swings" counts the swing chances of the timed frames and "served" the
// serves: a run whose match did not go on is refused.
//
// The game's start-up owns the memory pools, so each run is a child process;
// the benchmark runs alone:
//   brisko_court_bench --benchmark_filter=TetherballFrame
#include "bench/court/courtgame.h"
#include "minigames/court/mgtetherball.h"

#ifdef BRISKO_TEST_DISC_DIR

namespace {

constexpr int kMaxUntimed = 1500;  // the world, the set-up and the first serve, with room

int SwingChances(const MGTetherball* g) { return g->mStats[0].mSwingChances + g->mStats[1].mSwingChances; }

// One run in this child: counts[0] the swing chances, counts[1] the serves.
bool Play(const std::filesystem::path&, courtbench::RunResult* out) {
  int lastState = -1;
  bool served = false;
  int& swings = out->counts[0];
  int& serves = out->counts[1];
  courtbench::TimeGameFrames(
      "TetherballFrame", "mg_tetherball_easy", MGID("TBLL"), kMaxUntimed,
      [&](Minigame* game) {
        auto* g = static_cast<MGTetherball*>(game);
        if (g == nullptr) return false;
        const int state = g->mGameState;
        if (state == Minigame::MGSTATE_PREGAME && !gTetherballAIOverride[0]) {
          gTetherballAIOverride[0] = gTetherballAIOverride[1] = true;
          g->OnPlay();
        }
        if (state == Minigame::MGSTATE_POSTGAME && lastState != state) {
          if (served) swings += SwingChances(g);
          g->OnReplay();
        }
        if (state == MGTetherball::TB_STATE_SERVE && lastState != state) {
          if (served) ++serves;
          served = true;
        }
        lastState = state;
        return served;
      },
      out);
  if (const auto* g = static_cast<const MGTetherball*>(courtbench::ActiveGame(MGID("TBLL")));
      g != nullptr && lastState != Minigame::MGSTATE_POSTGAME)
    swings += SwingChances(g);
  ++serves;
  return true;
}

const char* const kCounts[2] = {"swings", "served"};

void TetherballFrame(benchmark::State& state) {
  courtbench::Measure(state, "TetherballFrame", Play, "no rally was played in the timed frames", kCounts);
}
BENCHMARK(TetherballFrame)->ArgName("one_core")->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

#endif
