// Memory classes: boundary-tag blocks with an address-ordered free list.
//
// Every header lives in the class region. Under AddressSanitizer headers and free
// space stay poisoned between calls, so a caller overrunning its block into a
// header or into free space is caught at once; the allocator unpoisons exactly
// the bytes it reads or writes and poisons them again straight after.
#include "foundation/system/memalloc.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "foundation/system/abortmsg.h"
#include "foundation/system/crc.h"
#include "foundation/system/memfill.h"
#include "foundation/system/printstr.h"

// Carves caller-supplied memory into numbered classes and allocates and frees blocks inside them.
// An allocation picks its class from the low flag bits, searches that class's free list and cuts
// the block out of the extent found; a free finds the class again from the block's own header,
// merges the block with free neighbours and relists it. The class lock covers both list changes.
// Set-up code takes the two memory banks from the platform heaps and lays a class over each, and
// MEM_restore undoes that at exit. The printing and checking routines walk the same headers and
// links without taking the lock.
MEMCLASS* memclass[MEM_MAXCLASSES];
Halxmem::AllocFreeCallbacks Halxmem::gAllocFreeCallbacks = {nullptr, nullptr, nullptr, nullptr};
MEMALLOCFAILFN MEM_allocfailcallback = nullptr;
int mb_default = 0;
// Minus one here, and null for the second handle, mean that the heap has not been created;
// MEM_restore sets this one back after destroying the heap.
OSHeapHandle gMem1HeapHandle = -1;
MEMHeapHandle gMem2HeapHandle = nullptr;
int mem2_memclass = -1;
int memorylisterror = 0;

