// One frame of eight cars on the test disc's track 26: each car's update (its
// lane moves, progress and laps, the speed controller and the vehicle's
// controls), the physics step with the cars' contacts, and each car's
// post-update. Beside it, the same eight vehicles stepped bare (full throttle,
// no race). The anchor is the 60 Hz minigame frame: "budget_ratio" is the
// frame's time over 16.67 ms (the goal is under 0.25), measured in this run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "core/Main.h"
#include "core/attribvault.h"
#include "core/db.h"
#include "engine/physics/physicsmanager.h"
#include "engine/physics/physicsmemory.h"
#include "engine/physics/physicsvehicle.h"
#include "engine/render/engine.h"
#include "foundation/base/CString.h"
#include "foundation/base/MemMgr.h"
#include "foundation/base/assetmanager.h"
#include "foundation/base/bkFile.h"
#include "foundation/math/mat4math.h"
#include "graphics/runtime/assettypes.h"
#include "minigames/racing/rccar.h"
#include "minigames/racing/rccarvehicleinfo.h"
#include "minigames/racing/rcpowerupmanager.h"
#include "minigames/racing/rcrace.h"
#include "minigames/racing/rctrack.h"
#include "tests/support/discengine.h"

#ifdef BRISKO_TEST_DISC_DIR

namespace {

constexpr double kFrameSeconds = 1.0 / 60.0;
constexpr int kFrameMs = 16;
constexpr int kCars = 8;
constexpr int kTrack = 26;

// The race as the cars see it: track, physics and pickups, no screens.
class BenchRace : public RcRace {
 public:
  RcTrack* GetTrack() override { return track; }
  PhysicsManager* GetPhysicsManager() override { return physics; }
  RcPowerupManager* GetPowerupManager() override { return powerups; }
  RcCar* GetMedianCar() override { return nullptr; }
  RcRaceMode GetRaceMode() const override { return RC_RACE_NORMAL; }
  bool IsMultiplayer() const override { return false; }
  int GetHumanCount() const override { return 1; }
  bool IsHudLoaded() const override { return false; }
  void EnableAllWarningStrips(bool) override {}
  void EnableWarningStrip(int, bool) override {}
  void AddShadow(const hmVector3&, const hmVector3&, const hmVector3&, const hmVector3&, RcShadowType) override {}
  void SetHudIcon(int, int, bool) override {}

  RcTrack* track = nullptr;
  PhysicsManager* physics = nullptr;
  RcPowerupManager* powerups = nullptr;
};

// The pools, the file system over the disc, the database, the engine and the
// asset manager with the race's archives, once per process.
bool BringUp() {
  static bool up = false, ok = false;
  if (up) return ok;
  up = true;
  if (!testboot::BringUpBenchOnDisc("brisko_racing_bench", BRISKO_TEST_DISC_DIR)) return false;
  AssetManager* assets = AssetManager::sAssetManagerInstance;
  char name[96];
  const char* archives[3] = {"data/minigames/rccars/rccars.viv", "data/minigames/rccars/tracks/rccartrack%02d.viv",
                             "data/minigames/rccars/tracks/rccartrack%02d_shadow.viv"};
  for (const char* a : archives) {
    std::snprintf(name, sizeof name, a, kTrack);
    if (assets->LoadEverythingInBigfile(name, true, MemMgr::DEF_POOL) < 0) return false;
  }
  ok = true;
  return ok;
}

// The race's world with track 26 and its pickups, for one benchmark.
struct RaceWorld {
  bool Start() {
    physics = std::make_unique<PhysicsManager>();
    if (!physics->InitializeSim("rcworld", nullptr)) return false;
    race.physics = physics.get();
    race.track = &track;
    race.powerups = &powerups;
    RcRace::SetRunning(&race);
    if (!track.Initialize(0.4f, hmVector3(0, 0, 0), physics.get(), kTrack)) return false;
    powerups.Initialize(hmVector3(0, 0, 0), kTrack, RC_POWERUP_RANDOM, false);
    return true;
  }
  ~RaceWorld() {
    powerups.UnInitialize();
    track.UnInitialize(physics.get());
    RcRace::SetRunning(nullptr);
  }

