/*
 * Hands out small memory blocks from pools bought from the host, and keeps freed blocks for reuse
 * on one free list per size class. A request goes to its free list, then to the unused tail of the
 * pools, then to a new pool, while sizes above the manager's limit go to the host. The
 * garbage-collected manager also marks live blocks and stores the size in freed ones, so a walk
 * can cross its pools record by record. StaticInitialize must run before that manager is created,
 * because its offsets and limit are passed to Create.
 */
#include "ui/player/VeskaPoolManager.h"

#include <cstring>
#include <new>

#include "ui/player/VizoHost.h"
#include "ui/player/VizoValue.h"

// Both managers are null before VizoAllocatorInitialize and after VizoAllocatorShutdown; the
// allocation and free functions below test for that.
VESKA_PoolManager* gpNonGCPoolManager = nullptr;
VESKA_PoolManager* gpGCPoolManager = nullptr;

uint32_t VizoValueGC_PoolManager::snOffsetToStoreNext = 0;
uint32_t VizoValueGC_PoolManager::snOffsetToStoreSize = 0;
uint32_t VizoValueGC_PoolManager::snMaxAllocation = 0;

namespace {

// Oversize blocks: two link words ahead of the caller's block (older, newer).
constexpr uint32_t kOutsideHeader = 8;
constexpr uint32_t kAllocatedMark = 0x80000000u;

// Valid only for a block allocated with outside tracking on. The result is also the address the
// host gave out, so it is the pointer to free.
uint32_t* OutsideLinks(const void* user) {
  return reinterpret_cast<uint32_t*>(const_cast<uint8_t*>(static_cast<const uint8_t*>(user)) - kOutsideHeader);
}
uint32_t& WordAt(void* block, uint32_t byteOffset) {
  return *reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(block) + byteOffset);
}
void HostFreeSize(void* block, uint32_t size) {
  if (block == nullptr) return;
  if (gVizoFuncs.pFreeSize != nullptr) {
    gVizoFuncs.pFreeSize(block, size);
  } else if (gVizoFuncs.pFree != nullptr) {
    gVizoFuncs.pFree(block);
  }
}
void* HostAlloc(uint32_t size) { return gVizoFuncs.pAlloc != nullptr ? gVizoFuncs.pAlloc(size) : nullptr; }

}  // namespace

// Offsets are in bytes but kept as 8-bit word indices, so they must be multiples of 4 below 1024.
// The limit is rounded down to a multiple of 4, and the table has one entry more than a quarter of
// it: a limit of 256 gives 65 heads, with index 64 for 256-byte blocks.
VESKA_PoolManager* VESKA_PoolManager::Create(uint32_t initialSize, uint32_t growthSize, uint32_t maximumSize,
                                             uint32_t linkOffset, bool keepSize, uint32_t sizeOffset,
                                             bool trackOutside) {
  void* record = HostAlloc(sizeof(VESKA_PoolManager));
  if (record == nullptr) return nullptr;
  VESKA_PoolManager* m = new (record) VESKA_PoolManager();
  m->mGrowthSize = growthSize;
  m->mMaximumSize = maximumSize & ~3u;
  m->mLinkIndex = static_cast<uint8_t>(linkOffset / 4);
  m->mSizeIndex = static_cast<uint8_t>(sizeOffset / 4);
  m->mKeepSize = keepSize;
  m->mTrackOutside = trackOutside;
  const uint32_t tableBytes = (m->mMaximumSize / 4 + 1) * sizeof(ptr32<void>);
  m->mFreeLists = static_cast<ptr32<void>*>(HostAlloc(tableBytes));
  if (m->mFreeLists != nullptr) {
    std::memset(static_cast<void*>(m->mFreeLists), 0, tableBytes);
    m->mCurrentPool = m->NewPool(initialSize, nullptr);
  }
  // A failed table also leaves the current pool null, so this one test covers both failures, and
  // Destroy accepts the half-built manager.
  if (m->mCurrentPool == nullptr) {
    Destroy(m);
    return nullptr;
  }
  return m;
}

