// One frame of 29 kids from the test disc: each updated by the manager (state,
// matrices, head tracking, animation with its skinning matrices, control,
// movement along waypoints and the physics body, effects, the indicator
// bubble) and all drawn through the graphics processor (skinned models into
// the world scene, their shadows into the shadow texture, the bubbles). The
// anchor is the 60 Hz frame: "budget_ratio" is the main thread's time for the
// frame over 16.67 ms, measured in the same run.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>

#include "animation/assettypes.h"
#include "core/Main.h"
#include "core/attribvault.h"
#include "core/db.h"
#include "engine/cameras/cameramanager.h"
#include "engine/physics/physicsmanager.h"
#include "engine/physics/physicsmemory.h"
#include "engine/render/engine.h"
#include "engine/render/shadowmanager.h"
#include "foundation/base/CString.h"
#include "foundation/base/MemMgr.h"
#include "foundation/base/assetmanager.h"
#include "foundation/base/bkFile.h"
#include "graphics/runtime/assettypes.h"
#include "tests/support/headlessdisc.h"
#include "world/BriskoWorld.h"
#include "world/WorldManager.h"
#include "world/character.h"
#include "world/charactermanager.h"
#include "world/charactermovement.h"

#ifdef BRISKO_TEST_DISC_DIR

namespace {

constexpr double kFrameSeconds = 1.0 / 60.0;

class StillCamera : public Camera {
 public:
  float GetTotalCameraRotation() const override { return 0.0f; }
  void ZoomIn(int) override {}
  void ZoomOut(int) override {}
  void Move(int, float, float) override {}
  void Reorient() override {}
  void Reset() override {}
  void UpdateInput(int) override {}
};

// The pools, the file system over the disc, the database, the engine, the
// asset manager and the playground's physics, once per process.
bool BringUp(PhysicsManager** physics) {
  static bool up = false, ok = false;
  static PhysicsManager* world = nullptr;
  *physics = world;
  if (up) return ok;
  up = true;
  testboot::StartHeadlessConsole("brisko_world_bench");
  // The other benchmark of this program may have brought the pools up.
  if (!MemMgr::IsUp()) {
    MemMgr::Create();
    if (!MemMgr::InitPoolConfig(MemMgr::INIT_PHASE1) || !MemMgr::InitPoolConfig(MemMgr::INIT_PHASE2)) return false;
    CString::InitPool();
  }
  const std::filesystem::path host = std::filesystem::temp_directory_path() / "brisko_bench_host";
  std::filesystem::create_directories(host);
  if (!testboot::MountDiscFolders(BRISKO_TEST_DISC_DIR, host.string())) return false;
  bkIO::Create();
  bkIDatabase::Create();
  if (!bkIDatabase::InitialiseDatabase()) return false;
  Ren::Engine* engine = Ren::Engine::Create();
  if (engine == nullptr) return false;
  engine->Initialize();
  // Frames go out as soon as they are drawn, so the time is the work's.
  Ren::Engine::SetVSync(false);
  AssetManager::Create();
  VornGL::InstallAssetTypes();
  VornGLAnim::InstallAssetTypes();
  Ren::ShadowManager* shadows = Ren::ShadowManager::Create();
  if (shadows == nullptr) return false;
  shadows->Initialize();
  PhysicsMemory::Create();
  PhysicsManager::Create();
  world = new PhysicsManager;
  if (!world->InitializeSim("playground", nullptr)) return false;
  *physics = world;
  ok = true;
  return ok;
}

void DiscKidsFrame(benchmark::State& state) {
  PhysicsManager* physics = nullptr;
  if (!BringUp(&physics)) {
    state.SkipWithError("the test disc could not be brought up");
    return;
  }
  Ren::Engine* engine = Ren::Engine::GetInstance();
  CameraManager cameras;
  StillCamera camera;
  CameraManager::sCameraManagerInstance = &cameras;
  cameras.mCameras[0] = &camera;
  camera.SetPos(hmVector3(0.0f, 6.0f, 14.0f));
  camera.SetTarget(hmVector3(0.0f, 1.0f, 0.0f));
  camera.UpdateViewMatrices(camera.GetCameraViewInfo(false));

  Ren::SceneOptions so;
  so.mType = Ren::SceneOptions::TYPE_PERSPECTIVE;
  so.mNear = 0.5f, so.mFar = 250.0f, so.mFieldOfView = 60.0f, so.mAspect = 4.0f / 3.0f;
  so.mNumLayers = 3;
  Ren::Scene* scene = engine->CreateScene(so);
  scene->SetViewMatrix(camera.GetViewMatrix(), 0);

  WorldMan world;
  BriskoWorld walkable;
  CharacterManager manager;
  walkable.mPhysicsManager = physics;
  walkable.mCharacterManager = &manager;
  world.mCurrentWorld = &walkable;
  gWorld = &world;
  manager.mScene = scene;
  manager.InitializeBE();
  const char* kinds[3] = {"kid_red", "kid_green", "kid_player"};
  int spawned = 0;
  for (int i = 0; i < CharacterManager::kMaxCharacters; ++i) {
    // A grid of six across, a metre and a half apart, clear of the crate.
    const hmVector3 at(-4.0f + 1.5f * static_cast<float>(i % 6), 0.0f, -6.0f + 1.5f * static_cast<float>(i / 6));
    Character* kid = manager.SpawnCharacter(bkIDatabase::GetKey(kinds[i % 3]), &at, nullptr, 0, false, -1, -1);
    if (kid == nullptr) continue;
    ++spawned;
    kid->mForcedVisible = true;
    kid->SetHeadTrackingEnabled(true);
    const hmVector3 path[2] = {hmVector3(at.x, 0.0f, at.z + 3.0f), hmVector3(at.x, 0.0f, at.z - 3.0f)};
    kid->mMovement->SetWaypoints(path, 2, Enums::AI_WANDER_WALK);
    kid->mMovement->SetMoveSpeed(1.0f);
  }
  if (spawned != CharacterManager::kMaxCharacters) state.SkipWithError("not every kid spawned");
  for (auto _ : state) {
    for (int i = 0; i < CharacterManager::kMaxCharacters; ++i)
      if (Character* kid = manager.GetCharacter(i)) kid->SetHeadTrackingTarget(hmVector3(0.0f, 1.0f, 8.0f));
    manager.Update(16);
    physics->Update(16);
    engine->BeginFrame();
    Ren::ShadowManager::Get()->Update();
    scene->Draw(0, true, true, -1, -1, false);
    engine->EndFrame();
  }
  manager.UnInitializeBE();
  manager.mScene = nullptr;
  engine->DestroyScene(scene);
  gWorld = nullptr;
  walkable.mCharacterManager = nullptr;
  walkable.mPhysicsManager = nullptr;
  cameras.mCameras[0] = nullptr;
  CameraManager::sCameraManagerInstance = nullptr;
  state.counters["budget_ratio"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kFrameSeconds,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// The ratio is of the main thread's time (the game's own work and the
// command lists it builds); the graphics processor's emulation draws on a
// thread of its own and shows in the wall time.
BENCHMARK(DiscKidsFrame)->Unit(benchmark::kMillisecond);

}  // namespace

#endif