namespace {

constexpr uint32_t kHeaderSize = sizeof(MEMBLOCK);
// 24 bytes: the 16-byte header and two 4-byte links. A block must span at least this much to be
// put on the free list later.
constexpr uint32_t kFreeLinkSize = sizeof(FREEBLOCK);
constexpr uint32_t kFreeHeadSize = 0x7FFFFFFF;
// Room between the class record and the first free block, and above the high
// sentinel's header.
constexpr uint32_t kSentinelSlack = 48;
constexpr uint32_t kFirstFreeOffset = kHeaderSize + sizeof(MEMCLASS) + kSentinelSlack;
constexpr uint32_t kEndMarker = 0x42454E44;  // "BEND"

using Addr = uintptr_t;

Addr A(const void* p) { return reinterpret_cast<Addr>(p); }
template <typename T> T* P(Addr a) { return reinterpret_cast<T*>(a); }
// The mask works for powers of two only: AlignUp(0x1084, 32) gives 0x10A0. An align of 0 would
// turn any address into 0, so callers replace 0 with a class default first.
Addr AlignUp(Addr a, Addr align) { return (a + align - 1) & ~(align - 1); }
Addr AlignDown(Addr a, Addr align) { return a & ~(align - 1); }

void Poison(const void* p, Addr n) {
#if defined(BRISKO_ASAN)
  MEMHostPoison(p, static_cast<uint32_t>(n));
#else
  (void)p, (void)n;
#endif
}
void Unpoison(const void* p, Addr n) {
#if defined(BRISKO_ASAN)
  MEMHostUnpoison(p, static_cast<uint32_t>(n));
#else
  (void)p, (void)n;
#endif
}

// ---- guarded access to headers and free-list links ------------------------

bool IsHead(const MEMCLASS* c, const void* b) { return b == &c->freehead; }

// Returns a copy, so a change made to it reaches the block only through Wr, and a copy held across
// another header update goes stale. The memcpy also copes with headers at odd addresses.
MEMBLOCK Rd(const MEMBLOCK* h) {
  MEMBLOCK v;
  Unpoison(h, kHeaderSize);
  std::memcpy(&v, h, kHeaderSize);
  Poison(h, kHeaderSize);
  return v;
}
// The same read without lifting the fence, for the check MEM_free makes before
// it holds the class's lock: meanwhile another thread, holding it, may lift and
// lower the fence of this very header (a neighbour's free reads it), and a
// fence lowered between our lift and our read would fail the read.
#if defined(BRISKO_ASAN)
__attribute__((no_sanitize("address")))
#endif
MEMBLOCK RdUnfenced(const MEMBLOCK* h) {
  MEMBLOCK v;
  // The volatile byte loop keeps the copy from becoming a memcpy call, which AddressSanitizer
  // would check even from a function that is itself not instrumented.
  const volatile unsigned char* from = reinterpret_cast<const volatile unsigned char*>(h);
  unsigned char* to = reinterpret_cast<unsigned char*>(&v);
  for (uint32_t i = 0; i < kHeaderSize; ++i) to[i] = from[i];
  return v;
}
void Wr(MEMBLOCK* h, const MEMBLOCK& v) {
  Unpoison(h, kHeaderSize);
  std::memcpy(h, &v, kHeaderSize);
  Poison(h, kHeaderSize);
}
FREEBLOCK RdFree(const MEMCLASS* c, const FREEBLOCK* f) {
  // The list head sits in the class record, which stays addressable between calls. Taking the
  // fenced path would leave part of that record poisoned for the next direct access.
  if (IsHead(c, f)) return *f;
  FREEBLOCK v;
  Unpoison(f, kFreeLinkSize);
  std::memcpy(&v, f, kFreeLinkSize);
  Poison(f, kFreeLinkSize);
  return v;
}
void WrFree(const MEMCLASS* c, FREEBLOCK* f, const FREEBLOCK& v) {
  if (IsHead(c, f)) {
    *f = v;
    return;
  }
  Unpoison(f, kFreeLinkSize);
  std::memcpy(f, &v, kFreeLinkSize);
  Poison(f, kFreeLinkSize);
}
// Like the three setters below, this reads the whole header again and changes one field, so two
// setters applied in turn to the same block keep each other's result.
void SetNext(MEMBLOCK* h, MEMBLOCK* next) {
  MEMBLOCK v = Rd(h);
  v.next = next;
  Wr(h, v);
}
void SetPrev(MEMBLOCK* h, MEMBLOCK* prev) {
  MEMBLOCK v = Rd(h);
  v.prev = prev;
  Wr(h, v);
}
void SetNextFree(const MEMCLASS* c, FREEBLOCK* f, FREEBLOCK* n) {
  FREEBLOCK v = RdFree(c, f);
  v.nextfree = n;
  WrFree(c, f, v);
}
void SetPrevFree(const MEMCLASS* c, FREEBLOCK* f, FREEBLOCK* p) {
  FREEBLOCK v = RdFree(c, f);
  v.prevfree = p;
  WrFree(c, f, v);
}

// Blocks may sit at any address the caller's alignment and offset give, so
// their headers are reached by address, never by member access.
MEMBLOCK* HdrOf(FREEBLOCK* f) { return reinterpret_cast<MEMBLOCK*>(f); }

bool IsFreeBlock(const MEMBLOCK& h) { return h.id == MEMBLOCK_FREE && (h.flags & MEMFLAG_FREE) != 0; }
bool IsAllocated(const MEMBLOCK& h) {
  return h.id == MEMBLOCK_ALLOCATED && (h.flags & (MEMFLAG_FREE | MEMFLAG_SENTINEL)) == 0;
}
// The floor of 8 leaves room for the two free-list links. A block of size 0 with no tail therefore
// still spans 16 + 8 = 24 bytes and can hold a FREEBLOCK once it is freed.
int Reserved(const MEMCLASS* c, int size) { return std::max(8, size + c->tailsize); }
// Gives back the end address that MEMCLASS_create started from, since the high sentinel was placed
// exactly this far below it.
Addr RegionEnd(const MEMCLASS* c) { return A(c->high.get()) + kSentinelSlack + static_cast<Addr>(c->tailsize); }

void Lock(MEMCLASS* c) {
  if (c->hasmutex) MUTEX_lock(&c->mutex);
}
void Unlock(MEMCLASS* c) {
  if (c->hasmutex) MUTEX_unlock(&c->mutex);
}

// ---- the free list -----------------------------------------------------------

void FREE_remove(MEMCLASS* c, FREEBLOCK* f) {
  // Unlinks f by joining its two list neighbours, either of which may be the head. The address
  // links in the header stay intact, because callers still need next and prev to split or merge
  // the block. The id stays MEMBLOCK_TAKEN until FREE_add or a fresh header replaces it.
  FREEBLOCK v = RdFree(c, f);
  SetNextFree(c, v.prevfree, v.nextfree);
  SetPrevFree(c, v.nextfree, v.prevfree);
  v.header.id = MEMBLOCK_TAKEN;
  v.header.flags = static_cast<uint16_t>(v.header.flags & ~MEMFLAG_FREE);
  WrFree(c, f, v);
}

// Inserts f in address order, walking from the nearer end.
void FREE_add(MEMCLASS* c, FREEBLOCK* f) {
  FREEBLOCK* head = &c->freehead;
  FREEBLOCK* lowest = head->nextfree;
  FREEBLOCK* highest = head->prevfree;
  FREEBLOCK* before;  // f goes right after this one
  // In an empty list the head links to itself, so both ends read as the head, and the midpoint
  // test must not be made on its address.
  if (lowest == head) {
    before = head;
  } else if (A(f) > A(lowest) + (A(highest) - A(lowest)) / 2) {
    before = highest;
    while (before != head && A(before) > A(f)) before = RdFree(c, before).prevfree;
  } else {
    FREEBLOCK* after = lowest;
    while (after != head && A(after) < A(f)) after = RdFree(c, after).nextfree;
    // When the walk ran off the top, after is the head and its prevfree is the highest block, so f
    // is appended without a special case.
    before = RdFree(c, after).prevfree;
  }
  FREEBLOCK* after = RdFree(c, before).nextfree;
  FREEBLOCK v = RdFree(c, f);
  v.header.id = MEMBLOCK_FREE;
  v.header.flags = static_cast<uint16_t>(v.header.flags | MEMFLAG_FREE);
  // The size is worked out from the address link, not passed in. The caller must have set
  // header.next to its final value before calling, or a wrong extent is recorded.
  v.header.size = static_cast<uint32_t>(A(v.header.next.get()) - A(f));
  v.nextfree = after;
  v.prevfree = before;
  WrFree(c, f, v);
  // In an empty list before and after are both the head. Each setter reads it afresh, so the
  // second call does not undo the first.
  SetNextFree(c, before, f);
  SetPrevFree(c, after, f);
}

// ---- allocation --------------------------------------------------------------

struct Fit {
  FREEBLOCK* block = nullptr;
  Addr extent = 0;
};

// Takes the first block that fits from the chosen end, or with MEMFLAG_LARGEST scans the whole
// list. The need passed in already allows for the worst alignment padding, so no address has to be
// tried here; a block that would fit only thanks to a lucky address is passed over. A null block
// in the result means nothing fits.
Fit Search(MEMCLASS* c, uint32_t flags, uint64_t need) {
  FREEBLOCK* head = &c->freehead;
  const bool fromTop = (flags & MEMFLAG_TOP) != 0;
  const bool largest = (flags & MEMFLAG_LARGEST) != 0;
  Fit best;
  FREEBLOCK* f = fromTop ? head->prevfree : head->nextfree;
  while (f != head) {
    const FREEBLOCK v = RdFree(c, f);
    const Addr extent = v.header.size;
    if (!largest) {
      // The largest-fit branch below asks for one header more than need, and its strict comparison
      // keeps the first of several equal extents in walking order.
      if (extent >= need) return {f, extent};
    } else if (extent - kHeaderSize >= need && extent > best.extent) {
      best = {f, extent};
    }
    f = fromTop ? v.prevfree : v.nextfree;
  }
  return best;
}

// Carves the block out of free block F; returns the data pointer.
void* Place(MEMCLASS* c, const Fit& fit, int size, Addr align, int offset, uint32_t flags, uint64_t need) {
  FREEBLOCK* F = fit.block;
  // This has to come before any header is written: the new block's header may land on F's own
  // header and links, which the unlinking still reads.
  FREE_remove(c, F);
  const MEMBLOCK fh = Rd(HdrOf(F));
  MEMBLOCK* oldNext = fh.next;
  MEMBLOCK* before = fh.prev;
  const Addr r = static_cast<Addr>(Reserved(c, size));
  const Addr ext = A(oldNext) - A(F);
  const bool fromTop = (flags & MEMFLAG_TOP) != 0;
  Addr d;
  // It is data + offset that gets aligned, not data itself. With F at 0x1010, align 32 and offset
  // 8, 0x1028 rounds up to 0x1040 and data starts at 0x1038. From the top, the block is placed as
  // high as its reserved bytes allow and then rounded down.
  if (!fromTop) d = AlignUp(A(F) + kHeaderSize + offset, align) - offset;
  else d = AlignDown(A(F) + ext - r + offset, align) - offset;
  MEMBLOCK* h = P<MEMBLOCK>(d - kHeaderSize);
  const Addr classAlign = static_cast<Addr>(c->alignment);
  // The leftover must stay useful after rounding. With class alignment 32 and tail 0, size 100
  // needs 100 + 31 + 16 = 147 bytes; an extent of 512 leaves 365, more than 79, so it is split.
  // Passing the test guarantees the remaining free block more than 48 bytes.
  const bool split = ext - need > (classAlign - 1) + 48;

  MEMBLOCK nh{};
  nh.id = MEMBLOCK_ALLOCATED;
  nh.flags = static_cast<uint16_t>(flags & 0xFFFF);
  nh.size = static_cast<uint32_t>(size);
  if (split && !fromTop) {
    // For that request with F at 0x1010, data is at 0x1020 and ends at 0x1084, so the free
    // remainder starts at 0x10A0. The rounding bytes in between belong to the new block's extent.
    auto* nf = P<FREEBLOCK>(AlignUp(d + r, classAlign));
    FREEBLOCK fv{};
    fv.header.id = MEMBLOCK_TAKEN;
    fv.header.flags = static_cast<uint16_t>(c->classflags);
    fv.header.next = oldNext;
    fv.header.prev = h;
    WrFree(c, nf, fv);
    SetPrev(oldNext, HdrOf(nf));
    nh.next = HdrOf(nf);
    nh.prev = before;
    Wr(h, nh);
    // The block before is linked to h, not to F. If alignment pushed h above F, the gap joins that
    // earlier block's extent, and MEM_free can win it back later.
    SetNext(before, h);
    FREE_add(c, nf);
  } else if (split) {
    // F stays free below the new block.
    nh.next = oldNext;
    nh.prev = HdrOf(F);
    Wr(h, nh);
    SetPrev(oldNext, h);
    // F must point at the new block before FREE_add measures it. With F at 0x1010 and an extent of
    // 512, size 100 at align 32 puts data at 0x11A0 and its header at 0x1190, so F shrinks to 384
    // bytes.
    SetNext(HdrOf(F), h);
    FREE_add(c, F);
  } else {
    // The whole extent; any bytes between F and the new header join the block before.
    nh.next = oldNext;
    nh.prev = before;
    Wr(h, nh);
    SetPrev(oldNext, h);
    SetNext(before, h);
  }
  // The caller's bytes become addressable; the rest of the block's extent (tail,
  // rounding, slack) stays fenced.
  Unpoison(P<void>(d), static_cast<Addr>(size));
  return P<void>(d);
}

MemBlockInfo_t MakeInfo(const char* label, MEMBLOCK* header, int extent, int alignment, int offset, int flags,
                        void* data, int size) {
  return MemBlockInfo_t{label, header, extent, alignment, offset, flags, data, size};
}

// ---- validation of a block handed to MEM_free -------------------------------

// A pointer handed to MEM_free must be the data of a live block. Anything else
// (freed twice, into the middle of a block, not from this allocator) would
// corrupt the class, so it stops the program with the reason.
MEMCLASS* CheckFreeable(void* data, MEMBLOCK* h) {
  // The bank check comes first because the header is read next, and a stray pointer might not be
  // readable at all.
  if (!MEMHostIsBankAddress(h, kHeaderSize))
    HALX_abortmessage("MEM_free: %p is not in a memory bank\n", data);
  // The class, and with it the lock, is known only from this header, so the read happens unlocked.
  // It shows merely that the header looks live; CheckLinks confirms the block once the lock is
  // held.
  const MEMBLOCK hd = RdUnfenced(h);
  if (hd.id != MEMBLOCK_ALLOCATED || (hd.flags & (MEMFLAG_FREE | MEMFLAG_SENTINEL)) != 0)
    HALX_abortmessage("MEM_free: %p is not an allocated block (freed twice?)\n", data);
  MEMCLASS* c = memclass[hd.flags & MEMFLAG_CLASSMASK];
  if (c == nullptr)
    HALX_abortmessage("MEM_free: %p names memory class %d, which does not exist\n", data,
                      hd.flags & MEMFLAG_CLASSMASK);
  return c;
}

void CheckLinks(MEMCLASS* c, void* data, MEMBLOCK* h) {
  // Tests a block against its class. The bounds are checked before the links are followed, so the
  // reads of the two neighbours stay between the sentinels. Both neighbours must then point back
  // at h, which bytes that merely resemble a header in the middle of a block are unlikely to
  // satisfy.
  const MEMBLOCK hd = Rd(h);
  const Addr lo = A(c->low.get()), hi = A(c->high.get());
  const Addr next = A(hd.next.get()), prev = A(hd.prev.get());
  bool ok = A(h) > lo && A(h) < hi && next > A(h) && next <= hi && prev >= lo && prev < A(h) &&
            A(h) + kHeaderSize + hd.size <= next;
  if (ok) ok = A(Rd(hd.next).prev.get()) == A(h) && A(Rd(hd.prev).next.get()) == A(h);
  if (!ok) HALX_abortmessage("MEM_free: %p is not a block of memory class %d\n", data, hd.flags & MEMFLAG_CLASSMASK);
}

}  // namespace

