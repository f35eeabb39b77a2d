// Memory and time statistics of the effects library: a counting wrapper around
// the allocator the game hands in, and profiling counters.
#pragma once

#include <cstdint>

#include "effects/pyrelfx/pyrelalloc.h"
#include "effects/pyrelfx/pyrelmaths.h"

// Every block carries its size in a 16-byte header, so frees can be counted.
class cParticleStatsAllocator : public Vorn::Allocator::ITaggedAllocator {
 public:
  void* Alloc(unsigned long size, const Vorn::TagValuePair& tags) override;
  void Free(void* p, unsigned long size) override;
  int AddRef() override { return 0; }
  int Release() override { return 0; }
  void* Alloc(unsigned long, const char*, unsigned int) override { return nullptr; }
  void* Alloc(unsigned long, const char*, unsigned int, unsigned int, unsigned int) override { return nullptr; }

  Vorn::Allocator::ITaggedAllocator* mWrapped = nullptr;
  uint32_t mAllocations = 0;
  uint64_t mBytes = 0;
};

class cParticleStatsManager {
 public:
  static constexpr int kCounters = 17;
  enum Counter : int {
    kBuckets, kDynamicBuckets, kEmitters, kDefinitions, kInstances, kParticles, kDynamicParticles, kMemory,
    kBehaviours, kAllocatorBytes, kVectorBuckets, kVectorParticles, kMatrixBuckets, kMatrixParticles,
    kRenderUpdate, kRenderDraw, kFixedMemory,
  };
  struct Capacities {
    unsigned emitters = 0, buckets = 0, matrixBlocks = 0, instances = 0, locators = 0, scalers = 0, triggers = 0,
             particles = 0;
  };
  // What is in use now, for Update.
  struct Usage {
    unsigned buckets = 0, dynamicBuckets = 0, emitters = 0, definitions = 0, instances = 0, particles = 0,
             dynamicParticles = 0, vectorBlocks = 0, vectorBuckets = 0, vectorParticles = 0, matrixBuckets = 0,
             matrixParticles = 0, locators = 0, scalers = 0, triggers = 0, matrixBlocks = 0;
  };

  Vorn::Allocator::ITaggedAllocator* WrapAllocator(Vorn::Allocator::ITaggedAllocator* alloc);
  void Reset();
  // The fixed memory the capacities take, against a budget of 0x180000 bytes.
  void GameInit(const Capacities& caps);
  // Samples the counters while enabled.
  void Update(const Usage& usage);
  static uint32_t MemoryEstimate(const Capacities& c);

  uint32_t mEnabled = 0;
  cParticleStatsAllocator mAllocator;
  sProfilerCounter mCounters[kCounters];
  uint32_t mReference[kCounters] = {};

  static constexpr uint32_t kBudget = 0x180000;
  static cParticleStatsManager mSingleton;
};
