// One frame of the walkable world's AI for 20 kids: the point-of-interest
// manager's rating and assignment, each kid's brain (interpreter, drives,
// head tracking) and its AI control carrying the edict out into movement,
// over the test disc's school area. The anchor is the 60 Hz frame:
// "budget_ratio" is the frame's AI work over 16.67 ms, measured in the same run.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>

#include "core/attribvault.h"
#include "core/attriballoc.h"
#include "core/db.h"
#include "core/profile.h"
#include "foundation/base/CString.h"
#include "foundation/base/MemMgr.h"
#include "foundation/math/trig.h"
#include "tests/world/kinematicbody.h"
#include "tools/vault/vault.h"
#include "world/BriskoWorld.h"
#include "world/WorldManager.h"
#include "world/ai/zizizurevor.h"
#include "world/character.h"
#include "world/charactercontrol.h"
#include "world/charactermanager.h"
#include "world/charactermovement.h"
#include "world/spawnmanager.h"

namespace {

constexpr double kFrameSeconds = 1.0 / 60.0;

std::string Source(const char* name) {
  std::ifstream in(std::string(BRISKO_SOURCE_DIR) + "/tests/disc/db/" + name);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The disc's database, loaded once.
bool LoadDatabase() {
  namespace vault = brisko::tools::vault;
  vault::VaultSpec plan;
  vault::VaultImages images;
  std::string error;
  if (!vault::ParseVaultText(Source("profile.txt") + Source("world_ai.txt"), &plan, &error)) return false;
  if (!vault::WriteVault(plan, &images, &error, nullptr)) return false;
  auto copy = [](const std::vector<uint8_t>& b) {
    void* p = bkAttribAlloc(b.size(), "bench file");
    std::copy(b.begin(), b.end(), static_cast<uint8_t*>(p));
    return p;
  };
  return bkIDatabase::OpenDatabaseImages("db.vlt", copy(images.vlt), static_cast<uint32_t>(images.vlt.size()),
                                         "db.bin", copy(images.bin), static_cast<uint32_t>(images.bin.size()));
}

void AIFrame(benchmark::State& state) {
  static bool up = false;
  static bool loaded = false;
  if (!up) {
    up = true;
    // The benchmarks of this program share one memory system.
    if (!MemMgr::IsUp()) {
      MemMgr::Create();
      MemMgr::InitPoolConfig(MemMgr::INIT_PHASE1);
      MemMgr::InitPoolConfig(MemMgr::INIT_PHASE2);
      CString::InitPool();
    }
    loaded = LoadDatabase();
  }
  if (!loaded) {
    state.SkipWithError("the disc's database did not load");
    return;
  }
  Vorn::Math::SeedRandom(5);
  ZizizurEvor::Create();
  CharacterManager characters;
  characters.InitializeBE();
  BriskoWorld walkable;
  walkable.mCharacterManager = &characters;
  WorldMan world;
  world.mCurrentWorld = &walkable;
  gWorld = &world;
  ZizizurEvor::Get()->LoadArea(Enums::AREA_SCHOOL);
  SpawnManager spawns;
  spawns.Initialize(&characters);
  spawns.SetupArea(Enums::AREA_SCHOOL);
  for (int s = 0; s < CharacterManager::kMaxCharacters; ++s)
    if (Character* kid = characters.GetCharacter(s)) kid->mPhysics = new kinematic::KinematicBody(kid, kid->GetPosition());
  // Warm up into the steady state of kids on their way and at their points.
  for (int i = 0; i < 600; ++i) {
    ZizizurEvor::Get()->Update(16);
    characters.Update(16);
  }
  for (auto _ : state) {
    ZizizurEvor::Get()->Update(16);
    for (int s = 0; s < CharacterManager::kMaxCharacters; ++s)
      if (Character* kid = characters.GetCharacter(s))
        if (CharacterControl* control = kid->GetCurrentCharacterControl()) {
          control->Update(16, kid->mMovement, &kid->mState);
          kid->mMovement->Update(16, &kid->mState, kid->mPhysics);
          kid->mPhysics->Update(16);
          kid->mState.Update(16, kid->mPhysics);
        }
    benchmark::ClobberMemory();
  }
  state.counters["kids"] = characters.GetNumCharacters();
  spawns.UnInitialize();
  ZizizurEvor::Get()->UnloadArea();
  characters.UnInitialize();
  ZizizurEvor::Destroy();
  gWorld = nullptr;
  world.mCurrentWorld = nullptr;
  state.counters["budget_ratio"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kFrameSeconds,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(AIFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
