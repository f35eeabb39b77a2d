// The render engine brought up as the game does it, on the virtual clock, with
// helpers that record what the entities of a scene draw.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/cameras/camera.h"
#include "engine/cameras/cameramanager.h"
#include "engine/render/engine.h"
#include "engine/render/scene.h"
#include "foundation/base/MemMgr.h"
#include "foundation/system/memalloc.h"
#include "sdk/mem/mem.h"
#include "sdk/os/clock.h"
#include "sdk/vi/vi.h"

namespace rentest {

// Game state as the engine's hooks read it.
struct GameFlags {
  int state = -1;
  bool running = false;
  bool pending = false;
  bool homeMenu = false;
};
inline GameFlags& Flags() {
  static GameFlags flags;
  return flags;
}
inline Ren::EngineHooks FlagHooks() {
  Ren::EngineHooks h;
  h.currentState = [] { return Flags().state; };
  h.minigameRunning = [] { return Flags().running; };
  h.minigamePending = [] { return Flags().pending; };
  h.homeMenuActive = [] { return Flags().homeMenu; };
  return h;
}

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    OSHostSetClock(OSHostClock::Virtual);
    MEMHostInitBanks();
    MEMHostResetBanks();
    for (MEMCLASS*& c : memclass) c = nullptr;
    MemMgr::Create();
    ASSERT_TRUE(MemMgr::InitPoolConfig(MemMgr::INIT_PHASE1));
    ASSERT_TRUE(MemMgr::InitPoolConfig(MemMgr::INIT_PHASE2));
    Flags() = GameFlags{};
    Ren::Engine::SetHooks(FlagHooks());
    engine_ = Ren::Engine::Create();
    ASSERT_NE(engine_, nullptr);
    if (InitialiseEngine()) engine_->Initialize();
  }
  void TearDown() override { Ren::Engine::SetHooks(Ren::EngineHooks{}); }
  virtual bool InitialiseEngine() const { return true; }

  // One empty frame; the retraces its EndFrame waited for.
  uint32_t Frame() {
    engine_->BeginFrame();
    const uint32_t before = VIGetRetraceCount();
    engine_->EndFrame();
    return VIGetRetraceCount() - before;
  }

  Ren::Engine* engine_ = nullptr;
};

// A camera standing still at a position, for order-table depths.
class StillCamera : public Camera {
 public:
  explicit StillCamera(const hmVector3& pos) { SetPos(pos); }
  float GetTotalCameraRotation() const override { return 0.0f; }
  void ZoomIn(int) override {}
  void ZoomOut(int) override {}
  void Move(int, float, float) override {}
  void Reorient() override {}
  void Reset() override {}
  void UpdateInput(int) override {}
};

// A camera manager on the stack holding cameras the test owns.
class ScopedCameras {
 public:
  ScopedCameras() { CameraManager::sCameraManagerInstance = &manager_; }
  ~ScopedCameras() {
    for (Camera*& c : manager_.mCameras) c = nullptr;
    CameraManager::sCameraManagerInstance = nullptr;
    CameraManager::mCameraDefaultNum = 0;
  }
  void Put(unsigned slot, Camera* camera) { manager_.mCameras[slot] = camera; }
  ScopedCameras(const ScopedCameras&) = delete;
  ScopedCameras& operator=(const ScopedCameras&) = delete;

 private:
  CameraManager manager_;
};

// Logs its name when drawn.
class NamedEntity : public Ren::Entity {
 public:
  NamedEntity(std::string name, std::vector<std::string>* log) : mName(std::move(name)), mpLog(log) {}
  void Draw(Ren::SceneContext&) override { mpLog->push_back(mName); }
  std::string mName;
  std::vector<std::string>* mpLog;
};

}  // namespace rentest
