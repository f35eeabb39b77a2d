// Fixed-size slot pools.
#include "foundation/base/slotpool.h"

#include "foundation/base/MemMgr.h"
#include "foundation/system/abortmsg.h"
#include "foundation/system/printstr.h"

namespace {
constexpr int kMaxSlots = 65536;  // slot numbers are 16-bit
}

SlotPool::SlotPool()
    : mStorage(nullptr), mOrder(nullptr), mPosition(nullptr), mUsed(0), mSlotSize(0), mCapacity(0) {}

SlotPool::~SlotPool() {
  if (mStorage != nullptr) UnInitialize();
}

bool SlotPool::Initialize(int slotSize, int count, const char* label) {
  if (label == nullptr) label = "Utils::SlotPool::Unnamed";
  // The product is formed in 64 bits so that it cannot wrap before the test: 65536 slots of 32768
  // bytes make 2^31, one more than allowed.
  if (slotSize <= 0 || count <= 0 || count > kMaxSlots ||
      static_cast<long long>(slotSize) * count > 0x7FFFFFFFll) {
    PRINT_string(PRINT_CH_ALERT, "SlotPool::Initialize: %s: bad size %d x %d\n", label, slotSize, count);
    return false;
  }
  const unsigned long indexBytes = 2ul * static_cast<unsigned long>(count);
  auto* storage = static_cast<uint8_t*>(
      MemMgr::Alloc(static_cast<unsigned long>(slotSize) * static_cast<unsigned long>(count), MemMgr::DEF_POOL,
                    MemMgr::ALLOC_BOTTOM, label));
  auto* order = static_cast<uint16_t*>(MemMgr::Alloc(indexBytes, MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM, label));
  auto* position = static_cast<uint16_t*>(MemMgr::Alloc(indexBytes, MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM, label));
  if (storage == nullptr || order == nullptr || position == nullptr) {
    // Its users construct objects in the slots; a pool that pretended to be
    // ready would hand out null forever without anyone knowing why.
    PRINT_string(PRINT_CH_ALERT, "SlotPool::Initialize: %s: out of memory for %d slots of %d bytes\n", label,
                 count, slotSize);
    MemMgr::Free(position);
    MemMgr::Free(order);
    MemMgr::Free(storage);
    return false;
  }
  // The members change only after all three blocks were obtained, so a failure above leaves them
  // as they were.
  mStorage = storage;
  mOrder = order;
  mPosition = position;
  // Slots first go out in the order 0, 1, 2. mPosition needs no start values, because Malloc
  // writes a slot's entry before Free relies on it.
  for (int i = 0; i < count; ++i) mOrder[i] = static_cast<uint16_t>(i);
  mSlotSize = slotSize;
  mUsed = 0;
  mCapacity = count;
  return true;
}

// Releases the memory only: no destructors run for objects still in the slots, and pointers from
// Malloc become invalid.
void SlotPool::UnInitialize() {
  MemMgr::Free(mStorage);
  MemMgr::Free(mOrder);
  MemMgr::Free(mPosition);
  mStorage = nullptr;
  mOrder = nullptr;
  mPosition = nullptr;
  mUsed = 0;
  mSlotSize = 0;
  mCapacity = 0;
}

void* SlotPool::Malloc() {
  if (mUsed >= mCapacity || mStorage == nullptr) return nullptr;
  // The first mUsed entries of mOrder are the slots in use, so the entry at mUsed is the next free
  // one.
  const uint16_t s = mOrder[mUsed];
  mPosition[s] = static_cast<uint16_t>(mUsed);
  ++mUsed;
  return mStorage + static_cast<long>(mSlotSize) * s;
}

void SlotPool::Free(void* p) {
  if (mUsed == 0 || mStorage == nullptr) return;
  const long distance = static_cast<uint8_t*>(p) - mStorage;
  // A free slot may still have an old entry in mPosition. That is why the test below wants the
  // position to be under mUsed and mOrder at that position to name the slot in return.
  const long s = distance / mSlotSize;
  // A pointer outside the storage, off a slot boundary or to a free slot would
  // corrupt the order table and hand one slot out twice.
  if (distance < 0 || distance % mSlotSize != 0 || s >= mCapacity || mPosition[s] >= mUsed ||
      mOrder[mPosition[s]] != s) {
    HALX_abortmessage("SlotPool::Free: %p is not a slot in use\n", p);
  }
  // The last slot in use fills the gap. With 0, 1, 2 in use and the order 0 1 2 3, freeing slot 0
  // gives 2 1 0 3 and mUsed 2; the next Malloc hands out slot 0 again. Thus mOrder does not keep
  // the order of allocation. Freeing the last one in use swaps it with itself.
  const int k = mPosition[s];
  --mUsed;
  const uint16_t t = mOrder[mUsed];
  mOrder[k] = t;
  mOrder[mUsed] = static_cast<uint16_t>(s);
  mPosition[t] = static_cast<uint16_t>(k);
}
