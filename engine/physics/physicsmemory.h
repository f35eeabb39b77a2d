// The memory the physics library runs on: pool 8 for its objects and pool 9 for
// its many small blocks, through the library's allocation hooks. Made once at
// start-up; the library allocates nothing before Create.
//
// The library has one aligned allocation hook where the console kit had a
// system allocator and a memory object with a call per use: PhysicsMalloc and
// PhysicsFree are that hook, and the small-block pool stands in for the kit's
// chunk batches. The library passes no memory class (so every block comes from
// the bottom of its pool), asks for no stack area (its temporary arrays come
// through the same hook) and has no run-time blocks, so those calls have no
// counterpart here.
#pragma once

#include <cstddef>

// The library's aligned allocation hook (installed by PhysicsMemory::Create):
// blocks under PhysicsMemory::kSmallBlock bytes that need no more than 32-byte
// alignment from the top of pool 9, 32-byte aligned; others from pool 8 with
// the alignment asked for (at least 16), labelled "PhysicsAlloc". An exhausted pool is fatal, as the library
// cannot take a refusal. Without the game's pools, the host's allocator.
void* PhysicsMalloc(std::size_t size, int alignment);
void PhysicsFree(void* p);

class PhysicsMemory {
 public:
  // Blocks under this size go to the batched small-block pool.
  static constexpr std::size_t kSmallBlock = 128;

  // Makes the instance (from pool 8, "PhysicsMemory") and installs the hooks.
  static void Create();
  // Removes the hooks and frees the instance.
  static void Destroy();
  static PhysicsMemory* Instance() { return sInstance; }
  static bool IsCreated() { return sInstance != nullptr; }

  void* AlignedAllocate(std::size_t size, int alignment);
  void AlignedDeallocate(void* p);

  // Live blocks, for tests that check the world gives everything back.
  int LiveBlocks() const { return mLive; }

 private:
  static PhysicsMemory* sInstance;
  int mLive = 0;
};