// ---- allocation --------------------------------------------------------------

void* MEM_allocaligna(const char* label, int size, int alignment, int offset, int flags, bool) {
  // Zero size is accepted, and alignment 0 passes the power-of-two test and stands for the class
  // default. Requests refused here or for lack of a class return before any hook runs.
  if (size < 0 || alignment < 0 || (alignment & (alignment - 1)) != 0 || offset < 0 || offset > size)
    return nullptr;
  if (flags == 0) flags = mb_default;
  MEMCLASS* c = memclass[flags & MEMFLAG_CLASSMASK];
  if (c == nullptr) return nullptr;
  // Built after the default flags are filled in, so hooks see the flags in effect. The alignment
  // is the caller's value, and may still be 0.
  MemBlockInfo_t info = MakeInfo(label, nullptr, 0, alignment, offset, flags, nullptr, size);
  if (Halxmem::gAllocFreeCallbacks.beforeAlloc != nullptr) Halxmem::gAllocFreeCallbacks.beforeAlloc(&info);

  void* data = nullptr;
  for (;;) {
    // Each retry takes the lock and searches again, since the class may have changed in between.
    Lock(c);
    Addr align = static_cast<Addr>(alignment);
    if (align == 0)
      align = static_cast<Addr>((flags & MEMFLAG_ALIGN2) != 0 ? c->secondalignment : c->alignment);
    // Reserved bytes plus the most that alignment can waste plus the header. The sum is 64-bit so
    // that a large size with a large alignment does not wrap.
    const uint64_t need = static_cast<uint64_t>(Reserved(c, size)) + (align - 1) + kHeaderSize;
    const Fit fit = Search(c, static_cast<uint32_t>(flags), need);
    if (fit.block != nullptr) {
      data = Place(c, fit, size, align, offset, static_cast<uint32_t>(flags), need);
      break;
    }
    // The callback runs with the class lock held. Only a result of 1 repeats the search, so a
    // callback that keeps returning 1 without memory being freed keeps the loop going.
    if (MEM_allocfailcallback != nullptr && MEM_allocfailcallback(0, size, flags) == 1) {
      Unlock(c);
      continue;
    }
    break;
  }
  MEMBLOCK* header = data != nullptr ? P<MEMBLOCK>(A(data) - kHeaderSize) : nullptr;
  // Read before unlocking, because a neighbour being allocated or freed on another thread may
  // change this header's next link. The extent runs from header to next header.
  const int extent = header != nullptr ? static_cast<int>(A(Rd(header).next.get()) - A(header)) : 0;
  Unlock(c);
  // Also called after a failed search, with null data and header and an extent of 0. Both
  // allocation hooks run outside the lock.
  if (Halxmem::gAllocFreeCallbacks.afterAlloc != nullptr) {
    info.header = header;
    info.extent = extent;
    info.data = data;
    Halxmem::gAllocFreeCallbacks.afterAlloc(&info);
  }
  return data;
}

