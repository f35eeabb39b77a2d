// One frame of the shootout at its heaviest on the test disc's course: four
// players in full auto, 256 darts flying with continuous collision, 32
// boards, the vignette and four raised shields; the darts', boards', guns',
// effects' updates, the physics step and their drawing calls. The anchor is
// the 60 Hz minigame frame: "budget_ratio" is the frame's time over 16.67 ms
// (the goal is under 1 on one core and under 0.25 on all cores).
// The second benchmark is the kids' frame: as many character targets as the
// character slots hold, each with its ten spheres and its brain, firing their
// barrages in bullet time while the four players keep 256 darts in the air;
// the kids are drawn into a scene through the graphics processor.
#include <benchmark/benchmark.h>

#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>

#include "bench/world/gamebringup.h"
#include "core/Main.h"
#include "animation/assettypes.h"
#include "engine/cameras/camera.h"
#include "engine/cameras/cameramanager.h"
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
#include "minigames/flight/dstargetcharacter.h"
#include "minigames/flight/dsteam.h"
#include "minigames/flight/mgdartshootout.h"
#include "tests/support/discengine.h"
#include "world/BriskoWorld.h"
#include "world/WorldManager.h"
#include "world/ai/zizizurevor.h"
#include "world/charactermanager.h"

#ifdef BRISKO_TEST_DISC_DIR

