// The render engine's world fixture made fit to follow other tests in one
// process: the memory banks it empties also held the string pools, which are
// forgotten first, and the engine goes with the test, since its graphics
// device keeps its symbol tables in those banks.
#pragma once

#include "engine/render/engine.h"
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
};

}  // namespace worldtest