void* MEM_allocalign(const char* label, int size, int alignment, int offset, int flags) {
  return MEM_allocaligna(label, size, alignment, offset, flags, true);
}
void* MEM_allocalignz(const char* label, int size, int alignment, int offset, int flags) {
  return MEM_allocaligna(label, size, alignment, offset, flags, false);
}
void* MEM_alloc(const char* label, int size, int flags) { return MEM_allocaligna(label, size, 0, 0, flags, true); }
void* MEM_allocz(const char* label, int size, int flags) { return MEM_allocaligna(label, size, 0, 0, flags, false); }

int MEM_free(void* data) {
  if (data == nullptr) return 1;
  auto* h = P<MEMBLOCK>(A(data) - kHeaderSize);
  // The steps depend on each other: find the class from the header, lock it, check the links, and
  // only then trust the header enough to change the lists.
  MEMCLASS* c = CheckFreeable(data, h);
  Lock(c);
  CheckLinks(c, data, h);
  const MEMBLOCK hd = Rd(h);
  MemBlockInfo_t info{};
  bool haveInfo = false;
  // Both free hooks run with the class lock held, unlike the allocation hooks. The label is null
  // because blocks do not record one.
  if (Halxmem::gAllocFreeCallbacks.beforeFree != nullptr) {
    info = MakeInfo(nullptr, h, static_cast<int>(A(hd.next.get()) - A(h)), 0, 0, hd.flags, data,
                    static_cast<int>(hd.size));
    haveInfo = true;
    Halxmem::gAllocFreeCallbacks.beforeFree(&info);
  }
  // The caller's bytes are fenced again before the block is merged.
  Poison(data, hd.size);

  MEMBLOCK* cur = h;
  MEMBLOCK* prev = hd.prev;
  if (IsFreeBlock(Rd(prev))) {
    // The free neighbour has to leave the list before it grows; FREE_add at the end lists the
    // merged block once, with a newly measured size.
    FREE_remove(c, reinterpret_cast<FREEBLOCK*>(prev));
    SetNext(prev, hd.next);
    SetPrev(hd.next, prev);
    Wr(h, MEMBLOCK{});  // a stale header must never pass for a live one
    cur = prev;
  }
  // cur may be the previous block by now, and its next link has just changed, so the header is
  // read again instead of reusing hd.
  MEMBLOCK ch = Rd(cur);
  MEMBLOCK* next = ch.next;
  const MEMBLOCK nh = Rd(next);
  if (IsFreeBlock(nh)) {
    FREE_remove(c, reinterpret_cast<FREEBLOCK*>(next));
    SetNext(cur, nh.next);
    SetPrev(nh.next, cur);
    Wr(next, MEMBLOCK{});
  }
  // Reclaim slack that alignment left behind the previous block's data.
  ch = Rd(cur);
  const MEMBLOCK ph = Rd(ch.prev);
  // If the block before is still allocated, it may own padding from an earlier aligned placement.
  // Say it starts at 0x1010 with size 100 in a class of alignment 32 and tail 0, and cur is at
  // 0x10B0: its reserved bytes end at 0x1084, target is 0x10A0, and cur moves down 16 bytes.
  if (IsAllocated(ph)) {
    const Addr target = AlignUp(A(ch.prev.get()) + kHeaderSize + static_cast<Addr>(Reserved(c, static_cast<int>(ph.size))),
                                static_cast<Addr>(c->alignment));
    if (target < A(cur)) {
      auto* moved = P<MEMBLOCK>(target);
      // Clear first, then write: the two headers can overlap when the move is shorter than 16
      // bytes, and the opposite order would wipe part of the new one.
      Wr(cur, MEMBLOCK{});
      Wr(moved, ch);
      SetNext(ch.prev, moved);
      SetPrev(ch.next, moved);
      cur = moved;
    }
  }
  // The merged block needs no fencing of its own: the caller's bytes were
  // fenced above, headers and links are fenced by every write, and the free
  // neighbours were fenced already. Fencing the whole merged extent would cost
  // a pass over the class's free space on every free.
  FREE_add(c, reinterpret_cast<FREEBLOCK*>(cur));

  if (Halxmem::gAllocFreeCallbacks.afterFree != nullptr) {
    // Without a beforeFree hook only the data pointer is reported. With one, the same record is
    // passed again, but its header address may by now be cleared or inside a merged block.
    if (!haveInfo) info = MakeInfo(nullptr, nullptr, 0, 0, 0, 0, data, 0);
    Halxmem::gAllocFreeCallbacks.afterFree(&info);
  }
  Unlock(c);
  return 1;
}