  BenchRace race;
  std::unique_ptr<PhysicsManager> physics;
  RcTrack track;
  RcPowerupManager powerups;
};

void RaceFrame(benchmark::State& state) {
  if (!BringUp()) {
    state.SkipWithError("the test disc could not be brought up");
    return;
  }
  RaceWorld world;
  if (!world.Start()) {
    state.SkipWithError("track 26 did not load");
    return;
  }
  std::vector<std::unique_ptr<RcCar>> cars;
  for (int slot = 0; slot < kCars; ++slot) {
    cars.emplace_back(new RcCar);
    if (!cars.back()->Initialize(slot, kCars, nullptr, RC_VEHICLE_BUGGY, false,
                                 RcCarVehicleInfo::GetInfo(RC_VEHICLE_BUGGY), 0, -1, true)) {
      state.SkipWithError("a car did not start");
      return;
    }
  }
  int frame = 0;
  for (auto _ : state) {
    // Lane changes now and then, so the frames include switches and the
    // contacts they cause.
    ++frame;
    for (int i = 0; i < kCars; ++i) {
      RcCar& car = *cars[static_cast<size_t>(i)];
      car.Accelerate(1.0f);
      const bool lower = (frame / 90 + i) % 2 == 0;
      if ((frame + 11 * i) % 90 == 0 && car.CanSwitchLanes(lower)) car.SwitchLanes(lower);
    }
    for (auto& car : cars) car->Update(kFrameMs);
    world.physics->Update(kFrameMs);
    for (auto& car : cars) car->PostUpdate(kFrameMs);
    world.powerups.Update(kFrameMs);
  }
  cars.clear();
  state.counters["budget_ratio"] = benchmark::Counter(static_cast<double>(state.iterations()) * kFrameSeconds,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(RaceFrame)->Unit(benchmark::kMillisecond);

// The same eight chassis and vehicles on the same world, driven at full
// throttle straight ahead, without the race's layer.
void BareVehiclesFrame(benchmark::State& state) {
  if (!BringUp()) {
    state.SkipWithError("the test disc could not be brought up");
    return;
  }
  RaceWorld world;
  if (!world.Start()) {
    state.SkipWithError("track 26 did not load");
    return;
  }
  PhysicsManager* physics = world.physics.get();
  std::vector<int> bodies;
  std::vector<std::unique_ptr<PhysicsVehicle>> vehicles;
  for (int slot = 0; slot < kCars; ++slot) {
    // The cars' grid: the slot's lane, 0.8 m behind the line (1.2 m for the
    // second row).
    RcLanePos start;
    start.mLane = slot % world.track.GetNumLanes();
    const float back = slot >= world.track.GetNumLanes() ? -1.2f : -0.8f;
    const hmVector3 at = world.track.GetLanePos(start, back).mPos + hmVector3(0.0f, 0.3f, 0.0f);
    hmMatrix4 placement;
    hmMatrix4RotationY(-1.5707964f, placement);
    placement(3, 0) = at.x, placement(3, 1) = at.y, placement(3, 2) = at.z;
    const int body = physics->LoadPhysics("rc_carbody", &placement, 3, false);
    PhysicsVehicle* v = body >= 0 ? physics->GenerateVehicle(body, at, RcCarVehicleInfo::GetInfo(RC_VEHICLE_BUGGY),
                                                             nullptr)
                                  : nullptr;
    if (v == nullptr) {
      state.SkipWithError("a vehicle did not start");
      break;
    }
    bodies.push_back(body);
    vehicles.emplace_back(v);
    v->Reset();
  }
  if (vehicles.size() == kCars) {
    for (auto _ : state) {
      for (auto& v : vehicles) {
        v->SetDriverInput(0.0f, 1.0f, false, false);
        v->Update(kFrameMs);
      }
      physics->Update(kFrameMs);
    }
  }
  for (auto& v : vehicles) v->UnInitialize();
  vehicles.clear();
  for (int body : bodies) physics->UnloadPhysics(body, false);
  state.counters["budget_ratio"] = benchmark::Counter(static_cast<double>(state.iterations()) * kFrameSeconds,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BareVehiclesFrame)->Unit(benchmark::kMillisecond);

}  // namespace

#endif
