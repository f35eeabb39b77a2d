/*
 * Sends the physics library's aligned allocations to the game's memory pools, or to the host
 * allocator when those pools are not up. Create builds the single instance and then installs two
 * free functions as hooks, which forward every request to it. Small blocks try their own pool
 * first, and a block's address decides how it is freed.
 */
#include "engine/physics/physicsmemory.h"

#include <bullet/LinearMath/btAlignedAllocator.h>

#include <cstdlib>
#include <new>

#include "foundation/base/MemMgr.h"
#include "foundation/system/abortmsg.h"
#include "sdk/mem/ptr32.h"

PhysicsMemory* PhysicsMemory::sInstance = nullptr;

void* PhysicsMalloc(std::size_t size, int alignment) {
  return PhysicsMemory::Instance()->AlignedAllocate(size, alignment);
}

void PhysicsFree(void* p) { PhysicsMemory::Instance()->AlignedDeallocate(p); }

namespace {

// Tools and tests that run the library without the game's pools keep the host
// allocator; the free side tells the two apart by address.
void* HostAlloc(size_t size, int alignment) {
  // aligned_alloc wants a size that is a multiple of the alignment, so 20 bytes at alignment 4
  // become 32 bytes at 16.
  const size_t a = alignment < 16 ? 16 : size_t(alignment);
  return std::aligned_alloc(a, (size + a - 1) / a * a);
}

}  // namespace

void PhysicsMemory::Create() {
  if (sInstance != nullptr) return;
  void* block = MemMgr::IsUp() ? MemMgr::Alloc(sizeof(PhysicsMemory), MemMgr::PHYS_POOL, MemMgr::ALLOC_BOTTOM,
                                               "PhysicsMemory")
                               : nullptr;
  if (block == nullptr) block = HostAlloc(sizeof(PhysicsMemory), 16);
  sInstance = new (block) PhysicsMemory;
  // The hooks dereference the instance, so they go in only once it exists.
  btAlignedAllocSetCustomAligned(PhysicsMalloc, PhysicsFree);
}

void PhysicsMemory::Destroy() {
  if (sInstance == nullptr) return;
  btAlignedAllocSetCustomAligned(nullptr, nullptr);
  PhysicsMemory* m = sInstance;
  sInstance = nullptr;
  m->~PhysicsMemory();
  if (MEMHostIsBankAddress(m)) {
    MemMgr::Free(m);
  } else {
    std::free(m);
  }
}

void* PhysicsMemory::AlignedAllocate(std::size_t size, int alignment) {
  if (alignment < 16) alignment = 16;
  void* p = nullptr;
  if (MemMgr::IsUp() && MemMgr::PoolClass(MemMgr::PHYS_POOL) >= 0) {
    // A null result here is not fatal, as the request then falls through to the main pool.
    if (size < kSmallBlock && alignment <= 32) p = MemMgr::Alloc(size, MemMgr::PHYSBC_POOL, MemMgr::ALLOC_TOP, 32, 0, "");
    if (p == nullptr)
      p = MemMgr::Alloc(size ? size : 1, MemMgr::PHYS_POOL, MemMgr::ALLOC_BOTTOM, alignment, 0, "PhysicsAlloc");
    // The library cannot take a refusal: an exhausted pool is fatal, as for
    // the plain new.
    if (p == nullptr) HALX_abortmessage("PhysicsAlloc: pool exhausted (%lu bytes)\n", static_cast<unsigned long>(size));
  } else {
    p = HostAlloc(size ? size : 1, alignment);
  }
  ++mLive;
  return p;
}

void PhysicsMemory::AlignedDeallocate(void* p) {
  if (p == nullptr) return;
  --mLive;
  // The address decides, not MemMgr::IsUp, so a host block taken before the pools came up still
  // goes to free.
  if (MEMHostIsBankAddress(p)) {
    MemMgr::Free(p);
  } else {
    std::free(p);
  }
}