int MEM_tailsize(const char*, int flags) {
  const MEMCLASS* c = memclass[flags & MEMFLAG_CLASSMASK];
  return c != nullptr ? c->tailsize : 0;
}

// ---- classes ---------------------------------------------------------------

int MEMCLASS_create(int classNumber, const char* name, void* base, int size, int alignment, int secondAlignment,
                    int tailSize, bool endMarker, bool option1, bool withMutex) {
  classNumber &= MEMFLAG_CLASSMASK;
  auto pow2 = [](int a) { return a > 0 && (a & (a - 1)) == 0; };
  // Both alignments must be nonzero powers of two for the rounding below. A refused class returns
  // 0 and leaves the table untouched.
  if (!pow2(alignment) || !pow2(secondAlignment) || tailSize < 0) return 0;
  // The record holds an OS mutex, which wants natural alignment.
  const Addr lo = AlignUp(A(base), 8);
  const Addr end = A(base) + static_cast<Addr>(std::max(size, 0));
  // The first block is placed so that its data, not its header, falls on the second alignment.
  // Below it lie the low sentinel, the class record, the slack and room for a tail.
  const Addr first = AlignUp(lo + kFirstFreeOffset + tailSize, static_cast<Addr>(secondAlignment)) - kHeaderSize;
  const Addr highAddr = end - kSentinelSlack - static_cast<Addr>(tailSize);
  // The first free block must hold its own header and links plus one more header, 40 bytes in all.
  if (end <= lo + kFirstFreeOffset || highAddr < first + kFreeLinkSize + kHeaderSize) return 0;

  // The fence is lifted from the whole region before the record is built, as the memory may
  // already be fenced.
  Unpoison(P<void>(lo), end - lo);
  auto* low = P<MEMBLOCK>(lo);
  auto* c = P<MEMCLASS>(lo + kHeaderSize);
  auto* F = P<FREEBLOCK>(first);
  auto* high = P<MEMBLOCK>(highAddr);
  std::memset(static_cast<void*>(c), 0, sizeof(MEMCLASS));
  // Pads short names with zeros and cuts long ones without a terminator: "mem2class" is stored as
  // the eight characters "mem2clas". Code that reads the name must limit itself to the field's
  // length.
  std::strncpy(c->name, name != nullptr ? name : "", sizeof c->name);
  c->low = low;
  c->high = high;
  c->alignment = alignment;
  c->secondalignment = secondAlignment;
  c->tailsize = tailSize;
  c->classflags = static_cast<uint32_t>(classNumber) | (endMarker ? MEMFLAG_ENDMARK : 0) | (option1 ? MEMFLAG_OPTION1 : 0);
  c->hasmutex = withMutex ? 1 : 0;
  if (withMutex) MUTEX_create(&c->mutex);

  *low = MEMBLOCK{MEMBLOCK_SENTINEL, static_cast<uint16_t>(c->classflags | MEMFLAG_SENTINEL),
                  static_cast<uint32_t>(sizeof(MEMCLASS)), HdrOf(F), nullptr};
  // An odd-sized region puts the high sentinel at an odd address.
  Wr(high, MEMBLOCK{MEMBLOCK_SENTINEL, static_cast<uint16_t>(c->classflags | MEMFLAG_SENTINEL | MEMFLAG_TOP), 0,
                    nullptr, HdrOf(F)});
  FREEBLOCK fv{};
  fv.header = MEMBLOCK{MEMBLOCK_FREE, static_cast<uint16_t>(c->classflags | MEMFLAG_FREE),
                       static_cast<uint32_t>(highAddr - first), high, low};
  fv.nextfree = &c->freehead;
  fv.prevfree = &c->freehead;
  WrFree(c, F, fv);
  c->freehead.header = MEMBLOCK{MEMBLOCK_SENTINEL, static_cast<uint16_t>(c->classflags), kFreeHeadSize, nullptr, nullptr};
  c->freehead.nextfree = F;
  c->freehead.prevfree = F;
  // The class becomes reachable through the table only now, with its sentinels and free list
  // complete.
  memclass[classNumber] = c;

  Poison(low, kHeaderSize);
  // Fences all that follows the record, including the free block and high sentinel. The record
  // itself stays addressable for the lock and the list head.
  Poison(P<void>(lo + kHeaderSize + sizeof(MEMCLASS)), end - (lo + kHeaderSize + sizeof(MEMCLASS)));
  return static_cast<int>(highAddr - first);
}

