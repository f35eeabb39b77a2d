/*
 * Hands out blocks of one fixed memory area by searching the gaps between records sorted by
 * offset, and takes a block back by dropping its record. SNDMEMI_init has to succeed first; while
 * gHeap is null, allocations return null and frees do nothing. No lock is taken here, so callers
 * such as GlobalFxProcessor::CreateInstance enter the critical section around their calls.
 */
#include "audio/engine/sndmem.h"

#include <cstddef>
#include <cstring>

namespace Snd {
namespace {

SNDMEMHEAP* gHeap = nullptr;

constexpr int32_t kRecord = sizeof(SNDMEMREC);

// Record i in offset order.
SNDMEMREC& Rec(int i) { return gHeap->top[-i]; }
int Count() { return -gHeap->count; }

}  // namespace

bool SNDMEMI_init(void* heap, int size) {
  gHeap = nullptr;
  if (!heap || size <= 0) return false;
  auto* start = static_cast<uint8_t*>(heap);
  const auto addr = reinterpret_cast<uintptr_t>(start);
  const uintptr_t base = (addr + sizeof(SNDMEMHEAP) + 15) & ~uintptr_t{15};
  const uintptr_t recordEnd = (addr + static_cast<uintptr_t>(size)) & ~uintptr_t{alignof(SNDMEMREC) - 1};
  if (recordEnd < base + kRecord) return false;
  auto* h = reinterpret_cast<SNDMEMHEAP*>(start);
  h->base = start + (base - addr);
  h->top = reinterpret_cast<SNDMEMREC*>(start + (recordEnd - addr)) - 1;
  h->size = size;
  // The data stops where the record table begins, so a block and the record
  // table never meet, whatever the block's address.
  h->limit = static_cast<int32_t>(recordEnd - base);
  h->lowestFree = h->limit;
  h->count = 0;
  gHeap = h;
  return true;
}

void* SNDMEMI_allocz(int size) {
  if (!gHeap || size < 0) return nullptr;
  const int32_t need = (size + 15) & ~15;
  // The new record takes 8 bytes from the data's end.
  const int32_t limit = gHeap->limit - kRecord;
  const int n = Count();
  int32_t at = -1;
  int slot = n;
  int32_t from = 0;
  for (int i = 0; i <= n; ++i) {
    // The gap before block i ends at its offset, and the last one at the limit. With blocks at 0
    // to 32 and 64 to 96, a request for 20 bytes needs 32 and lands at offset 32 as record 1.
    const int32_t to = i < n ? static_cast<int32_t>(Rec(i).offset) : limit;
    const int32_t end = to < limit ? to : limit;  // each gap clipped to the limit
    if (end - from >= need) {
      at = from;
      slot = i;
      break;
    }
    if (i < n) from = static_cast<int32_t>(Rec(i).offset + Rec(i).size);
  }
  if (at < 0) return nullptr;
  // Later records move one place down the table to keep the offset order that the gap search
  // relies on.
  for (int i = n; i > slot; --i) Rec(i) = Rec(i - 1);
  Rec(slot) = {static_cast<uint32_t>(at), static_cast<uint32_t>(need)};
  gHeap->count -= 1;
  gHeap->limit = limit;
  const int32_t room = limit - (at + need);
  if (room < gHeap->lowestFree) gHeap->lowestFree = room;
  return gHeap->base + at;
}

void SNDMEMI_free(void* block) {
  if (!gHeap || !block) return;
  const auto p = reinterpret_cast<uintptr_t>(block);
  const auto base = reinterpret_cast<uintptr_t>(gHeap->base);
  if (p < base) return;
  const int n = Count();
  for (int i = 0; i < n; ++i) {
    // Only the exact start address of a block matches; any other pointer is ignored.
    if (Rec(i).offset != p - base) continue;
    for (int j = i; j + 1 < n; ++j) Rec(j) = Rec(j + 1);
    gHeap->count += 1;
    gHeap->limit += kRecord;
    return;
  }
}

void SNDMEMI_restore() { gHeap = nullptr; }

int SNDMEM_gethighwater() {
  if (!gHeap || gHeap->size <= 0) return 0;
  const int64_t total = gHeap->limit + int64_t{kRecord} * Count();  // the limit with no blocks
  return static_cast<int>((total - gHeap->lowestFree) * 100 / gHeap->size);
}

const SNDMEMHEAP* SNDMEMI_header() { return gHeap; }

}  // namespace Snd