void VESKA_PoolManager::Destroy(VESKA_PoolManager* m) {
  if (m == nullptr) return;
  HostFreeSize(m->mFreeLists, (m->mMaximumSize / 4 + 1) * sizeof(ptr32<void>));
  for (_VESKA_MemPool* p = m->mCurrentPool; p != nullptr;) {
    // The link lies inside the block about to be freed, so it is read first.
    _VESKA_MemPool* older = p->next;
    HostFreeSize(p, p->usable + sizeof(_VESKA_MemPool));
    p = older;
  }
  for (void* b = m->GetFirstOutsideAllocation(); b != nullptr;) {
    void* older = m->GetNextOutsideAllocation(b);
    HostFreeSize(OutsideLinks(b), 0);
    b = older;
  }
  m->~VESKA_PoolManager();
  HostFreeSize(m, sizeof(VESKA_PoolManager));
}

_VESKA_MemPool* VESKA_PoolManager::NewPool(uint32_t bytes, _VESKA_MemPool* older) {
  // Room for at least one 8-byte block is required, which also keeps the subtraction below from
  // wrapping.
  if (bytes < sizeof(_VESKA_MemPool) + 8) return nullptr;
  void* block = HostAlloc(bytes);
  if (block == nullptr) return nullptr;
  _VESKA_MemPool* pool = new (block) _VESKA_MemPool();
  pool->next = older;
  pool->usable = (bytes - static_cast<uint32_t>(sizeof(_VESKA_MemPool))) & ~7u;
  pool->remaining = pool->usable;
  return pool;
}

// Gives the size class in bytes: 5 becomes 8, and 0 becomes the minimum of 4.
uint32_t VESKA_PoolManager::Round(uint32_t size) const {
  uint32_t r = (size + 3u) & ~3u;
  return r < mMinimumSize ? mMinimumSize : r;
}

// Blocks whose size is a multiple of 8 start on an 8-byte boundary, so host records
// holding pointers stay aligned; collected values all have such sizes, so their
// pool stays a gapless run of records.
uint8_t* VESKA_PoolManager::TakeFrom(_VESKA_MemPool* pool, uint32_t rounded) {
  const uint32_t used = pool->usable - pool->remaining;
  // With 12 bytes used, a 16-byte request gets 4 bytes of padding and starts at 16; with 16 used
  // the outer modulo turns 8 into 0. A 12-byte request is never padded.
  const uint32_t pad = (rounded % 8 == 0) ? (8 - used % 8) % 8 : 0;
  if (pool->remaining < rounded + pad) return nullptr;
  uint8_t* b = pool->BlockArea() + used + pad;
  pool->remaining -= rounded + pad;
  return b;
}

// The block's contents are not cleared: a reused one still holds its old free-list link.
void* VESKA_PoolManager::Allocate(uint32_t size) {
  const uint32_t rounded = Round(size);
  if (rounded > mMaximumSize) {
    if (!mTrackOutside) {
      void* b = HostAlloc(size);
      if (b != nullptr) ++mLiveCount;
      return b;
    }
    if (size > 0xFFFFFFFFu - kOutsideHeader) return nullptr;
    uint8_t* host = static_cast<uint8_t*>(HostAlloc(size + kOutsideHeader));
    if (host == nullptr) return nullptr;
    ++mLiveCount;
    uint8_t* user = host + kOutsideHeader;
    uint32_t* links = OutsideLinks(user);
    // New blocks go in at the head. The links hold caller addresses, not host addresses, and a
    // zero newer link marks the head.
    links[0] = mOutsideHead.raw();
    links[1] = 0;
    if (mOutsideHead) OutsideLinks(mOutsideHead.get())[1] = MEMHostToWord(user);
    mOutsideHead = reinterpret_cast<uint32_t*>(user);
    return user;
  }
  ptr32<void>& head = mFreeLists[rounded / 4];
  // A free block stores the address of the next one of its class in its own link word, so taking
  // the head needs no search.
  if (head) {
    void* b = head.get();
    head.setRaw(WordAt(b, mLinkIndex * 4u));
    --mFreeCount;
    ++mLiveCount;
    return b;
  }
  // An older pool that was too full for a large block may still have room for a small one.
  for (_VESKA_MemPool* p = mCurrentPool; p != nullptr; p = p->next) {
    if (uint8_t* b = TakeFrom(p, rounded)) {
      ++mLiveCount;
      return b;
    }
  }
  _VESKA_MemPool* pool = NewPool(mGrowthSize, mCurrentPool);
  if (pool == nullptr) return nullptr;
  mCurrentPool = pool;
  uint8_t* b = TakeFrom(pool, rounded);
  if (b != nullptr) ++mLiveCount;
  return b;
}

