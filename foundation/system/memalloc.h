// Memory classes: up to 64 numbered regions, each managed with 16-byte block
// headers that link every block to its neighbours by address, and an
// address-ordered free list. A block records its class number, so one MEM_free
// serves every class. Class 0 ("RAM") lies over the first memory bank and
// "mem2class" over the second; the game's pools are classes carved out of them.
#pragma once

#include <cstdint>

#include "foundation/system/mutex.h"
#include "sdk/mem/mem.h"
#include "sdk/mem/ptr32.h"

constexpr int MEM_MAXCLASSES = 64;

// Block ids.
constexpr uint16_t MEMBLOCK_ALLOCATED = 0x424D;  // "BM"
constexpr uint16_t MEMBLOCK_FREE = 0x4246;       // "BF"
constexpr uint16_t MEMBLOCK_SENTINEL = 0x4253;   // "BS": sentinel or free-list head
constexpr uint16_t MEMBLOCK_TAKEN = 0x424F;      // "BO": just taken off the free list

// Allocation flags (bits 0-5 the class number) and block flags.
constexpr uint32_t MEMFLAG_CLASSMASK = 0x003F;
constexpr uint32_t MEMFLAG_TOP = 0x0100;        // from the top of the class
constexpr uint32_t MEMFLAG_LARGEST = 0x0200;    // largest fit instead of first fit
constexpr uint32_t MEMFLAG_ALIGN2 = 0x0400;     // the class's second alignment
constexpr uint32_t MEMFLAG_COMMENT = 0x0800;    // a comment pointer follows the data
constexpr uint32_t MEMFLAG_OPTION1 = 0x1000;
constexpr uint32_t MEMFLAG_ENDMARK = 0x2000;    // "BEND" follows the data
constexpr uint32_t MEMFLAG_FREE = 0x4000;
constexpr uint32_t MEMFLAG_SENTINEL = 0x8000;

// Every block, allocated or free, starts with this header. It lives in bank
// memory, so the links are 32-bit bank addresses.
struct MEMBLOCK {
  uint16_t id;
  uint16_t flags;
  uint32_t size;  // allocated: the size asked for; free: the whole extent
  ptr32<MEMBLOCK> next;
  ptr32<MEMBLOCK> prev;
};
static_assert(sizeof(MEMBLOCK) == 16);

// A free block keeps the free-list links in its first data bytes.
struct FREEBLOCK {
  MEMBLOCK header;
  ptr32<FREEBLOCK> nextfree;
  ptr32<FREEBLOCK> prevfree;
};

// The class record; it is the data of the class's low sentinel, at the base of
// the region.
struct MEMCLASS {
  char name[8];  // at most 8 bytes, not necessarily terminated
  ptr32<MEMBLOCK> low;
  ptr32<MEMBLOCK> high;
  FREEBLOCK freehead;  // pseudo block "BS" of size 0x7FFFFFFF
  int32_t alignment;
  int32_t secondalignment;
  int32_t tailsize;
  uint32_t classflags;
  uint8_t hasmutex;
  MUTEX mutex;
  ptr32<void> backing;  // the arena block the class was made over, if any
};

extern MEMCLASS* memclass[MEM_MAXCLASSES];

// What the notification hooks get.
struct MemBlockInfo_t {
  const char* label;
  MEMBLOCK* header;
  int extent;
  int alignment;
  int offset;
  int flags;
  void* data;
  int size;
};

namespace Halxmem {
using AllocFreeCallback = void (*)(MemBlockInfo_t* info);
struct AllocFreeCallbacks {
  AllocFreeCallback beforeAlloc;
  AllocFreeCallback afterAlloc;
  AllocFreeCallback beforeFree;
  AllocFreeCallback afterFree;
};
extern AllocFreeCallbacks gAllocFreeCallbacks;
}  // namespace Halxmem

// Out-of-memory hook: (0, size, flags); returning 1 retries the allocation.
using MEMALLOCFAILFN = int (*)(int, int size, int flags);
extern MEMALLOCFAILFN MEM_allocfailcallback;
// The flags used when a caller passes 0.
extern int mb_default;

// ---- allocation --------------------------------------------------------------
// Null on bad arguments, an empty class or no fitting block. The label reaches
// the hooks only. The final flag is accepted and ignored.
void* MEM_allocaligna(const char* label, int size, int alignment, int offset, int flags, bool);
void* MEM_allocalign(const char* label, int size, int alignment, int offset, int flags);
void* MEM_allocalignz(const char* label, int size, int alignment, int offset, int flags);
void* MEM_alloc(const char* label, int size, int flags);
void* MEM_allocz(const char* label, int size, int flags);
// Null returns 1. A pointer that is not a live block of a class (freed twice,
// into the middle of a block, outside the banks) stops the program through the
// abort path.
int MEM_free(void* data);
int MEM_tailsize(const char* label, int flags);

// ---- classes ---------------------------------------------------------------
// Lays a class out over [base, base + size) and registers it; returns the extent
// of the first free block. The two unnamed options set class flags 0x2000 and
// 0x1000.
int MEMCLASS_create(int classNumber, const char* name, void* base, int size, int alignment,
                    int secondAlignment, int tailSize, bool endMarker, bool option1, bool withMutex);
int MEMCLASS_remove(int classNumber);  // 1, or 0 for an unused number
void MEMCLASS_purge(int classNumber);  // frees every allocated block
int MEMCLASS_getfree();                // 2..63, or 64 when full

// ---- base classes over the banks -------------------------------------------
int MEM_init();
int MEM_initsize(int size);
int MEM_initadr(void* base, int size);
void MEM_InitWii(unsigned long);
int MEM_GetMaxMEM1Memory();
void* MEM_MEM1Alloc(int size);
void MEM_GetMEM2Boundaries(void*& lo, void*& hi);
int MEM_createMEM2class();
int MEM_getMEM2class();
// Removes every class and hands the two banks back; an exit function.
void MEM_restore();
extern OSHeapHandle gMem1HeapHandle;
extern MEMHeapHandle gMem2HeapHandle;
extern int mem2_memclass;

// The C library's system allocation hooks. The host C library keeps its own
// allocator, so these are provided but never installed.
void* SYS_alloc_hook(unsigned long size);
void SYS_free_hook(void* p);

// ---- diagnostics -------------------------------------------------------------
using MEMPRINTFN = void (*)(const char* format, ...);
void MEM_printclass(int classNumber);
void MEM_printclassf(int classNumber, const char* format, MEMPRINTFN print);
void MEMPRINT_string(const char* format, ...) __attribute__((format(printf, 1, 2)));
const char* MEM_name(void* data);  // null: names are not kept
void* MEM_comment(void* data);
extern int memorylisterror;

// Walks class c and checks every invariant: links both ways, ids, the free list
// in address order with every free block on it, no two free blocks adjacent,
// sizes consistent. True when the class is sound (or unused).
bool MEM_validateclass(int classNumber);
// Sum of the free extents of class c.
int MEM_freebytes(int classNumber);
