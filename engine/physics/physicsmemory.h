// The memory the physics library runs on: pool 8 for its objects and pool 9 for
// its many small blocks, through the library's allocation hooks. Made once at
// start-up; the library allocates nothing before Create.
#pragma once

#include <cstddef>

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
