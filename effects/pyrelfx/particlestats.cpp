/*
 * Tracks what the effects library allocates and how full its pools are. The allocator wrapper
 * stores each block's size in front of it, and the manager turns capacities or current usage into
 * byte estimates and counter samples. WrapAllocator must run before the wrapper can serve memory,
 * and blocks must be freed through the wrapper, which steps back over the header.
 */
#include "effects/pyrelfx/particlestats.h"

#include <cstring>

#include "effects/pyrelfx/particlebehaviour.h"

cParticleStatsManager cParticleStatsManager::mSingleton;

namespace {
// The size needs only 8 bytes; 16 preserves a 16-byte alignment of the wrapped block.
constexpr unsigned long kHeader = 16;
}

void* cParticleStatsAllocator::Alloc(unsigned long size, const Vorn::TagValuePair& tags) {
  if (!mWrapped) return nullptr;
  auto* block = static_cast<uint8_t*>(mWrapped->Alloc(size + kHeader, tags));
  if (!block) return nullptr;
  const uint64_t stored = size;
  std::memcpy(block, &stored, sizeof stored);
  ++mAllocations;
  mBytes += size;
  return block + kHeader;
}

void cParticleStatsAllocator::Free(void* p, unsigned long) {
  if (!p || !mWrapped) return;
  auto* block = static_cast<uint8_t*>(p) - kHeader;
  uint64_t stored;
  std::memcpy(&stored, block, sizeof stored);
  // The stored size is used and the argument ignored, so callers need not know it. mAllocations
  // stays a running total.
  mBytes -= stored;
  mWrapped->Free(block, 0);
}

Vorn::Allocator::ITaggedAllocator* cParticleStatsManager::WrapAllocator(Vorn::Allocator::ITaggedAllocator* alloc) {
  // Call this before any block is handed out: the counts restart at 0, and freeing an earlier
  // block would wrap mBytes.
  mAllocator.mWrapped = alloc;
  mAllocator.mAllocations = 0;
  mAllocator.mBytes = 0;
  return &mAllocator;
}

void cParticleStatsManager::Reset() {
  for (auto& c : mCounters) c.Init();
}

uint32_t cParticleStatsManager::MemoryEstimate(const Capacities& c) {
  // Ten emitters and twenty buckets give 1480 + 3360 = 4840 bytes; the particle capacity adds
  // nothing.
  return 148u * c.emitters + 168u * c.buckets + 2048u * c.matrixBlocks + 40u * c.instances + 168u * c.locators +
         4u * c.scalers + 16u * c.triggers;
}

void cParticleStatsManager::GameInit(const Capacities& caps) {
  Reset();
  mReference[kEmitters] = caps.emitters;
  mReference[kBuckets] = caps.buckets;
  mReference[kMatrixBuckets] = caps.matrixBlocks;
  mReference[kInstances] = caps.instances;
  mReference[kParticles] = caps.particles;
  mReference[kFixedMemory] = MemoryEstimate(caps);
  mReference[kMemory] = kBudget;
}

void cParticleStatsManager::Update(const Usage& u) {
  if (!mEnabled) return;
  Capacities used;
  used.emitters = u.emitters;
  used.buckets = u.buckets;
  used.matrixBlocks = u.matrixBlocks;
  used.instances = u.instances;
  used.locators = u.locators;
  used.scalers = u.scalers;
  used.triggers = u.triggers;
  const uint32_t memory = MemoryEstimate(used) + 128u * u.buckets + 512u * u.vectorBlocks;
  // The order must match the Counter enum, because the position alone selects the counter.
  const uint32_t samples[kCounters] = {
      u.buckets, u.dynamicBuckets, u.emitters, u.definitions, u.instances, u.particles, u.dynamicParticles, memory,
      uint32_t(gParticleDescriptorBehCount), uint32_t(mAllocator.mBytes), u.vectorBuckets, u.vectorParticles,
      u.matrixBuckets, u.matrixParticles, mCounters[kRenderUpdate].last, mCounters[kRenderDraw].last,
      mReference[kFixedMemory]};
  for (int i = 0; i < kCounters; ++i)
    if (i != kRenderUpdate && i != kRenderDraw) mCounters[i].Update(samples[i]);
}
