// One wallball frame on the test disc's values: the game's rules, two kids
// taking turns (each swings at the middle of its timing window), the ball and
// its prediction, and up to seven power-ups on the wall (one more at each wall
// contact), served again whenever a point ends. No screens and no drawing. The anchor is the 60 Hz minigame
// frame: "budget_ratio" is the frame's time over 16.67 ms (the goal is under
// 0.25), measured in this run.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "core/Main.h"
#include "core/db.h"
#include "foundation/base/CString.h"
#include "foundation/base/MemMgr.h"
#include "foundation/base/bkFile.h"
#include "foundation/math/mat4math.h"
#include "minigames/court/mgwallball.h"
#include "minigames/court/wallball.h"
#include "minigames/court/wallballcharacter.h"
#include "minigames/court/wallballcourt.h"
#include "minigames/court/wallballpowerups.h"
#include "tests/support/headlessdisc.h"
#include "world/character.h"

#ifdef BRISKO_TEST_DISC_DIR

namespace {

constexpr double kFrameSeconds = 1.0 / 60.0;
constexpr int kFrameMs = 16;

// The pools, the file system over the disc and its database, once per process.
bool BringUp() {
  static bool up = false, ok = false;
  if (up) return ok;
  up = true;
  testboot::StartHeadlessConsole("brisko_court_bench");
  MemMgr::Create();
  if (!MemMgr::InitPoolConfig(MemMgr::INIT_PHASE1) || !MemMgr::InitPoolConfig(MemMgr::INIT_PHASE2)) return false;
  CString::InitPool();
  const std::filesystem::path host = std::filesystem::temp_directory_path() / "brisko_court_bench_host";
  std::filesystem::create_directories(host);
  if (!testboot::MountDiscFolders(BRISKO_TEST_DISC_DIR, host.string())) return false;
  bkIO::Create();
  bkIDatabase::Create();
  ok = bkIDatabase::InitialiseDatabase();
  return ok;
}

// The game in its game state on a court along the world's axes, with two
// bare kids on the play line.
struct Match {
  Match() : game(new MGWallball(nullptr)) {
    hmMatrix4 identity;
    hmSetIdentity(identity);
    game->mCourtTransform = identity;
    game->mCourtInverse = identity;
    game->mDifficulty = Enums::DIFFICULTY_MEDIUM;
    game->InitScoringSchema();
    game->InitializeDifficulty();
    game->InitializeDare();
    game->GetCourt()->Initialize(&identity);
    game->GetPowerupManager()->Initialize(game->GetCourt(), nullptr);
    // One more power-up at each wall contact until seven are up; none wears off.
    game->GetPowerupManager()->SetPowerUpNumHits(1000, 1000);
    game->GetPowerupManager()->SetPowerUpSpawnTimes(0, 0);
    game->GetPowerupManager()->ResetSpawnTimer();
    game->mNumBalls = 1;
    game->GetWallball(0)->Initialize(game->GetCourt());
    game->mNumCharacters = 2;
    game->mNumRounds = 1000;
    for (int i = 0; i < 2; ++i) {
      kids[i] = std::make_unique<Character>(GUID(static_cast<unsigned>(i), 1));
      const hmVector3 at(i == 0 ? -2.0f : -3.0f, 0.0f, i == 0 ? 0.0f : 0.6f);
      kids[i]->mState.SetPosition(at);
      WallballCharacter* kid = game->mCharacters[i];
      kid->Initialize(kids[i].get(), Enums::DIFFICULTY_MEDIUM, game->GetCourt(), nullptr, false);
      kid->SetPlayerControl(i);
      kid->SetPos(at);
    }
    Serve();
  }
  ~Match() {
    for (int i = 0; i < MGWallball::kMaxCharacters; ++i) game->mCharacters[i]->UnInitialize();
    game.reset();
  }
  void Serve() {
    game->mGameState = Minigame::MGSTATE_GAME;
    game->ResetRound();
    WallballCharacter* server = game->mCharacters[game->GetActiveCharacterIndex()];
    server->SetPlayerAsServer();
    server->DoServe(false);
  }
  void Frame() {
    WallballCharacter* kid = game->mCharacters[game->GetActiveCharacterIndex()];
    int early = 0, late = 0;
    if (game->GetWallball(0)->HasHitWallSinceLaunch() && kid->CalcHitTimingWindow(early, late, false) && late > 0 &&
        early + late <= 0 && !WallballCharacter::IsSwingState(kid->GetState()))
      kid->DoSwing(WallballCharacter::SWING_FOREHAND, WallballCharacter::MODIFIER_NONE, false, 0.5f);
    game->Update(kFrameMs);
    if (game->mGameState != Minigame::MGSTATE_GAME) Serve();
  }

  std::unique_ptr<MGWallball> game;
  std::unique_ptr<Character> kids[2];
};

void WallballFrame(benchmark::State& state) {
  if (!BringUp()) {
    state.SkipWithError("the test disc could not be brought up");
    return;
  }
  Match match;
  for (auto _ : state) match.Frame();
  state.counters["budget_ratio"] = benchmark::Counter(static_cast<double>(state.iterations()) * kFrameSeconds,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["in_use"] = match.game->GetPowerupManager()->GetNumInUse();
  state.counters["rally"] = match.game->mRallyCount;
}
BENCHMARK(WallballFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

#endif
