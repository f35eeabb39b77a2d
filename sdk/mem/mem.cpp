// Bank mapping, arenas and the two simple heaps of the console stand-in.
#include "sdk/mem/mem.h"

#include <sys/mman.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <vector>

#include "sdk/mem/ptr32.h"

#if defined(BRISKO_ASAN)
#include <sanitizer/asan_interface.h>
#endif

namespace {

uint8_t* gBank1 = nullptr;
uint8_t* gBank2 = nullptr;
// Index 0 is the first bank and index 1 the second.
void* gArenaLo[2];
void* gArenaHi[2];

// Tries MAP_32BIT first, then one fixed address with MAP_FIXED_NOREPLACE, which fails instead of
// replacing an existing mapping. The range check covers both attempts, because a kernel that
// doesn't know the second flag treats the address as a mere hint.
uint8_t* MapLow(uint32_t size, uintptr_t fallbackAddress) {
  void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0);
  if (p == MAP_FAILED) {
    p = mmap(reinterpret_cast<void*>(fallbackAddress), size, PROT_READ | PROT_WRITE,
             MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
  }
  if (p == MAP_FAILED || reinterpret_cast<uintptr_t>(p) + size > 0x80000000u) {
    std::fprintf(stderr, "brisko: cannot map %u bytes of console memory below 2 GiB\n", size);
    std::exit(1);
  }
  return static_cast<uint8_t*>(p);
}

// Drops the upper half of the address, which loses nothing for bank memory because MapLow keeps it
// below 2 GiB.
uint32_t Word(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

// A first-fit heap over one region. Its bookkeeping lives on the host heap: the
// console's heaps keep theirs inside the region, and the game only relies on
// what these calls return, not on where the records are.
struct Heap {
  uint32_t start = 0, end = 0;
  // Address order drives the first-fit search and lets Free find neighbours; blocks that touch are
  // merged there.
  std::map<uint32_t, uint32_t> freeBlocks;  // address -> size
  // The block begins kHeader bytes before the data, and its size includes that header and the
  // rounding of the data to 4 bytes.
  std::map<uint32_t, std::pair<uint32_t, uint32_t>> used;  // data -> (block, block size)
  bool live = false;

  static constexpr uint32_t kHeader = 16;

  void Init(uint32_t s, uint32_t e) {
    start = s;
    end = e;
    freeBlocks.clear();
    used.clear();
    if (e > s) freeBlocks[s] = e - s;
    live = true;
  }
  // A sum over all free blocks, not the largest possible allocation: two separate 100-byte blocks
  // report 168, yet neither can hold more than 84.
  uint32_t TotalFree() const {
    uint32_t total = 0;
    for (auto& [addr, size] : freeBlocks)
      if (size > kHeader) total += size - kHeader;
    return total;
  }
  // Searches from the lowest block up, or from the highest down when fromTop is set. The masks
  // need align to be a power of two.
  void* Alloc(uint32_t size, uint32_t align, bool fromTop) {
    if (align < 4) align = 4;
    // Cuts the allocation out of a free block and gives back what is left on either side. For 10
    // bytes aligned to 32 in a block at 0x1000 of size 0x100, data is 0x1020 and the used block
    // runs from 0x1010 to 0x102c, leaving 0x10 bytes free in front and 0xd4 behind.
    auto take = [&](uint32_t addr, uint32_t blockSize, uint32_t data) -> void* {
      const uint32_t blockStart = data - kHeader;
      const uint32_t blockEnd = data + ((size + 3u) & ~3u);
      // This removes the entry the search loop is standing on, so addr and blockSize are passed by
      // value and both loops return as soon as take does.
      freeBlocks.erase(addr);
      if (blockStart > addr) freeBlocks[addr] = blockStart - addr;
      if (addr + blockSize > blockEnd) freeBlocks[blockEnd] = addr + blockSize - blockEnd;
      used[data] = {blockStart, blockEnd - blockStart};
      return MEMHostFromWord<void>(data);
    };
    if (!fromTop) {
      for (auto& [addr, blockSize] : freeBlocks) {
        const uint64_t data = (uint64_t(addr) + kHeader + align - 1) & ~uint64_t(align - 1);
        // The sum is 64-bit so that a huge size can't wrap around and appear to fit.
        if (data + size <= uint64_t(addr) + blockSize) return take(addr, blockSize, uint32_t(data));
      }
    } else {
      for (auto it = freeBlocks.rbegin(); it != freeBlocks.rend(); ++it) {
        const uint64_t last = uint64_t(it->first) + it->second;
        if (last < uint64_t(size) + kHeader) continue;
        // Rounds down from the end of the block: 0x20 bytes aligned to 0x40 in 0x1000..0x1100 land
        // at 0x10c0, and the 0x20 bytes above them stay free.
        const uint64_t data = (last - size) & ~uint64_t(align - 1);
        if (data >= uint64_t(it->first) + kHeader) return take(it->first, it->second, uint32_t(data));
      }
    }
    return nullptr;
  }
  // Null, a pointer this heap did not hand out, or one already freed is not in used and is
  // ignored.
  void Free(void* p) {
    auto it = used.find(Word(p));
    if (it == used.end()) return;
    uint32_t addr = it->second.first, size = it->second.second;
    used.erase(it);
    auto next = freeBlocks.find(addr + size);
    if (next != freeBlocks.end()) {
      size += next->second;
      freeBlocks.erase(next);
    }
    // Finds the first free block at or after addr, so the entry before it is the only one that can
    // end exactly where this block starts.
    auto prev = freeBlocks.lower_bound(addr);
    if (prev != freeBlocks.begin()) {
      --prev;
      if (prev->first + prev->second == addr) {
        addr = prev->first;
        size += prev->second;
      }
    }
    freeBlocks[addr] = size;
  }
  bool Contains(const void* p) const { return live && Word(p) >= start && Word(p) < end; }
};

// Guards both heap tables; the Heap methods take no lock themselves and rely on their callers
// holding this one.
std::mutex gHeapLock;
std::vector<Heap> gOSHeaps;
Heap gExpHeaps[4];

}  // namespace

volatile OSHeapHandle __OSCurrHeap = -1;

struct MEMiHeapHead {
  Heap* heap;
};

namespace {
// Head i belongs to heap i, so a heap's index in gExpHeaps also finds its handle.
MEMiHeapHead gExpHeads[4] = {{&gExpHeaps[0]}, {&gExpHeaps[1]}, {&gExpHeaps[2]}, {&gExpHeaps[3]}};
}  // namespace

void MEMHostInitBanks() {
  if (gBank1 != nullptr) return;
  gBank1 = MapLow(kMEM1Size, 0x10000000u);
  gBank2 = MapLow(kMEM2Size, 0x20000000u);
  MEMHostResetBanks();
}

// Needs both banks mapped. It resets the bookkeeping but leaves the bytes in the banks as they
// were.
void MEMHostResetBanks() {
  std::lock_guard<std::mutex> lock(gHeapLock);
  gArenaLo[0] = gBank1;
  gArenaHi[0] = gBank1 + kMEM1Size;
  gArenaLo[1] = gBank2;
  gArenaHi[1] = gBank2 + kMEM2Size;
  gOSHeaps.clear();
  for (Heap& h : gExpHeaps) h = Heap{};
  __OSCurrHeap = -1;
  // Poison left by earlier allocators would otherwise make the sanitizer report the next use of
  // those bytes.
  MEMHostUnpoison(gBank1, kMEM1Size);
  MEMHostUnpoison(gBank2, kMEM2Size);
}

uint8_t* MEMHostBank1() { return gBank1; }
uint8_t* MEMHostBank2() { return gBank2; }

// Compares distances from the bank's start instead of computing p + size, which could wrap.
// Sixteen bytes before a bank's end, size 16 passes and 17 does not.
bool MEMHostIsBankAddress(const void* p, uint32_t size) {
  const auto a = reinterpret_cast<uintptr_t>(p);
  const auto in = [&](const uint8_t* bank, uint32_t bankSize) {
    const auto b = reinterpret_cast<uintptr_t>(bank);
    return bank != nullptr && a >= b && a - b <= bankSize && size <= bankSize - (a - b);
  };
  return in(gBank1, kMEM1Size) || in(gBank2, kMEM2Size);
}

void MEMHostBadAddress(const void* p) {
  std::fprintf(stderr, "brisko: address %p stored in a 32-bit field lies outside console memory\n", p);
  std::abort();
}

void MEMHostPoison(const void* p, uint32_t size) {
#if defined(BRISKO_ASAN)
  ASAN_POISON_MEMORY_REGION(p, size);
#else
  (void)p, (void)size;
#endif
}

void MEMHostUnpoison(const void* p, uint32_t size) {
#if defined(BRISKO_ASAN)
  ASAN_UNPOISON_MEMORY_REGION(p, size);
#else
  (void)p, (void)size;
#endif
}

namespace {
// A depth rather than a flag, so leaving an inner scope does not end the outer one.
thread_local int tHostAllocDepth = 0;
}  // namespace

void MEMHostEnterHostAllocScope() { ++tHostAllocDepth; }
void MEMHostLeaveHostAllocScope() { --tHostAllocDepth; }
bool MEMHostInHostAllocScope() { return tHostAllocDepth > 0; }

void* OSGetArenaLo() { return gArenaLo[0]; }
void* OSGetArenaHi() { return gArenaHi[0]; }
void OSSetArenaLo(void* lo) { gArenaLo[0] = lo; }
void OSSetArenaHi(void* hi) { gArenaHi[0] = hi; }
void* OSGetMEM2ArenaLo() { return gArenaLo[1]; }
void* OSGetMEM2ArenaHi() { return gArenaHi[1]; }
void OSSetMEM2ArenaLo(void* lo) { gArenaLo[1] = lo; }
void OSSetMEM2ArenaHi(void* hi) { gArenaHi[1] = hi; }

// Replaces the whole table, so earlier OS heaps are forgotten. Four heaps need 48 bytes, rounded
// up to 64; the result is capped at arenaEnd.
void* OSInitAlloc(void* arenaStart, void* arenaEnd, int maxHeaps) {
  std::lock_guard<std::mutex> lock(gHeapLock);
  gOSHeaps.assign(maxHeaps > 0 ? maxHeaps : 1, Heap{});
  // The console keeps one descriptor per heap at the arena start.
  auto* lo = static_cast<uint8_t*>(arenaStart) + ((gOSHeaps.size() * 12 + 31) & ~size_t(31));
  return lo < arenaEnd ? lo : arenaEnd;
}

// The handle is the index of the first slot not live, so a destroyed heap's handle is given out
// again.
OSHeapHandle OSCreateHeap(void* start, void* end) {
  std::lock_guard<std::mutex> lock(gHeapLock);
  for (size_t i = 0; i < gOSHeaps.size(); ++i) {
    if (!gOSHeaps[i].live) {
      gOSHeaps[i].Init(Word(start), Word(end));
      return static_cast<OSHeapHandle>(i);
    }
  }
  return -1;
}

void OSDestroyHeap(OSHeapHandle heap) {
  std::lock_guard<std::mutex> lock(gHeapLock);
  if (heap >= 0 && size_t(heap) < gOSHeaps.size()) gOSHeaps[heap] = Heap{};
}

// Only records the handle, without checking it; OSAllocFromHeap and OSFreeToHeap work on the heap
// they are passed.
OSHeapHandle OSSetCurrentHeap(OSHeapHandle heap) {
  const OSHeapHandle old = __OSCurrHeap;
  __OSCurrHeap = heap;
  return old;
}

void* OSAllocFromHeap(OSHeapHandle heap, uint32_t size) {
  std::lock_guard<std::mutex> lock(gHeapLock);
  if (heap < 0 || size_t(heap) >= gOSHeaps.size() || !gOSHeaps[heap].live) return nullptr;
  return gOSHeaps[heap].Alloc(size, 32, false);
}

void OSFreeToHeap(OSHeapHandle heap, void* p) {
  std::lock_guard<std::mutex> lock(gHeapLock);
  if (heap >= 0 && size_t(heap) < gOSHeaps.size() && gOSHeaps[heap].live) gOSHeaps[heap].Free(p);
}

// Takes the first free slot of four and returns null when all are live. The options argument is
// ignored, since every heap call here locks anyway.
MEMHeapHandle MEMCreateExpHeapEx(void* start, uint32_t size, uint16_t) {
  std::lock_guard<std::mutex> lock(gHeapLock);
  for (Heap& h : gExpHeaps) {
    if (!h.live) {
      // The heap's own head takes the first bytes of its region.
      const uint32_t s = (Word(start) + 0x3f) & ~0x3fu;
      h.Init(s, Word(start) + size);
      return &gExpHeads[&h - gExpHeaps];
    }
  }
  return nullptr;
}

// Forgets the heap's records and frees its slot for reuse; the memory of the region is not
// touched.
void MEMDestroyExpHeap(MEMHeapHandle heap) {
  std::lock_guard<std::mutex> lock(gHeapLock);
  if (heap != nullptr) *heap->heap = Heap{};
}

void* MEMAllocFromExpHeapEx(MEMHeapHandle heap, uint32_t size, int alignment) {
  std::lock_guard<std::mutex> lock(gHeapLock);
  if (heap == nullptr || !heap->heap->live) return nullptr;
  // The sign picks the end and the magnitude the alignment: -32 means 32-byte aligned from the
  // top. Zero searches from the bottom, with Alloc raising it to 4.
  const bool fromTop = alignment < 0;
  return heap->heap->Alloc(size, static_cast<uint32_t>(fromTop ? -alignment : alignment), fromTop);
}

void MEMFreeToExpHeap(MEMHeapHandle heap, void* p) {
  std::lock_guard<std::mutex> lock(gHeapLock);
  if (heap != nullptr && heap->heap->live) heap->heap->Free(p);
}

uint32_t MEMGetTotalFreeSizeForExpHeap(MEMHeapHandle heap) {
  std::lock_guard<std::mutex> lock(gHeapLock);
  return heap != nullptr && heap->heap->live ? heap->heap->TotalFree() : 0;
}

// Tests region bounds only, so an address in free space matches too; where regions overlap, the
// lowest slot wins.
MEMHeapHandle MEMFindContainHeap(const void* p) {
  std::lock_guard<std::mutex> lock(gHeapLock);
  for (Heap& h : gExpHeaps) {
    if (h.Contains(p)) {
      return &gExpHeads[&h - gExpHeaps];
    }
  }
  return nullptr;
}