int MEMCLASS_remove(int classNumber) {
  classNumber &= MEMFLAG_CLASSMASK;
  MEMCLASS* c = memclass[classNumber];
  if (c == nullptr) return 0;
  // Both bounds come from the record, which lies inside the region and is zeroed below, so they
  // must be read first.
  const Addr lo = A(c->low.get());
  const Addr end = RegionEnd(c);
  if (c->hasmutex) MUTEX_destroy(&c->mutex);
  std::memset(static_cast<void*>(c), 0, sizeof(MEMCLASS));
  memclass[classNumber] = nullptr;
  // The region is the caller's again.
  Unpoison(P<void>(lo), end - lo);
  return 1;
}

void MEMCLASS_purge(int classNumber) {
  MEMCLASS* c = memclass[classNumber & MEMFLAG_CLASSMASK];
  if (c == nullptr) return;
  // Walks by address and leaves the locking to MEM_free, one block at a time. The successor is
  // chosen before the free, since merging may clear the headers of b and of the block after it.
  MEMBLOCK* b = Rd(c->low).next;
  MEMBLOCK* high = c->high;
  while (b != high) {
    const MEMBLOCK h = Rd(b);
    if (h.id != MEMBLOCK_ALLOCATED) {
      b = h.next;
      continue;
    }
    // The block after may be free and merge into this one; the one after that is
    // allocated or the sentinel and stays where it is.
    MEMBLOCK* next = h.next;
    const MEMBLOCK nh = Rd(next);
    if (IsFreeBlock(nh)) next = nh.next;
    if (MEM_free(P<void>(A(b) + kHeaderSize)) == 0) return;
    b = next;
  }
}

int MEMCLASS_getfree() {
  // Numbers 0 and 1 are not handed out. The result for a full table is outside the valid range,
  // and masking it would give class 0, so callers must test for it.
  for (int i = 2; i < MEM_MAXCLASSES; ++i)
    if (memclass[i] == nullptr) return i;
  return MEM_MAXCLASSES;
}

// ---- base classes over the banks -------------------------------------------

int MEM_init() { return MEM_initsize(MEM_GetMaxMEM1Memory()); }

int MEM_initsize(int size) {
  // The exit function copes with a partly completed start: empty table entries are skipped.
  HALX_addexit(MEM_restore);
  MEM_InitWii(0);
  void* block = MEM_MEM1Alloc(size);
  if (block == nullptr) return 0;
  const int extent = MEM_initadr(block, size);
  // Recorded so that MEM_restore knows which heap allocation to give back once the class is gone.
  if (memclass[0] != nullptr) memclass[0]->backing = block;
  return extent;
}

int MEM_initadr(void* base, int size) { return MEMCLASS_create(0, "RAM", base, size, 32, 32, 0, false, false, true); }

void MEM_InitWii(unsigned long) {
  MEMHostInitBanks();
  // The allocator takes its own bookkeeping from the bottom of the arena and returns the new low
  // bound, so the heap's start is computed only after this call.
  void* lo = OSInitAlloc(OSGetArenaLo(), OSGetArenaHi(), 1);
  OSSetArenaLo(lo);
  const Addr start = AlignUp(A(lo), 32);
  const Addr end = AlignDown(A(OSGetArenaHi()), 32);
  gMem1HeapHandle = OSCreateHeap(P<void>(start), P<void>(end));
  OSSetCurrentHeap(gMem1HeapHandle);
  // The heap now covers the rest of the arena; raising the low bound to its end keeps later arena
  // users from taking the same memory.
  OSSetArenaLo(P<void>(end));
}

int MEM_GetMaxMEM1Memory() {
  MEMHostInitBanks();
  const Addr lo = AlignUp(A(OSGetArenaLo()), 32);
  const Addr hi = AlignDown(A(OSGetArenaHi()), 32);
  // Holds back 8192 bytes beyond the class. With that much or less left the result is 0, for which
  // MEM_MEM1Alloc returns null and MEM_initsize returns 0. MEM_init calls this before MEM_InitWii
  // moves the arena bounds.
  return hi > lo + 8192 ? static_cast<int>(hi - lo - 8192) : 0;
}

void* MEM_MEM1Alloc(int size) {
  if (size <= 0) return nullptr;
  return OSAllocFromHeap(__OSCurrHeap, static_cast<uint32_t>(size));
}

void MEM_GetMEM2Boundaries(void*& lo, void*& hi) {
  MEMHostInitBanks();
  lo = P<void>(AlignUp(A(OSGetMEM2ArenaLo()), 32));
  hi = P<void>(AlignDown(A(OSGetMEM2ArenaHi()), 32));
}

