// One frame of the shootout at its heaviest on the test disc's course: four
// players in full auto, 256 darts flying with continuous collision, 32
// boards, the vignette and four raised shields; the darts', boards', guns',
// effects' updates, the physics step and their drawing calls. The anchor is
// the 60 Hz minigame frame: "budget_ratio" is the frame's time over 16.67 ms
// (the goal is under 1 on one core and under 0.25 on all cores).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "bench/world/gamebringup.h"
#include "core/Main.h"
#include "engine/physics/physicsmanager.h"
#include "engine/physics/physicsmemory.h"
#include "engine/render/engine.h"
#include "foundation/base/CString.h"
#include "foundation/base/MemMgr.h"
#include "foundation/base/assetmanager.h"
#include "foundation/base/bkFile.h"
#include "graphics/runtime/assettypes.h"
#include "minigames/flight/dsdart.h"
#include "minigames/flight/dsdartgun.h"
#include "minigames/flight/dsfullscreenfx.h"
#include "minigames/flight/dstarget.h"
#include "minigames/flight/dsteam.h"
#include "minigames/flight/mgdartshootout.h"
#include "tests/support/discengine.h"
#include "world/WorldManager.h"

#ifdef BRISKO_TEST_DISC_DIR

namespace {

constexpr double kFrameSeconds = 1.0 / 60.0;
constexpr int kFrameMs = 16;
constexpr int kPlayers = 4;
constexpr int kBoards = DSTargetManager::kMaxTargets;

// The pools, the file system over the disc, the engine and the asset
// manager, once per process.
bool BringUp() {
  static bool up = false, ok = false;
  if (up) return ok;
  up = true;
  if (!testboot::BringUpBenchOnDisc("brisko_darts_bench", BRISKO_TEST_DISC_DIR)) return false;
  ok = true;
  return ok;
}

// The game's parts on the course's crates, without its states or screens.
struct Course {
  bool Start() {
    physics = std::make_unique<PhysicsManager>();
    if (!physics->InitializeSim("ds_course00_propset", nullptr)) return false;
    gWorld = &world;
    game = std::make_unique<MGDartShootout>(nullptr);
    world.mActiveMinigame = game.get();
    game->mPhysicsManager = physics.get();
    game->mPlayerCount = kPlayers;
    game->mGameState = Minigame::MGSTATE_GAME;
    game->mCameraPos = hmVector3(-40.0f, 1.2f, 0.0f);
    game->mTeam = new DSTeam;
    game->mTeam->Initialize(false, false);
    game->mTeam->SetPlane(hmVector3(-40.0f, 0.0f, 0.5f), hmVector3(0.0f, 0.0f, -1.0f));
    DSDartManager::LoadModels();
    DSTargetManager::LoadModels();
    DSDartGun::LoadModels(false);
    game->mDartManager = new DSDartManager;
    game->mDartManager->Initialize();
    game->mTargetManager = new DSTargetManager;
    game->mTargetManager->Initialize();
    game->mFullScreenFxManager = new DSFullScreenFxManager;
    game->mFullScreenFxManager->Initialize();
    for (int p = 0; p < kPlayers; ++p) {
      game->mGuns[p] = new DSDartGun;
      game->mGuns[p]->Initialize(p);
      game->mGuns[p]->EnableFullAuto();
      game->mGuns[p]->RaiseShield();
    }
    DSTargetDef board;
    board.mTargetID = MGID("HOST");
    board.mTargetType = Enums::DS_TARGET_HOSTILE_SLIDE;
    board.mHealth = 1000000;
    game->mTargetManager->AddDef(board);
    // Four rows of eight boards across the course, 8 to 20 m ahead.
    for (int i = 0; i < kBoards; ++i) {
      const hmVector3 at(-47.0f + 2.0f * static_cast<float>(i % 8), 0.0f, -8.0f - 4.0f * static_cast<float>(i / 8));
      if (game->mTargetManager->AddTarget(MGID("HOST"), at, hmMatrix4(Vorn::Math::MATRIX44_IDENTITY), 0) == GUID_BAD)
        return false;
    }
    vignette = game->mFullScreenFxManager->AddEffect(hmVector3(-40.0f, 1.2f, -10.0f));
    return vignette != GUID_BAD;
  }
  ~Course() {
    if (game != nullptr) game->DestroyParts();
    DSDartManager::UnloadModels();
    DSTargetManager::UnloadModels();
    DSDartGun::UnloadModels();
    world.mActiveMinigame = nullptr;
    game.reset();
    gWorld = nullptr;
  }
  // Darts from the four players' places to the boards, up to the table's 256.
  void TopUp(int frame) {
    DSDartManager* darts = game->mDartManager;
    for (int k = 0; darts->GetActiveCount() < DSDartManager::kMaxDarts && k < DSDartManager::kMaxDarts; ++k) {
      const int p = k % kPlayers;
      const float spread = static_cast<float>((frame * 7 + k * 13) % 17) - 8.0f;
      const hmVector3 at(-41.5f + static_cast<float>(p), 1.0f, 0.0f);
      if (!darts->AddDart(at, hmVector3(spread * 0.8f, 0.5f, -30.0f), p, false, DS_DART_NORMAL, GUID_BAD, false)) break;
    }
  }

  WorldMan world;
  std::unique_ptr<PhysicsManager> physics;
  std::unique_ptr<MGDartShootout> game;
  GUID vignette = GUID_BAD;
};

void ShootoutFrame(benchmark::State& state) {
  if (!BringUp()) {
    state.SkipWithError("the test disc could not be brought up");
    return;
  }
  Course course;
  if (!course.Start()) {
    state.SkipWithError("the course did not start");
    return;
  }
  MGDartShootout& game = *course.game;
  int frame = 0;
  gamebench::OnCores(state.range(0) == 1, [&] {
    for (auto _ : state) {
      ++frame;
      course.TopUp(frame);
      for (int p = 0; p < kPlayers; ++p) game.mGuns[p]->Update(kFrameMs);
      game.mDartManager->Update(kFrameMs);
      game.mTargetManager->Update(kFrameMs);
      game.mFullScreenFxManager->Update(kFrameMs);
      course.physics->Update(kFrameMs);
      game.mTargetManager->Render();
      game.mDartManager->Render();
      for (int p = 0; p < kPlayers; ++p) game.mGuns[p]->RenderTranslucent();
      game.mFullScreenFxManager->Render();
    }
  });
  state.counters["darts"] = game.mDartManager->GetActiveCount();
  state.counters["anchor_ms"] = kFrameSeconds * 1e3;
  state.counters["budget_ratio"] = benchmark::Counter(static_cast<double>(state.iterations()) * kFrameSeconds,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(ShootoutFrame)->ArgName("one_core")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

#endif