// Repeats the padding sum of TakeFrom, so the two must change together. Older pools are not
// checked, so false does not prove that Allocate would need the host.
bool VESKA_PoolManager::HasBlockAtHand(uint32_t size) const {
  const uint32_t rounded = Round(size);
  if (rounded > mMaximumSize) return false;
  if (mFreeLists[rounded / 4]) return true;
  const _VESKA_MemPool* pool = mCurrentPool;
  if (pool == nullptr) return false;
  const uint32_t used = pool->usable - pool->remaining;
  const uint32_t pad = (rounded % 8 == 0) ? (8 - used % 8) % 8 : 0;
  return pool->remaining >= rounded + pad;
}

// The size must be the one given to Allocate, since nothing in the block is checked against it: it
// picks the free list, or the path back to the host.
bool VESKA_PoolManager::Deallocate(void* block, uint32_t size) {
  if (block == nullptr) return false;
  const uint32_t rounded = Round(size);
  --mLiveCount;
  if (rounded <= mMaximumSize) {
    ++mFreeCount;
    ptr32<void>& head = mFreeLists[rounded / 4];
    WordAt(block, mLinkIndex * 4u) = head.raw();
    // The rounded size is stored because that is the distance to the next block. The plain manager
    // leaves this off, as its smallest blocks of 4 bytes have room only for the link.
    if (mKeepSize) WordAt(block, mSizeIndex * 4u) = rounded;
    head = block;
    return true;
  }
  if (!mTrackOutside) {
    HostFreeSize(block, size);
    return false;
  }
  uint32_t* links = OutsideLinks(block);
  uint32_t* older = MEMHostFromWord<uint32_t>(links[0]);
  uint32_t* newer = MEMHostFromWord<uint32_t>(links[1]);
  // No newer neighbour means this block is the head, so the head moves to the older one.
  if (newer != nullptr) {
    OutsideLinks(newer)[0] = links[0];
  } else {
    mOutsideHead = older;
  }
  if (older != nullptr) OutsideLinks(older)[1] = links[1];
  HostFreeSize(links, size + kOutsideHeader);
  return false;
}

void* VESKA_PoolManager::GetFirstOutsideAllocation() const { return mTrackOutside ? mOutsideHead.get() : nullptr; }

// Takes only tracked oversize blocks; for a pooled block the words ahead belong to its neighbour
// or the pool header.
void* VESKA_PoolManager::GetNextOutsideAllocation(void* block) const {
  return block != nullptr ? MEMHostFromWord<void>(OutsideLinks(block)[0]) : nullptr;
}

_VESKA_MemPool* VESKA_PoolManager::PoolOf(const void* block) const {
  for (_VESKA_MemPool* p = mCurrentPool; p != nullptr; p = p->next) {
    if (p->Holds(block)) return p;
  }
  return nullptr;
}

// --- collected values ---

void VizoValueGC_PoolManager::StaticInitialize() {
  snOffsetToStoreNext = 0;
  snOffsetToStoreSize = VizoValue::kHeaderOffset;
  snMaxAllocation = 0;
  // The largest record size becomes the limit between pooled and oversize collected blocks.
  for (int kind = 1; kind <= 37; ++kind) {
    if (VizoValueSizesByVType[kind] > snMaxAllocation) snMaxAllocation = VizoValueSizesByVType[kind];
  }
}

void* VizoValueGC_PoolManager::AllocateVizoValueGC(uint32_t size) {
  if (gpGCPoolManager == nullptr) return nullptr;
  void* b = gpGCPoolManager->Allocate(size);
  // Writes the whole word, replacing the size left there by an earlier free. ScanFrom recognises a
  // live pooled value by this bit alone.
  if (b != nullptr) WordAt(b, snOffsetToStoreSize) = kAllocatedMark;
  return b;
}

void VizoValueGC_PoolManager::DeallocateVizoValueGC(void* value, uint32_t size) {
  if (gpGCPoolManager == nullptr || value == nullptr) return;
  // The free block's stored size replaces the header, so its mark reads clear.
  if (!gpGCPoolManager->Deallocate(value, size)) return;
  WordAt(value, snOffsetToStoreSize) &= ~kAllocatedMark;
}

