// The memory classes and slot pools against the host allocator, on one pattern:
// a ring of live blocks, each step freeing the oldest and allocating a new one.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "foundation/base/MemMgr.h"
#include "foundation/base/slotpool.h"
#include "foundation/system/memalloc.h"
#include "sdk/mem/mem.h"

namespace {

constexpr int kLive = 256;

void BringUp() {
  static bool up = false;
  if (up) return;
  up = true;
  MemMgr::Create();
  MemMgr::InitPoolConfig(MemMgr::INIT_PHASE1);
  MemMgr::InitPoolConfig(MemMgr::INIT_PHASE2);
}

// Sizes 16..1039 from a fixed generator, the same for every contender.
struct Sizes {
  uint32_t seed = 12345;
  int Next() {
    seed = seed * 1664525u + 1013904223u;
    return 16 + static_cast<int>((seed >> 16) % 1024);
  }
};

template <typename Alloc, typename Free> void Ring(benchmark::State& state, Alloc alloc, Free free) {
  void* live[kLive] = {};
  Sizes sizes;
  int i = 0;
  for (auto _ : state) {
    free(live[i]);
    live[i] = alloc(sizes.Next(), i);
    benchmark::DoNotOptimize(live[i]);
    i = (i + 1) % kLive;
  }
  for (void*& p : live) free(p);
  state.SetItemsProcessed(state.iterations());
}

void BM_MemAlloc(benchmark::State& state) {
  BringUp();
  // A game pool: no mutex, blocks from either end.
  const int cls = MemMgr::PoolClass(MemMgr::CHAR_POOL);
  Ring(
      state, [cls](int size, int i) { return MEM_alloc("bench", size, cls | ((i & 1) ? MEMFLAG_TOP : 0)); },
      [](void* p) { MEM_free(p); });
}

void BM_MemAllocDefaultPool(benchmark::State& state) {
  BringUp();
  // Pool 0, with its mutex.
  Ring(
      state, [](int size, int i) { return MemMgr::Alloc(size, MemMgr::DEF_POOL, MemMgr::AllocType(i & 1), "bench"); },
      [](void* p) { MemMgr::Free(p); });
}

void BM_HostMalloc(benchmark::State& state) {
  Ring(
      state, [](int size, int) { return std::malloc(static_cast<size_t>(size)); }, [](void* p) { std::free(p); });
}

void BM_SlotPool(benchmark::State& state) {
  BringUp();
  static SlotPool pool;
  if (pool.GetStorage() == nullptr) pool.Initialize(64, kLive, "bench");
  Ring(
      state, [](int, int) { return pool.Malloc(); },
      [](void* p) {
        if (p != nullptr) pool.Free(p);
      });
}

void BM_HostMallocFixed(benchmark::State& state) {
  Ring(
      state, [](int, int) { return std::malloc(64); }, [](void* p) { std::free(p); });
}

}  // namespace

BENCHMARK(BM_MemAlloc);
BENCHMARK(BM_MemAllocDefaultPool);
BENCHMARK(BM_HostMalloc);
BENCHMARK(BM_SlotPool);
BENCHMARK(BM_HostMallocFixed);
