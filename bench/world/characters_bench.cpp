// One frame of the walkable world's characters: 29 kids in the manager, each
// updated in slot order (state and despawn steps, matrices, head tracking,
// control and movement along waypoints, effects and the indicator bubble).
// The anchor is the 60 Hz frame: "budget_ratio" is the frame's work over
// 16.67 ms, measured in the same run.
#include <benchmark/benchmark.h>

#include "foundation/base/MemMgr.h"
#include "foundation/base/CString.h"
#include "world/character.h"
#include "world/charactermanager.h"
#include "world/charactermovement.h"
#include "world/npcindicator.h"

namespace {

constexpr double kFrameSeconds = 1.0 / 60.0;

void CharactersFrame(benchmark::State& state) {
  static bool up = false;
  if (!up && !MemMgr::IsUp()) {
    up = true;
    MemMgr::Create();
    MemMgr::InitPoolConfig(MemMgr::INIT_PHASE1);
    MemMgr::InitPoolConfig(MemMgr::INIT_PHASE2);
    CString::InitPool();
  }
  CharacterManager manager;
  manager.InitializeBE();
  NpcIndicator bubbles[CharacterManager::kMaxCharacters];
  for (int i = 0; i < CharacterManager::kMaxCharacters; ++i) {
    const hmVector3 at(static_cast<float>(i), 0.0f, 0.0f);
    Character* kid = manager.SpawnCharacter(0, &at, nullptr, 0, i == 0, 0, -1);
    if (kid == nullptr) continue;
    kid->mIndicator = &bubbles[i];
    bubbles[i].SetState(3);
    kid->SetHeadTrackingEnabled(true);
    const hmVector3 path[2] = {hmVector3(at.x, 0.0f, 30.0f), hmVector3(at.x + 5.0f, 0.0f, -30.0f)};
    kid->mMovement->SetWaypoints(path, 2, Enums::AI_WANDER_WALK);
    kid->mMovement->SetMoveSpeed(2.5f);
  }
  for (auto _ : state) {
    for (int i = 0; i < CharacterManager::kMaxCharacters; ++i)
      if (Character* kid = manager.GetCharacter(i)) kid->SetHeadTrackingTarget(hmVector3(0.0f, 1.0f, 2.0f));
    manager.Update(16);
    benchmark::ClobberMemory();
  }
  for (int i = 0; i < CharacterManager::kMaxCharacters; ++i)
    if (Character* kid = manager.GetCharacter(i)) kid->mIndicator = nullptr;
  manager.UnInitialize();
  state.counters["budget_ratio"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kFrameSeconds,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(CharactersFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
