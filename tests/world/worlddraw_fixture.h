// The render engine's world fixture made fit to follow other tests in one
// process: the memory banks it empties also held the string pools, which are
// forgotten first, and the engine goes with the test, since its graphics
// device keeps its symbol tables in those banks.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/render/engine.h"
#include "engine/render/scene.h"
#include "tests/engine/render/world_fixture.h"
#include "tests/support/memreset.h"

namespace worldtest {

class WorldDrawFixture : public rentest::WorldRenderTest {
 protected:
  void SetUp() override {
    ResetMemoryManager();
    WorldRenderTest::SetUp();
  }
  void TearDown() override {
    WorldRenderTest::TearDown();
    Ren::Engine::Destroy();
  }
  // One frame of the test's scene, read back as 640 by 448 RGBA.
  std::vector<uint8_t> DrawFrame() {
    engine_->BeginFrame();
    scene_->Draw(0, true, true, -1, -1, false);
    std::vector<uint8_t> rgba = ReadFrameBuffer(0, 0, 640, 448);
    engine_->EndFrame();
    return rgba;
  }

  Ren::Scene* scene_ = nullptr;
};

}  // namespace worldtest
