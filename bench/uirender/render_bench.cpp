// VizoRender over a screen of 200 placed instances (20 sprites of 10 shapes,
// each with its own matrix and colour transform) into a host that counts its
// calls, beside the same 200 draws with their matrices and colour transforms
// handed to the host directly in the same run. "ratio" = traversal time /
// direct submission time: what the traversal, the items and the stacks cost on
// top of the calls themselves.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "foundation/base/MemMgr.h"
#include "sdk/mem/mem.h"
#include "tests/support/vizo_show.h"
#include "ui/player/VeskaPoolManager.h"
#include "ui/player/VizoFrameCycle.h"
#include "ui/player/VizoHost.h"

namespace {

using Clock = std::chrono::steady_clock;

uint64_t gCalls = 0;
float gSink = 0;
void SetMatrix(const VizoMatrix* m) {
  ++gCalls;
  gSink += m->tx;
}
void SetCX(const VizoCXForm* cx) {
  ++gCalls;
  gSink += static_cast<float>(cx->add.GetUint32ARGB() & 1u);
}
void DrawUnit(void* unit, int operation, int level) {
  ++gCalls;
  gSink += static_cast<float>(reinterpret_cast<intptr_t>(unit) + operation + level);
}
void* LoadUnit(void*, int id) { return reinterpret_cast<void*>(static_cast<intptr_t>(id)); }

std::string Screen() {
  std::string t = "movie ms 30\nframe\n";
  for (int s = 0; s < 20; ++s)
    t += "  place depth " + std::to_string(s + 1) + " char 10 flags 0x0E matrix 1 0 0 1 " + std::to_string(30 * s) +
         " 0 cx 0xFFFFFFFF 0\n";
  t += "character 10 sprite\nframe\n";
  for (int i = 0; i < 10; ++i)
    t += "  place depth " + std::to_string(i + 1) + " char 1 flags 0x0E matrix 0.5 0 0 0.5 0 " +
         std::to_string(20 * i) + " cx 0xFF808080 0x00101010\n";
  return t + "character 1 shape bounds 0 0 10 10\n";
}

bool BringUp() {
  MEMHostInitBanks();
  MemMgr::Create();
  MemMgr::InitPoolConfig(MemMgr::INIT_PHASE1);
  MemMgr::InitPoolConfig(MemMgr::INIT_PHASE2);
  VizoSetupDefaultMemoryFuncs();
  gVizoFuncs.pLoadRenderingUnit = LoadUnit;
  gVizoFuncs.pSetVertexMatrix = SetMatrix;
  gVizoFuncs.pSetColourTransform = SetCX;
  gVizoFuncs.pDrawRenderingUnit = DrawUnit;
  VizoAllocatorInitialize(0x100000, 0x100000, 0x100000, 0x100000);
  if (!VizoInitialize(nullptr, false)) return false;
  std::string error;
  if (VizoTestShowText(Screen(), "screen", &error) == nullptr) {
    std::fprintf(stderr, "bench movie: %s\n", error.c_str());
    return false;
  }
  VizoUpdate(30, 0xFFFFFFFFu);
  return true;
}

// The same draws as a flat list: each shape's world matrix and colour
// transform, set and drawn.
struct Direct {
  VizoMatrix matrix;
  VizoCXForm cx;
};

void BM_RenderScreen(benchmark::State& state) {
  static const bool up = BringUp();
  if (!up) {
    state.SkipWithError("the screen did not load");
    return;
  }
  gCalls = 0;
  VizoRender(0xFFFFFFFFu);
  const uint64_t callsPerRender = gCalls;
  std::vector<Direct> flat(200);
  for (int s = 0; s < 20; ++s)
    for (int i = 0; i < 10; ++i) {
      Direct& d = flat[s * 10 + i];
      d.matrix = VizoMatrix{0.5f, 0, 0, 0.5f, 30.0f * s, 20.0f * i};
      d.cx.multiply.SetValue(0xFF808080u);
      d.cx.add.SetValue(0x00101010u);
    }
  Clock::duration traversal{}, direct{};
  for (auto _ : state) {
    const auto t0 = Clock::now();
    VizoRender(0xFFFFFFFFu);
    const auto t1 = Clock::now();
    for (const Direct& d : flat) {
      SetCX(&d.cx);
      SetMatrix(&d.matrix);
      DrawUnit(reinterpret_cast<void*>(intptr_t{1}), 0, 0);
    }
    const auto t2 = Clock::now();
    traversal += t1 - t0;
    direct += t2 - t1;
  }
  benchmark::DoNotOptimize(gSink);
  state.counters["host_calls"] = static_cast<double>(callsPerRender);
  state.counters["ratio"] = direct.count() > 0 ? static_cast<double>(traversal.count()) / direct.count() : 0.0;
  state.counters["us_per_render"] =
      state.iterations() > 0 ? std::chrono::duration<double, std::micro>(traversal).count() / state.iterations() : 0;
}
BENCHMARK(BM_RenderScreen);

}  // namespace
