// The player's small-block pools: free lists by 4-byte size class over pools taken
// from the host allocator, and a list of the blocks too big for a pool. Pooled
// blocks carry no header while in use, so a collected value's block is exactly its
// record and the collector can step from value to value through the pools.
#pragma once

#include <cstdint>

#include "sdk/mem/ptr32.h"

struct _VESKA_MemPool {
  ptr32<_VESKA_MemPool> next;  // the next older pool
  uint32_t usable;
  uint32_t remaining;
  uint32_t pad;  // keeps the block area on an 8-byte boundary for host records
  uint8_t* BlockArea() { return reinterpret_cast<uint8_t*>(this + 1); }
  uint8_t* UsedEnd() { return BlockArea() + (usable - remaining); }
  bool Holds(const void* p) {
    const uint8_t* b = static_cast<const uint8_t*>(p);
    return b >= BlockArea() && b < UsedEnd();
  }
};

class VESKA_PoolManager {
 public:
  // Made in a block from host slot 0; null when the host has no memory for the
  // record, its free-list table or its first pool.
  static VESKA_PoolManager* Create(uint32_t initialSize, uint32_t growthSize, uint32_t maximumSize,
                                   uint32_t linkOffset, bool keepSize, uint32_t sizeOffset, bool trackOutside);
  // Gives back everything taken from the host, whatever is still allocated.
  static void Destroy(VESKA_PoolManager* manager);

  // Null when the host cannot supply memory.
  void* Allocate(uint32_t size);
  // Whether Allocate(size) would give a block without asking the host: a freed
  // block of its class, or room for it in the current pool.
  bool HasBlockAtHand(uint32_t size) const;
  // True when the block went onto a free list, false when it went back to the host.
  bool Deallocate(void* block, uint32_t size);

  void* GetFirstOutsideAllocation() const;
  void* GetNextOutsideAllocation(void* block) const;

  _VESKA_MemPool* CurrentPool() const { return mCurrentPool; }
  // The pool holding a block, or null for an outside block.
  _VESKA_MemPool* PoolOf(const void* block) const;
  int32_t LiveCount() const { return mLiveCount; }
  int32_t FreeCount() const { return mFreeCount; }
  uint32_t MaximumBlockSize() const { return mMaximumSize; }
  uint32_t SizeOffset() const { return mSizeIndex * 4u; }

 private:
  VESKA_PoolManager() = default;
  uint32_t Round(uint32_t size) const;
  _VESKA_MemPool* NewPool(uint32_t bytes, _VESKA_MemPool* older);
  static uint8_t* TakeFrom(_VESKA_MemPool* pool, uint32_t rounded);

  ptr32<void>* mFreeLists = nullptr;  // one head per size class
  _VESKA_MemPool* mCurrentPool = nullptr;
  uint32_t mGrowthSize = 0;
  uint32_t mMaximumSize = 0;
  // Settings word: link index, size index, minimum block size, keep-size, track-outside.
  uint8_t mLinkIndex = 0;
  uint8_t mSizeIndex = 0;
  uint8_t mMinimumSize = 4;
  bool mKeepSize = false;
  bool mTrackOutside = false;
  ptr32<uint32_t> mOutsideHead;  // user address of the newest oversize block
  int32_t mLiveCount = 0;
  int32_t mFreeCount = 0;
};

extern VESKA_PoolManager* gpNonGCPoolManager;
extern VESKA_PoolManager* gpGCPoolManager;

// The collected-value pool: the pool's allocated mark sits in bit 31 of a value's
// header word, which a free block's stored size leaves clear.
class VizoValueGC_PoolManager {
 public:
  static void StaticInitialize();
  static void* AllocateVizoValueGC(uint32_t size);
  static void DeallocateVizoValueGC(void* value, uint32_t size);
  // Every live collected value: pools newest to oldest, each upwards, then the
  // oversize blocks newest first. A value released during the walk stays walkable.
  static void* GetFirstVizoValue();
  static void* GetNextVizoValue(void* value);

  static uint32_t snOffsetToStoreNext;
  static uint32_t snOffsetToStoreSize;
  static uint32_t snMaxAllocation;
};

// Creates both managers (false when the host cannot supply them) and destroys them.
bool VizoAllocatorInitialize(uint32_t gcInitialSize, uint32_t gcGrowthSize, uint32_t plainInitialSize,
                             uint32_t plainGrowthSize);
void VizoAllocatorShutdown();

// A plain block that keeps its own size in a word ahead of it.
void* VizoNonGCAllocSaveSize(uint32_t size);
void VizoNonGCFreeSavedSize(void* block);