int MEM_createMEM2class() {
  void* lo;
  void* hi;
  MEM_GetMEM2Boundaries(lo, hi);
  const uint32_t arena = static_cast<uint32_t>(A(hi) - A(lo));
  gMem2HeapHandle = MEMCreateExpHeapEx(lo, arena, MEM_HEAP_OPT_THREAD_SAFE);
  if (gMem2HeapHandle == nullptr) return -1;
  // One allocation takes all the free space the new heap reports. The difference from the arena
  // size, printed below, is what the heap itself costs.
  const uint32_t total = MEMGetTotalFreeSizeForExpHeap(gMem2HeapHandle);
  void* block = MEMAllocFromExpHeapEx(gMem2HeapHandle, total, 4);
  if (block == nullptr) return -1;
  const int n = MEMCLASS_getfree();
  if (n >= MEM_MAXCLASSES) return -1;
  MEMCLASS_create(n, "mem2class", block, static_cast<int>(total), 32, 32, 0, false, false, true);
  if (memclass[n] != nullptr) memclass[n]->backing = block;
  mem2_memclass = n;
  PRINT_string(PRINT_CH_ALERT, "Created MEM2 memclass, lost %d bytes for nintendo heap\n",
               static_cast<int>(arena - total));
  return n;
}

int MEM_getMEM2class() { return mem2_memclass; }

void MEM_restore() {
  // Two numbers may refer to the same class. Only the lowest entry is kept, as removing the class
  // a second time would work on a zeroed record.
  for (int i = 1; i < MEM_MAXCLASSES; ++i)
    for (int j = 0; j < i; ++j)
      if (memclass[i] != nullptr && memclass[i] == memclass[j]) {
        memclass[i] = nullptr;
        break;
      }
  for (int i = MEM_MAXCLASSES - 1; i >= 0; --i) {
    MEMCLASS* c = memclass[i];
    if (c == nullptr) continue;
    // Must be fetched before the removal, which zeroes the record holding it. A class without
    // backing was made over memory that someone else owns, so nothing is freed for it.
    void* backing = c->backing;
    MEMCLASS_remove(i);
    if (backing == nullptr) continue;
    if (MEMHeapHandle heap = MEMFindContainHeap(backing); heap != nullptr) {
      MEMFreeToExpHeap(heap, backing);
    } else {
      OSFreeToHeap(__OSCurrHeap, backing);
      // Backing outside an expanded heap came from the first bank's heap, which is torn down along
      // with it. Class 0 is handled last, since the loop runs downwards.
      OSDestroyHeap(gMem1HeapHandle);
      gMem1HeapHandle = -1;
    }
  }
  if (mem2_memclass >= 0 && memclass[mem2_memclass] == nullptr) mem2_memclass = -1;
}

void* SYS_alloc_hook(unsigned long size) {
  if (memclass[0] == nullptr) MEM_init();
  // Checked before the cast, since a larger value would not fit the int size that MEM_alloc takes.
  // The flags of 0 select mb_default.
  if (size > 0x7FFFFFFFul) return nullptr;
  return MEM_alloc("malloc pool", static_cast<int>(size), 0);
}

void SYS_free_hook(void* p) {
  if (memclass[0] == nullptr) MEM_init();
  MEM_free(p);
}

// ---- diagnostics -------------------------------------------------------------