namespace {

// The first live value at or after a position inside a pool, following older
// pools and then the oversize list.
void* ScanFrom(_VESKA_MemPool* pool, uint8_t* at) {
  while (pool != nullptr) {
    uint8_t* end = pool->UsedEnd();
    while (at < end) {
      const uint32_t word = WordAt(at, VizoValueGC_PoolManager::snOffsetToStoreSize);
      if (word & kAllocatedMark) return at;
      // Only free blocks get here, so the word is their stored size: a freed 24-byte record moves
      // the scan on by 24.
      const uint32_t step = word & ~kAllocatedMark;
      if (step == 0) break;  // never written: nothing further in this pool
      at += step;
    }
    pool = pool->next;
    if (pool != nullptr) at = pool->BlockArea();
  }
  return gpGCPoolManager->GetFirstOutsideAllocation();
}

}  // namespace

void* VizoValueGC_PoolManager::GetFirstVizoValue() {
  if (gpGCPoolManager == nullptr) return nullptr;
  _VESKA_MemPool* pool = gpGCPoolManager->CurrentPool();
  return ScanFrom(pool, pool != nullptr ? pool->BlockArea() : nullptr);
}

void* VizoValueGC_PoolManager::GetNextVizoValue(void* value) {
  if (gpGCPoolManager == nullptr || value == nullptr) return nullptr;
  _VESKA_MemPool* pool = gpGCPoolManager->PoolOf(value);
  if (pool == nullptr) return gpGCPoolManager->GetNextOutsideAllocation(value);
  const uint32_t word = WordAt(value, snOffsetToStoreSize);
  // A live value's header holds no block size, so it is worked out from the value; one freed since
  // the last step has its size in the word.
  const uint32_t step = (word & kAllocatedMark) ? VizoGetSizeOfVizoValue(static_cast<VizoValue*>(value))
                                                : word;
  if (step == 0) return ScanFrom(pool->next, pool->next != nullptr ? pool->next->BlockArea() : nullptr);
  // Rounds as Round does, so a 30-byte size steps 32 bytes to the next record.
  return ScanFrom(pool, static_cast<uint8_t*>(value) + ((step + 3u) & ~3u));
}

// --- start-up ---

bool VizoAllocatorInitialize(uint32_t gcInitialSize, uint32_t gcGrowthSize, uint32_t plainInitialSize,
                             uint32_t plainGrowthSize) {
  // Without either free function HostFreeSize would silently keep the memory, so start-up is
  // refused.
  if (gVizoFuncs.pFreeSize == nullptr && gVizoFuncs.pFree == nullptr) return false;
  VizoValueGC_PoolManager::StaticInitialize();
  gpNonGCPoolManager = VESKA_PoolManager::Create(plainInitialSize, plainGrowthSize, 256, 0, false, 4, true);
  gpGCPoolManager = VESKA_PoolManager::Create(gcInitialSize, gcGrowthSize, VizoValueGC_PoolManager::snMaxAllocation,
                                              VizoValueGC_PoolManager::snOffsetToStoreNext, true,
                                              VizoValueGC_PoolManager::snOffsetToStoreSize, true);
  // One manager may exist without the other; shutdown destroys whichever was made, as Destroy
  // ignores null.
  if (gpNonGCPoolManager == nullptr || gpGCPoolManager == nullptr) {
    VizoAllocatorShutdown();
    return false;
  }
  return true;
}

void VizoAllocatorShutdown() {
  VESKA_PoolManager::Destroy(gpNonGCPoolManager);
  VESKA_PoolManager::Destroy(gpGCPoolManager);
  gpNonGCPoolManager = nullptr;
  gpGCPoolManager = nullptr;
}

// Eight bytes ahead rather than four, so the caller's block keeps 8-byte alignment.
void* VizoNonGCAllocSaveSize(uint32_t size) {
  if (gpNonGCPoolManager == nullptr || size > 0xFFFFFFFFu - 8) return nullptr;
  uint8_t* b = static_cast<uint8_t*>(gpNonGCPoolManager->Allocate(size + 8));
  if (b == nullptr) return nullptr;
  // The stored size includes the 8 bytes ahead: a request for 24 takes a 32-byte block and stores
  // 32, so the free finds the same size class.
  WordAt(b, 0) = size + 8;
  return b + 8;
}

void VizoNonGCFreeSavedSize(void* block) {
  if (block == nullptr || gpNonGCPoolManager == nullptr) return;
  uint8_t* b = static_cast<uint8_t*>(block) - 8;
  // The size is read before the call, which matters because Deallocate writes the free-list link
  // over that same word.
  gpNonGCPoolManager->Deallocate(b, WordAt(b, 0));
}
