// One frame of four paper planes on the test disc's course 1: the physics
// step with the planes' contacts, the course (its side walls following each
// plane), the kite and the sprinkler, the pick-ups with each plane's pick-up
// test, and each plane's flight. A plane that reaches the far end is thrown
// again from the start, so every frame is one of flight. No screens: the HUD
// and the four viewports' drawing are not part of this frame. The anchor is
// the 60 Hz minigame frame: "budget_ratio" is the frame's time over 16.67 ms
// (the goal is under 1 on one core), measured in this run.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "core/Main.h"
#include "core/attribvault.h"
#include "core/db.h"
#include "engine/physics/physicsmanager.h"
#include "engine/physics/physicsmemory.h"
#include "engine/render/engine.h"
#include "foundation/base/CString.h"
#include "foundation/base/MemMgr.h"
#include "foundation/base/assetmanager.h"
#include "foundation/base/bkFile.h"
#include "graphics/runtime/assettypes.h"
#include "minigames/flight/mgpaperairplanes.h"
#include "minigames/flight/paobstaclemanager.h"
#include "minigames/flight/paperairplane.h"
#include "minigames/flight/paperairplanecourse.h"
#include "minigames/flight/papowerupmanager.h"
#include "tests/support/discengine.h"
#include "world/WorldManager.h"
#include "world/character.h"

#ifdef BRISKO_TEST_DISC_DIR

namespace {

constexpr double kFrameSeconds = 1.0 / 60.0;
constexpr int kFrameMs = 16;
constexpr int kPlanes = 4;
const char* const kCourse = "pa_course_new01";

// The pools, the file system over the disc, the database, the engine and the
// asset manager with the game's archive, once per process.
bool BringUp() {
  static bool up = false, ok = false;
  if (up) return ok;
  up = true;
  if (!testboot::BringUpBenchOnDisc("brisko_flight_bench", BRISKO_TEST_DISC_DIR)) return false;
  if (AssetManager::sAssetManagerInstance->LoadEverythingInBigfile("data/minigames/paperairplane/mgpaperairplane.viv",
                                                                   true, MemMgr::DEF_POOL) < 0)
    return false;
  ok = true;
  return ok;
}

// The game's world: its physics, the course, the obstacles, the pick-ups of
// the points game and four planes held by one kid.
struct FlightWorld {
  bool Start() {
    physics = std::make_unique<PhysicsManager>();
    if (!physics->InitializeSim("pa_world", nullptr)) return false;
    game = std::make_unique<MGPaperAirplanes>(nullptr);
    game->mPhysicsManager = physics.get();
    world = std::make_unique<WorldMan>();
    world->mActiveMinigame = game.get();
    gWorld = world.get();
    if (!course.Initialize(hmVector3(0, 0, 0), kCourse, kPlanes, false, false)) return false;
    obstacles.Initialize(hmVector3(0, 0, 0), kCourse, &course);
    powerups.Initialize(hmVector3(0, 0, 0), kCourse, &course, Enums::DARE_NONE, true);
    kid = std::make_unique<Character>(GUID(77, 1));
    for (int i = 0; i < kPlanes; ++i) {
      planes.emplace_back(new PaperAirplane);
      planes.back()->Initialize(StartPos(i), i, static_cast<MGPAPlaneType>(i), nullptr, &course, false, 1.0f);
      Throw(*planes.back(), i);
    }
    return true;
  }
  static hmVector3 StartPos(int i) { return hmVector3(-1.0f, 1.0f + 0.2f * static_cast<float>(i % 2), -0.6f + 0.4f * i); }
  void Throw(PaperAirplane& p, int i) {
    p.Reset(StartPos(i));
    p.Grab(kid.get(), nullptr);
    p.Throw();
  }
  void Frame() {
    physics->Update(kFrameMs);
    course.Update(kFrameMs);
    obstacles.Update(kFrameMs);
    powerups.Update(kFrameMs);
    for (int i = 0; i < kPlanes; ++i) {
      PaperAirplane& p = *planes[static_cast<size_t>(i)];
      p.Update(kFrameMs);
      if (p.IsAbleToGetPowerups()) powerups.PowerupPickupTest(&p, kFrameMs);
      if (-p.GetPos().x > course.GetLength() - 2.0f || p.IsRetired()) Throw(p, i);
    }
  }
  ~FlightWorld() {
    planes.clear();
    kid.reset();
    powerups.Uninitialize();
    obstacles.Uninitialize();
    course.Uninitialize();
    if (world != nullptr) world->mActiveMinigame = nullptr;
    gWorld = nullptr;
    world.reset();
    game.reset();
  }

  std::unique_ptr<PhysicsManager> physics;
  std::unique_ptr<MGPaperAirplanes> game;
  std::unique_ptr<WorldMan> world;
  PaperAirplaneCourse course;
  PAObstacleManager obstacles;
  PAPowerupManager powerups;
  std::unique_ptr<Character> kid;
  std::vector<std::unique_ptr<PaperAirplane>> planes;
};

void FlightFrame(benchmark::State& state) {
  if (!BringUp()) {
    state.SkipWithError("the test disc could not be brought up");
    return;
  }
  FlightWorld world;
  if (!world.Start()) {
    state.SkipWithError("course 1 did not load");
    return;
  }
  for (auto _ : state) world.Frame();
  state.counters["budget_ratio"] = benchmark::Counter(static_cast<double>(state.iterations()) * kFrameSeconds,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(FlightFrame)->Unit(benchmark::kMillisecond);

}  // namespace

#endif