namespace {

constexpr double kFrameSeconds = 1.0 / 60.0;
constexpr int kFrameMs = 16;
constexpr int kPlayers = 4;
constexpr int kBoards = DSTargetManager::kMaxTargets;

// FNV-1a over bytes, for the state check below.
uint32_t Mix(uint32_t h, const void* data, size_t n) {
  const auto* p = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 16777619u;
  return h;
}

// Every object's place and speed in the physics world, bit for bit, with the
// darts' flags, the team's health and the players' scores: the same frames
// give the same figure whatever the physics did to get there faster.
uint32_t StateHash(const btDiscreteDynamicsWorld* world, MGDartShootout& game) {
  uint32_t h = 2166136261u;
  const btCollisionObjectArray& objects = world->getCollisionObjectArray();
  for (int i = 0; i < objects.size(); ++i) {
    const btCollisionObject* o = objects[i];
    btScalar t[16];
    o->getWorldTransform().getOpenGLMatrix(t);
    h = Mix(h, t, sizeof t);
    if (const btRigidBody* b = btRigidBody::upcast(o)) {
      h = Mix(h, &b->getLinearVelocity(), sizeof(float) * 3);
      h = Mix(h, &b->getAngularVelocity(), sizeof(float) * 3);
    }
  }
  for (int i = 0; i < DSDartManager::kMaxDarts; ++i) {
    const DSDart& d = game.mDartManager->GetDart(i);
    const bool flags[2] = {d.mActive, d.mCollided};
    h = Mix(h, flags, sizeof flags);
  }
  const int health = game.mTeam->GetHealth();
  h = Mix(h, &health, sizeof health);
  for (int p = 0; p < kPlayers; ++p) {
    const int score = game.mTeam->GetScore(p);
    h = Mix(h, &score, sizeof score);
  }
  return h;
}

// The pools, the file system over the disc, the engine and the asset
// manager, once per process.
bool BringUp() {
  static bool up = false, ok = false;
  if (up) return ok;
  up = true;
  if (!testboot::BringUpBenchOnDisc("brisko_darts_bench", BRISKO_TEST_DISC_DIR)) return false;
  VornGLAnim::InstallAssetTypes();
  // Frames go out as soon as they are drawn, so the time is the work's.
  Ren::Engine::SetVSync(false);
  ok = true;
  return ok;
}

// The game's parts a frame needs, without its states or screens: the team
// before the camera at `eye`, the darts, the targets and four players' guns in
// full auto.
void StartParts(MGDartShootout& game, PhysicsManager* physics, const hmVector3& eye) {
  game.mPhysicsManager = physics;
  game.mPlayerCount = kPlayers;
  game.mGameState = Minigame::MGSTATE_GAME;
  game.mCameraPos = eye;
  game.mTeam = new DSTeam;
  game.mTeam->Initialize(false, false);
  game.mTeam->SetPlane(hmVector3(eye.x, 0.0f, eye.z + 0.5f), hmVector3(0.0f, 0.0f, -1.0f));
  DSDartManager::LoadModels();
  DSTargetManager::LoadModels();
  DSDartGun::LoadModels(false);
  game.mDartManager = new DSDartManager;
  game.mDartManager->Initialize();
  game.mTargetManager = new DSTargetManager;
  game.mTargetManager->Initialize();
  for (int p = 0; p < kPlayers; ++p) {
    game.mGuns[p] = new DSDartGun;
    game.mGuns[p]->Initialize(p);
    game.mGuns[p]->EnableFullAuto();
  }
}

// The game's parts on the course's crates, without its states or screens.
struct Course {
  bool Start() {
    physics = std::make_unique<PhysicsManager>();
    if (!physics->InitializeSim("ds_course00_propset", nullptr)) return false;
    gWorld = &world;
    game = std::make_unique<MGDartShootout>(nullptr);
    world.mActiveMinigame = game.get();
    StartParts(*game, physics.get(), hmVector3(-40.0f, 1.2f, 0.0f));
    game->mFullScreenFxManager = new DSFullScreenFxManager;
    game->mFullScreenFxManager->Initialize();
    for (int p = 0; p < kPlayers; ++p) game->mGuns[p]->RaiseShield();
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

// The kids' course: the playground's ground, the rail camera's place, the
// players' guns and darts, and a standing kid in every character slot, in
// rows 3 to 9 m before the camera.
struct KidsCourse {
  bool Start() {
    physics = std::make_unique<PhysicsManager>();
    if (!physics->InitializeSim("playground", nullptr)) return false;
    CameraManager::sCameraManagerInstance = &cameras;
    cameras.mCameras[0] = &camera;
    camera.SetPos(hmVector3(0.0f, 1.2f, 4.0f));
    camera.SetTarget(hmVector3(0.0f, 1.2f, -6.0f));
    camera.UpdateViewMatrices(camera.GetCameraViewInfo(false));
    Ren::SceneOptions so;
    so.mType = Ren::SceneOptions::TYPE_PERSPECTIVE;
    so.mNear = 0.1f, so.mFar = 250.0f, so.mFieldOfView = 60.0f, so.mAspect = 4.0f / 3.0f;
    so.mNumLayers = 3;
    scene = Ren::Engine::GetInstance()->CreateScene(so);
    if (scene == nullptr) return false;
    scene->SetViewMatrix(camera.GetViewMatrix(), 0);
    walkable.mPhysicsManager = physics.get();
    walkable.mCharacterManager = &manager;
    world.mCurrentWorld = &walkable;
    gWorld = &world;
    manager.mScene = scene;
    manager.Initialize();
    manager.InitializeBE();
    if (ZizizurEvor::Create() == nullptr) return false;

    game = std::make_unique<MGDartShootout>(nullptr);
    world.mActiveMinigame = game.get();
    game->mCharacterManager = &manager;
    StartParts(*game, physics.get(), hmVector3(0.0f, 1.2f, 4.0f));
    DSTargetDef kid;
    kid.mTargetID = MGID("KSTD");
    kid.mTargetType = Enums::DS_TARGET_CHARACTER_STAND;
    kid.mHealth = 1000000;
    game->mTargetManager->AddDef(kid);
    for (int i = 0; i < CharacterManager::kMaxCharacters; ++i) {
      const hmVector3 at(-4.0f + 1.6f * static_cast<float>(i % 6), 0.0f, -1.0f - 1.5f * static_cast<float>(i / 6));
      targets[i] = game->mTargetManager->AddTarget(MGID("KSTD"), at, hmMatrix4(Vorn::Math::MATRIX44_IDENTITY), 0);
      if (targets[i] == GUID_BAD) return false;
    }
    game->mTargetManager->Update(kFrameMs);  // the kids spawn
    for (int i = 0; i < CharacterManager::kMaxCharacters; ++i)
      if (manager.GetCharacter(i) != nullptr) ++kids;
    return kids == CharacterManager::kMaxCharacters;
  }
  ~KidsCourse() {
    if (game != nullptr) {
      game->mGameState = Minigame::MGSTATE_NONE;
      game->DestroyParts();
    }
    DSDartManager::UnloadModels();
    DSTargetManager::UnloadModels();
    DSDartGun::UnloadModels();
    world.mActiveMinigame = nullptr;
    game.reset();
    ZizizurEvor::Destroy();
    manager.UnInitializeBE();
    manager.UnInitialize();
    manager.mScene = nullptr;
    if (scene != nullptr) Ren::Engine::GetInstance()->DestroyScene(scene);
    walkable.mCharacterManager = nullptr;
    walkable.mPhysicsManager = nullptr;
    cameras.mCameras[0] = nullptr;
    CameraManager::sCameraManagerInstance = nullptr;
    gWorld = nullptr;
  }
  // One frame's updates. The kids fire into the slots the darts' update
  // freed; the players' darts then fill the table to its 256.
  void Step(int frame) {
    ZizizurEvor::Get()->Update(kFrameMs);
    for (int p = 0; p < kPlayers; ++p) game->mGuns[p]->Update(kFrameMs);
    game->mDartManager->Update(kFrameMs);
    game->mTargetManager->Update(kFrameMs);
    TopUp(frame);
    manager.Update(kFrameMs);
    physics->Update(kFrameMs);
  }
  // The players' darts over the kids' heads (a kid that is hit stops firing),
  // the table filled but for room for a barrage of two from every kid; their
  // darts fill it to its 256.
  void TopUp(int frame) {
    DSDartManager* darts = game->mDartManager;
    const int room = 2 * CharacterManager::kMaxCharacters;
    int players = 0;
    for (int i = 0; i < DSDartManager::kMaxDarts; ++i) players += darts->GetDart(i).mActive && darts->GetDart(i).IsPlayers();
    for (; players < DSDartManager::kMaxDarts - room && darts->GetActiveCount() < DSDartManager::kMaxDarts; ++players) {
      const int k = players;
      const int p = k % kPlayers;
      const float spread = static_cast<float>((frame * 7 + k * 13) % 17) - 8.0f;
      const hmVector3 at(-1.5f + static_cast<float>(p), 1.0f, 3.5f);
      if (!darts->AddDart(at, hmVector3(spread * 0.4f, 4.0f, -20.0f), p, false, DS_DART_NORMAL, GUID_BAD, false)) break;
    }
  }

  CameraManager cameras;
  PlacedCamera camera;
  Ren::Scene* scene = nullptr;
  WorldMan world;
  BriskoWorld walkable;
  CharacterManager manager;
  std::unique_ptr<PhysicsManager> physics;
  std::unique_ptr<MGDartShootout> game;
  GUID targets[CharacterManager::kMaxCharacters];
  int kids = 0;
};

void ShootoutKidsFrame(benchmark::State& state) {
  if (!BringUp()) {
    state.SkipWithError("the test disc could not be brought up");
    return;
  }
  KidsCourse course;
  if (!course.Start()) {
    state.SkipWithError("not every kid spawned");
    return;
  }
  MGDartShootout& game = *course.game;
  Ren::Engine* engine = Ren::Engine::GetInstance();
  // Past the kids' attack delay, draw and first wait at the normal pace, so
  // that they are firing when bullet time starts.
  int frame = 0, enemyDarts = 0;
  for (; frame < 270; ++frame) course.Step(frame);
  game.EnableBulletTime(hmVector3(0.0f, 1.2f, -4.0f));
  // A second of bullet time before the timed frames, then the state check.
  for (; frame < 330; ++frame) course.Step(frame);
  const uint32_t state0 = StateHash(course.physics->GetWorld(), game);
  gamebench::OnCores(state.range(0) == 1, [&] {
    for (auto _ : state) {
      ++frame;
      course.Step(frame);
      engine->BeginFrame();
      game.mTargetManager->Render();
      game.mDartManager->Render();
      course.scene->Draw(0, true, true, -1, -1, false);
      engine->EndFrame();
    }
  });
  for (int i = 0; i < DSDartManager::kMaxDarts; ++i)
    if (const DSDart& d = game.mDartManager->GetDart(i); d.mActive && !d.IsPlayers()) ++enemyDarts;
  state.counters["kids"] = course.kids;
  state.counters["darts"] = game.mDartManager->GetActiveCount();
  state.counters["kids_darts"] = enemyDarts;
  state.counters["bullet_time"] = game.mBulletTime ? 1 : 0;
  // Equal across builds only when the physics gives the same results.
  state.counters["state_hash"] = static_cast<double>(state0);
  state.counters["anchor_ms"] = kFrameSeconds * 1e3;
  state.counters["budget_ratio"] = benchmark::Counter(static_cast<double>(state.iterations()) * kFrameSeconds,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(ShootoutKidsFrame)->ArgName("one_core")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

#endif