void MEMPRINT_string(const char* format, ...) {
  char buffer[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  // The finished text goes through "%s" so that percent signs in it are not read as conversions.
  // Text beyond 511 characters is cut off.
  PRINT_string(PRINT_CH_ALERT, "%s", buffer);
}

void MEM_printclass(int classNumber) {
  // The eight conversions must match, in order and type, the arguments MEM_printclassf hands to
  // snprintf: name, data address, size, extent, flags, checksum, state and comment.
  MEM_printclassf(classNumber, "%-34.34s %08lx %11lu %11lu %04x %04x %3s %s", MEMPRINT_string);
}

namespace {

bool checkfree(const MEMCLASS* c, const FREEBLOCK* f) {
  auto ok = [c](const FREEBLOCK* n) {
    // The address is validated before the neighbour's header is read, so a broken link is reported
    // as bad instead of being followed.
    if (!MEMSYS_validaddress(n, kFreeLinkSize, 0)) return false;
    if (IsHead(c, n)) return true;
    const uint16_t id = RdFree(c, n).header.id;
    return id == MEMBLOCK_FREE || id == MEMBLOCK_SENTINEL;
  };
  const FREEBLOCK v = RdFree(c, f);
  if (!ok(v.nextfree)) return false;
  return ok(v.prevfree);
}

const char* checksentinel(const MEMCLASS* c, const MEMBLOCK* b) {
  // Returns the text for the Sentinel column and records the kind of damage in memorylisterror: 1
  // free block, 2 sentinel, 3 end marker, 4 unknown id. A good block does not reset it, so the
  // value left is that of the last bad one.
  const MEMBLOCK h = Rd(b);
  switch (h.id) {
    case MEMBLOCK_SENTINEL:
      if ((h.flags & MEMFLAG_SENTINEL) != 0) return "ok";
      memorylisterror = 2;
      return "BAD";
    case MEMBLOCK_FREE:
      if ((h.flags & MEMFLAG_FREE) != 0 && checkfree(c, reinterpret_cast<const FREEBLOCK*>(b))) return "ok";
      memorylisterror = 1;
      return "BAD";
    case MEMBLOCK_ALLOCATED: {
      if ((h.flags & MEMFLAG_ENDMARK) == 0) return "ok";
      uint32_t mark;
      std::memcpy(&mark, P<void>(A(b) + kHeaderSize + h.size), 4);
      if (mark == kEndMarker) return "ok";
      memorylisterror = 3;
      return "BAD";
    }
    default:
      memorylisterror = 4;
      return "BAD";
  }
}

void PrintDashes(MEMPRINTFN print) {
  char dashes[87];
  std::memset(dashes, '-', 86);
  dashes[86] = '\0';
  print("%s\n", dashes);
}

}  // namespace

void MEM_printclassf(int classNumber, const char* format, MEMPRINTFN print) {
  print("Name                                Address        Size      Actual Type  CRC Sentinel\n");
  PrintDashes(print);
  const MEMCLASS* c = memclass[classNumber & MEMFLAG_CLASSMASK];
  if (c == nullptr) {
    print("Not initialized\n");
    return;
  }
  char line[512];
  long totalFree = 0;
  const MEMBLOCK* b = c->low;
  while (b != nullptr) {
    const MEMBLOCK h = Rd(b);
    // The high sentinel has no next link, so its extent shows as 0 and the walk ends after it.
    const unsigned long extent = h.next ? static_cast<unsigned long>(A(h.next.get()) - A(b)) : 0;
    const uint8_t* data = P<uint8_t>(A(b) + kHeaderSize);
    uint16_t crc = 0;
    const char* name = "";
    if (h.id == MEMBLOCK_FREE) {
      name = "   SPACE ";
      totalFree += static_cast<long>(extent);
      // 24 bytes are the header and the two list links. The links are left out of the checksum
      // because they change as other blocks come and go: an extent of 64 is summed over its last
      // 40 bytes, which are unfenced just for that.
      if (extent > 24) {
        Unpoison(data + 8, extent - 24);
        crc = MEM_crc16(data + 8, static_cast<int>(extent - 24), 0xFBEA);
        Poison(data + 8, extent - 24);
      }
    } else if (h.id == MEMBLOCK_ALLOCATED && h.size > 0) {
      crc = MEM_crc16(data, static_cast<int>(h.size), 0xFBEA);
    }
    const char* state = checksentinel(c, b);
    const void* comment = (h.flags & MEMFLAG_COMMENT) != 0 ? MEM_comment(const_cast<uint8_t*>(data)) : nullptr;
    std::snprintf(line, sizeof line, format, name, static_cast<unsigned long>(A(data)),
                  static_cast<unsigned long>(h.size), extent, static_cast<unsigned>(h.flags),
                  static_cast<unsigned>(crc), state, comment != nullptr ? static_cast<const char*>(comment) : "");
    print("%s\n", line);
    b = h.next;
  }
  print("\nTOTAL FREE MEMORY: %ld ($%08lx)\n", totalFree, static_cast<unsigned long>(totalFree));
  PrintDashes(print);
}

const char* MEM_name(void*) { return nullptr; }

void* MEM_comment(void* data) {
  if (data == nullptr) return nullptr;
  const MEMBLOCK h = Rd(P<MEMBLOCK>(A(data) - kHeaderSize));
  if ((h.flags & MEMFLAG_COMMENT) == 0) return nullptr;
  uint32_t word;
  // The comment is held as a 32-bit bank address in bytes 4 to 7 of the block's data and has to be
  // turned into a host pointer.
  std::memcpy(&word, P<void>(A(data) + 4), 4);
  return MEMHostFromWord<void>(word);
}

bool MEM_validateclass(int classNumber) {
  const MEMCLASS* c = memclass[classNumber & MEMFLAG_CLASSMASK];
  // An unused number counts as valid, so a caller can loop over the whole table.
  if (c == nullptr) return true;
  const MEMBLOCK* low = c->low;
  const MEMBLOCK* high = c->high;
  // By address: links both ways, ids, sizes, no two free blocks side by side.
  int freeCount = 0;
  bool prevFree = false;
  const MEMBLOCK* b = low;
  const MEMBLOCK* before = nullptr;
  for (;;) {
    const MEMBLOCK h = Rd(b);
    if (h.prev.get() != before) return false;
    if (b == high) break;
    const MEMBLOCK* next = h.next;
    // Links must rise strictly and stay at or below the high sentinel, so the walk ends even when
    // the headers are damaged.
    if (next == nullptr || A(next) <= A(b) || A(next) > A(high)) return false;
    const Addr extent = A(next) - A(b);
    const bool isFree = h.id == MEMBLOCK_FREE;
    if (isFree) {
      // Two free blocks in a row mean that a merge was missed, because MEM_free joins a block to
      // free neighbours on both sides.
      if ((h.flags & MEMFLAG_FREE) == 0 || h.size != extent || prevFree) return false;
      ++freeCount;
    } else if (b == low) {
      if (h.id != MEMBLOCK_SENTINEL) return false;
    } else {
      if (!IsAllocated(h) || kHeaderSize + static_cast<Addr>(Reserved(c, static_cast<int>(h.size))) > extent)
        return false;
    }
    prevFree = isFree;
    before = b;
    b = next;
  }
  if (Rd(high).next.get() != nullptr) return false;
  // The free list: every free block, in strictly rising address order, both ways.
  const FREEBLOCK* head = &c->freehead;
  const FREEBLOCK* f = head->nextfree;
  const FREEBLOCK* back = head;
  int listed = 0;
  Addr last = 0;
  while (f != head) {
    // The count from the address walk limits this one, so a loop in the free list is caught
    // instead of followed forever.
    if (++listed > freeCount) return false;
    const FREEBLOCK v = RdFree(c, f);
    if (v.prevfree.get() != back || v.header.id != MEMBLOCK_FREE || A(f) <= last) return false;
    last = A(f);
    back = f;
    f = v.nextfree;
  }
  // Equal counts show that no free block is missing from the list, and the head's back link must
  // name the last block visited.
  return listed == freeCount && head->prevfree.get() == back;
}

int MEM_freebytes(int classNumber) {
  const MEMCLASS* c = memclass[classNumber & MEMFLAG_CLASSMASK];
  if (c == nullptr) return 0;
  long total = 0;
  // Sums whole extents, headers included, so one allocation of this size would not fit. For a new
  // class the total equals the value MEMCLASS_create returned.
  for (const FREEBLOCK* f = c->freehead.nextfree; f != &c->freehead; f = RdFree(c, f).nextfree)
    total += RdFree(c, f).header.size;
  return static_cast<int>(total);
}
