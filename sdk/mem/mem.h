// The console's two memory banks, their arenas and the two heap kinds built on them.
//
// On the console the first bank (MEM1, 24 MiB) and the second (MEM2, 64 MiB) are
// physical memory and every pointer is 32 bits. Here both banks are host mappings
// placed below 2 GiB, so every address the game allocates fits a 32-bit field.
// The arena calls hand out the unused part of each bank exactly once; the OS heap
// (first bank) and the expanded heap (second bank) are the allocators the memory
// classes are carved from.
#pragma once

#include <cstdint>

constexpr uint32_t kMEM1Size = 24u << 20;
constexpr uint32_t kMEM2Size = 64u << 20;

// Maps both banks (idempotent). Failure stops the program with a message: the game
// cannot run without 32-bit addresses. OSInit calls it; tests may call it directly.
void MEMHostInitBanks();
// Resets both arenas to the whole bank and forgets every heap, for tests that
// start the memory system more than once in one process.
void MEMHostResetBanks();
uint8_t* MEMHostBank1();
uint8_t* MEMHostBank2();

// AddressSanitizer's manual poisoning, so allocators can fence headers and free
// space; no-ops in builds without the sanitizer.
void MEMHostPoison(const void* p, uint32_t size);
void MEMHostUnpoison(const void* p, uint32_t size);

// Marks code of the stand-in that must allocate from the host even inside the
// program (which routes the global new to the game's pools): the OS layer holding
// its own lock, for one, and the graphics processor's threads, which are a device
// and not the game. Nests; per thread.
void MEMHostEnterHostAllocScope();
void MEMHostLeaveHostAllocScope();
bool MEMHostInHostAllocScope();
// The calling thread allocates from the host while one of these lives.
struct MEMHostAllocScope {
  MEMHostAllocScope() { MEMHostEnterHostAllocScope(); }
  ~MEMHostAllocScope() { MEMHostLeaveHostAllocScope(); }
  MEMHostAllocScope(const MEMHostAllocScope&) = delete;
  MEMHostAllocScope& operator=(const MEMHostAllocScope&) = delete;
};

// Arenas: [lo, hi) of each bank not yet handed out.
void* OSGetArenaLo();
void* OSGetArenaHi();
void OSSetArenaLo(void* lo);
void OSSetArenaHi(void* hi);
void* OSGetMEM2ArenaLo();
void* OSGetMEM2ArenaHi();
void OSSetMEM2ArenaLo(void* lo);
void OSSetMEM2ArenaHi(void* hi);

// The OS heap over the first bank's arena.
using OSHeapHandle = int;
// Reserves room for maxHeaps heap descriptors at the arena start; returns the new
// arena low address.
void* OSInitAlloc(void* arenaStart, void* arenaEnd, int maxHeaps);
OSHeapHandle OSCreateHeap(void* start, void* end);  // -1 on failure
void OSDestroyHeap(OSHeapHandle heap);
OSHeapHandle OSSetCurrentHeap(OSHeapHandle heap);  // returns the previous one
void* OSAllocFromHeap(OSHeapHandle heap, uint32_t size);  // 32-byte aligned, null when full
void OSFreeToHeap(OSHeapHandle heap, void* p);
extern volatile OSHeapHandle __OSCurrHeap;

// The expanded heap, used over the second bank.
struct MEMiHeapHead;
using MEMHeapHandle = MEMiHeapHead*;
constexpr uint16_t MEM_HEAP_OPT_THREAD_SAFE = 4;
MEMHeapHandle MEMCreateExpHeapEx(void* start, uint32_t size, uint16_t opt);
void MEMDestroyExpHeap(MEMHeapHandle heap);
// alignment: a power of two of at least 4; negative values allocate from the top.
void* MEMAllocFromExpHeapEx(MEMHeapHandle heap, uint32_t size, int alignment);
void MEMFreeToExpHeap(MEMHeapHandle heap, void* p);
uint32_t MEMGetTotalFreeSizeForExpHeap(MEMHeapHandle heap);
// The heap whose region holds p, or null.
MEMHeapHandle MEMFindContainHeap(const void* p);
