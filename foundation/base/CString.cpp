/*
 * Implements a reference-counted string and the allocator under it. Each pool is one memory block
 * cut into string blocks, linked once by address and, for the free ones, a second time in a free
 * chain. A string takes a block through Set or Empty, shares it by raising the count in its
 * header, and gives it up through Release, which passes the block to DeAlloc at zero. Changes go
 * through MakePrivate, which grows or replaces the block. The pool list, the count of wholly free
 * pools and the empty buffer are shared by all strings, with no locking.
 */
#include "foundation/base/CString.h"

#include <cstring>

#include "foundation/base/MemMgr.h"
#include "foundation/system/abortmsg.h"

namespace {

// Flags live in the low byte of sizeflags, below the 24-bit capacity.
constexpr uint32_t kFree = 0x80;
constexpr uint32_t kShare = 0x40;
constexpr uint32_t kFirstPool = 0x20000;
constexpr uint32_t kPoolStep = 16384;

using Block = CString::BlockHeader;
using Pool = CString::PoolHeader;

uint8_t* Base(Pool* p) { return reinterpret_cast<uint8_t*>(p + 1); }
// Offset 0 is a real block, the first of the pool, so the null link has to be kNone.
Block* At(Pool* p, uint32_t off) {
  return off == CString::kNone ? nullptr : reinterpret_cast<Block*>(Base(p) + off);
}
uint32_t Off(Pool* p, const Block* b) {
  return b ? uint32_t(reinterpret_cast<const uint8_t*>(b) - Base(p)) : CString::kNone;
}
uint32_t Cap(const Block* b) { return b->sizeflags >> 8; }
void SetCap(Block* b, uint32_t cap) { b->sizeflags = (cap << 8) | (b->sizeflags & 0xFF); }
bool IsFree(const Block* b) { return (b->sizeflags & kFree) != 0; }

// The free chain: word3 the next free block, word4 the previous.
void PushFree(Pool* p, Block* b) {
  // The block becomes the head of the chain. The free flag and freebytes are left to the caller.
  b->word4 = CString::kNone;
  b->word3 = p->firstfree;
  if (Block* head = At(p, p->firstfree)) head->word4 = Off(p, b);
  p->firstfree = Off(p, b);
}
void UnlinkFree(Pool* p, Block* b) {
  // A block with no predecessor is the head. The links share words with the length and reference
  // count, so unlinking must come before those are written.
  if (Block* prev = At(p, b->word4)) prev->word3 = b->word3;
  else p->firstfree = b->word3;
  if (Block* next = At(p, b->word3)) next->word4 = b->word4;
}
// The address chain.
void UnlinkAddress(Pool* p, Block* b) {
  // The caller adds the lost block's capacity and header to its neighbour. A block is unlinked
  // only when one lies before it, so the block at offset 0 stays.
  if (Block* prev = At(p, b->prev)) prev->next = b->next;
  if (Block* next = At(p, b->next)) next->prev = b->prev;
}

// Pools dropped by ForgetPools; those in host memory stay reachable this way, so
// leak checks do not count them.
Pool* gForgotten[64];
int gNumForgotten = 0;

// True only when a single free block spans the pool, since each further block costs a header:
// 16384 bytes of capacity give 16364 free.
bool WhollyFree(const Pool* p) { return p->freebytes == p->capacity - CString::kHeader; }

// The capacity counts the first block's header but not the pool header, which is added to the
// allocation. The pool starts as one free block; the caller links it into the list and counts it.
Pool* NewPool(uint32_t capacity) {
  uint8_t* mem = new ("Services::String Buffer", MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM)
      uint8_t[capacity + sizeof(Pool)];
  if (!mem) HALX_abortmessage("CString: no memory for a string pool of %u bytes.\n", capacity);
  Pool* p = reinterpret_cast<Pool*>(mem);
  p->next = nullptr;
  p->capacity = capacity;
  p->freebytes = capacity - CString::kHeader;
  p->firstfree = CString::kNone;
  Block* b = reinterpret_cast<Block*>(Base(p));
  b->prev = b->next = CString::kNone;
  b->sizeflags = ((capacity - CString::kHeader) << 8) | kFree;
  PushFree(p, b);
  return p;
}

}  // namespace

CString::PoolHeader* CString::mempool = nullptr;
int CString::numfreepools = 0;
char* CString::emptystring = nullptr;

// Rounds up so that header plus data is a multiple of 4, which keeps the next header aligned: 1
// gives 4, 5 gives 8.
int CString::Align(int n) { return ((n + int(kHeader) + 3) & ~3) - int(kHeader); }

// Does nothing when a pool exists. Without this call the first Alloc would start with a smaller
// pool.
void CString::InitPool() {
  if (mempool) return;
  mempool = NewPool(kFirstPool);
  numfreepools = 1;
}

CString::PoolHeader* CString::OwnerPool(const BlockHeader* b) {
  const uint8_t* a = reinterpret_cast<const uint8_t*>(b);
  for (Pool* p = mempool; p; p = p->next)
    if (a >= Base(p) && a < Base(p) + p->capacity) return p;
  HALX_abortmessage("CString: a string buffer outside every string pool.\n");
}

// Cuts the tail off an allocated block and frees it, if a header and some data fit there. With
// capacity 100 and n 40 the rest holds 40; with capacity 56 nothing is cut. The caller has already
// taken the full capacity out of freebytes, and the block after b must not be free, because the
// rest is not merged with it.
void CString::DownsizeBlock(PoolHeader* pool, BlockHeader* b, uint32_t n) {
  const uint32_t cap = Cap(b);
  if (cap <= n + kHeader) return;
  Block* rest = reinterpret_cast<Block*>(Data(b) + n);
  rest->prev = Off(pool, b);
  rest->next = b->next;
  if (Block* after = At(pool, b->next)) after->prev = Off(pool, rest);
  b->next = Off(pool, rest);
  rest->sizeflags = ((cap - n - kHeader) << 8) | kFree;
  pool->freebytes += cap - n - kHeader;
  PushFree(pool, rest);
  SetCap(b, n);
}

// First fit over the pools in list order. The size includes the terminator, and the block comes
// back as an empty string with one reference.
CString::BlockHeader* CString::Alloc(int size) {
  const uint32_t n = uint32_t(Align(size < 1 ? 1 : size));
  for (;;) {
    for (Pool* p = mempool; p; p = p->next) {
      if (p->freebytes < n) continue;
      for (Block* b = At(p, p->firstfree); b; b = At(p, b->word3)) {
        if (Cap(b) < n) continue;
        // Tested before freebytes changes, or the pool would no longer look wholly free.
        if (WhollyFree(p)) --numfreepools;
        b->sizeflags &= ~kFree;
        p->freebytes -= Cap(b);
        UnlinkFree(p, b);
        b->word3 = 0;
        b->word4 = 1;
        b->sizeflags |= kShare;
        Data(b)[0] = 0;
        DownsizeBlock(p, b, n);
        return b;
      }
    }
    // A request too large for a standard pool gets one with room to spare: n = 20000 makes 36404
    // bytes, leaving a free block of 16364 after the split.
    const uint32_t capacity = n + kHeader > kPoolStep ? n + kHeader + kPoolStep : kPoolStep;
    Pool* fresh = NewPool(capacity);
    ++numfreepools;
    // The new pool goes to the end, so older pools are tried first; the outer loop then repeats
    // the search and finds it.
    Pool** link = &mempool;
    while (*link) link = &(*link)->next;
    *link = fresh;
  }
}

// Merges the block with free neighbours on both sides, so no two free blocks ever touch. Each
// merge also turns a header into data: freeing 40 bytes before a free 60 makes one block of 120.
void CString::DeAlloc(BlockHeader* b) {
  Pool* p = OwnerPool(b);
  p->freebytes += Cap(b);
  b->sizeflags |= kFree;
  if (Block* next = At(p, b->next); next && IsFree(next)) {
    UnlinkFree(p, next);
    UnlinkAddress(p, next);
    SetCap(b, Cap(b) + Cap(next) + kHeader);
    p->freebytes += kHeader;
  }
  // The previous block is already in the free chain and only grows, so nothing is pushed here.
  if (Block* prev = At(p, b->prev); prev && IsFree(prev)) {
    UnlinkAddress(p, b);
    SetCap(prev, Cap(prev) + Cap(b) + kHeader);
    p->freebytes += kHeader;
  } else {
    PushFree(p, b);
  }
  if (!WhollyFree(p)) return;
  ++numfreepools;
  // One wholly free pool is kept in reserve, so a string made and dropped repeatedly does not
  // allocate a pool each time. Only a second one is returned to memory.
  if (numfreepools <= 1) return;
  Pool** link = &mempool;
  while (*link != p) link = &(*link)->next;
  *link = p->next;
  --numfreepools;
  delete[] reinterpret_cast<uint8_t*>(p);
}

// Needs a block with a single reference, since the block may move and the old one is freed.
CString::BlockHeader* CString::UpsizeBlock(BlockHeader* b, int size, bool exact) {
  uint32_t n = uint32_t(size);
  const uint32_t cap = Cap(b);
  if (n <= cap) return b;
  // At least doubles the capacity so that repeated appends seldom reallocate: from 24, a request
  // for 30 gives 48, while a request for 100 stays 100.
  if (!exact && 2 * cap > n) n = 2 * cap;
  n = uint32_t(Align(int(n)));
  Pool* p = OwnerPool(b);
  Block* next = At(p, b->next);
  // Growing into a free block that follows avoids the copy; its header becomes usable space too.
  if (next && IsFree(next) && cap + Cap(next) + kHeader >= n) {
    p->freebytes -= Cap(next);
    UnlinkFree(p, next);
    UnlinkAddress(p, next);
    SetCap(b, cap + Cap(next) + kHeader);
    DownsizeBlock(p, b, n);
    return b;
  }
  Block* fresh = Alloc(int(n));
  std::memcpy(Data(fresh), Data(b), cap);
  fresh->word3 = b->word3;
  DeAlloc(b);
  return fresh;
}

// Each caller receives a counted reference, so Release treats the empty buffer like any other.
char* CString::Empty() {
  if (!emptystring) {
    Block* b = Alloc(1);
    b->word4 = 1;  // the class's own reference: it never drops to 0
    emptystring = Data(b);
  }
  ++Header(emptystring)->word4;
  return emptystring;
}

// Overwrites m_data without releasing it, so the string must hold no buffer when this is called.
void CString::Set(const char* s, int n) {
  if (!s || n <= 0) {
    m_data = Empty();
    return;
  }
  Block* b = Alloc(n + 1);
  std::memcpy(Data(b), s, size_t(n));
  Data(b)[n] = 0;
  b->word3 = uint32_t(n);
  m_data = Data(b);
}

void CString::Release() {
  Block* b = Header(m_data);
  if (--b->word4 == 0) DeAlloc(b);
  m_data = nullptr;
}

// Gives this string a buffer of its own holding at least capacity bytes.
void CString::MakePrivate(int capacity) {
  Block* b = Header(m_data);
  const int len = int(b->word3);
  if (capacity < len + 1) capacity = len + 1;
  // A sole owner may grow in place; the common empty buffer is never written to.
  if (b->word4 == 1 && m_data != emptystring) {
    m_data = Data(UpsizeBlock(b, capacity, false));
    return;
  }
  Block* fresh = Alloc(capacity);
  std::memcpy(Data(fresh), m_data, size_t(len) + 1);
  fresh->word3 = uint32_t(len);
  // Cannot reach zero: another string, or the class itself for the empty buffer, still holds a
  // reference.
  --b->word4;
  m_data = Data(fresh);
}

CString::CString() : m_data(Empty()) {}

CString::CString(const char* s) : m_data(nullptr) { Set(s, StrLen(s)); }

CString::CString(const CString& o) : m_data(nullptr) {
  Block* b = Header(o.m_data);
  // After operator[] handed out a reference, a later write through it would show in every sharer,
  // so such a buffer is copied instead.
  if (b->sizeflags & kShare) {
    ++b->word4;
    m_data = o.m_data;
  } else {
    Set(o.m_data, int(b->word3));
  }
}

CString::~CString() { Release(); }

CString& CString::operator=(const CString& o) {
  if (o.m_data == m_data) return *this;
  CString copy(o);
  Release();
  m_data = copy.m_data;
  // The local's destructor releases its buffer, so it needs a valid one in place of the one taken.
  copy.m_data = Empty();
  return *this;
}

CString& CString::operator=(const char* s) {
  // s may lie in this string's own buffer: build first, drop after.
  CString fresh(s);
  Release();
  m_data = fresh.m_data;
  fresh.m_data = Empty();
  return *this;
}

CString& CString::operator+=(const char* s) {
  const int add = StrLen(s);
  if (add == 0) return *this;
  const int len = length();
  const char* own = m_data;
  if (s >= own && s <= own + len) {
    CString copy(s);  // appending part of itself; the buffer may move
    return *this += copy;
  }
  // Room for both parts and the terminator: \"abc\" plus \"de\" asks for 6 bytes, and the copy
  // below brings the terminator along.
  MakePrivate(len + add + 1);
  std::memcpy(m_data + len, s, size_t(add) + 1);
  Header(m_data)->word3 = uint32_t(len + add);
  return *this;
}

CString& CString::operator+=(const CString& o) {
  if (o.length() == 0) return *this;
  if (o.m_data == m_data) {
    // Built from the characters to get a separate buffer; copying the string object could share
    // the same one again.
    CString copy(o.m_data);
    return *this += copy.c_str();
  }
  return *this += o.c_str();
}

CString CString::substr(int pos, int len) const {
  const int n = length();
  if (pos < 0 || pos > n || len <= 0) return CString();
  const int take = len < n - pos ? len : n - pos;
  CString out;
  // Drops the empty buffer from the constructor, because Set would overwrite the pointer and lose
  // that reference.
  out.Release();
  out.Set(m_data + pos, take);
  return out;
}

char& CString::operator[](int i) {
  MakePrivate(length() + 1);
  // Stays cleared while the string keeps this buffer, so copies made from now on duplicate the
  // characters.
  Header(m_data)->sizeflags &= ~kShare;  // a reference may write later
  return m_data[i];
}

void CString::erase(int pos, int len) {
  const int n = length();
  if (pos < 0 || pos >= n || len <= 0) return;
  // Testing len against n first keeps pos + len from overflowing when len is huge.
  if (len >= n || pos + len >= n) {
    if (pos == 0) {
      Release();
      m_data = Empty();
      return;
    }
    MakePrivate(n + 1);
    m_data[pos] = 0;
    Header(m_data)->word3 = uint32_t(pos);
    return;
  }
  MakePrivate(n + 1);
  // The extra byte is the terminator. Erasing 2 at 1 from \"abcdef\" moves \"def\" and its zero to
  // offset 1, giving \"adef\".
  std::memmove(m_data + pos, m_data + pos + len, size_t(n - pos - len) + 1);
  Header(m_data)->word3 = uint32_t(n - len);
}

int CString::find(char c, int pos) const {
  const int n = length();
  if (pos < 0) pos = 0;
  for (int i = pos; i < n; ++i)
    if (m_data[i] == c) return i;
  return -1;
}

// An empty pattern matches at pos itself, even at the very end.
int CString::find(const char* s, int pos) const {
  const int n = length();
  if (pos < 0) pos = 0;
  if (pos > n) return -1;
  const int k = StrLen(s);
  for (int i = pos; i + k <= n; ++i)
    if (std::memcmp(m_data + i, s, size_t(k)) == 0) return i;
  return -1;
}

int CString::rfind(const char* s, int pos) const {
  const int n = length();
  if (n == 0) return -1;
  const int k = StrLen(s);
  // pos is the last place a match may start: in \"abcabc\", searching \"abc\" from 4 skips 4 for
  // lack of room and finds 3.
  int i = pos < n - 1 ? pos : n - 1;
  for (; i >= 0; --i)
    if (i + k <= n && std::memcmp(m_data + i, s, size_t(k)) == 0) return i;
  return -1;
}

// Bytes compare as signed, so those from 0x80 up sort before ASCII, unlike strcmp. Null counts as
// empty.
int CString::compare(const char* s) const {
  const signed char* a = reinterpret_cast<const signed char*>(m_data);
  const signed char* b = reinterpret_cast<const signed char*>(s ? s : "");
  for (;; ++a, ++b)
    if (*a != *b || !*a) return *a - *b;
}

int CString::compare(int pos, int n, const char* s) const {
  const signed char* b = reinterpret_cast<const signed char*>(s ? s : "");
  // A position outside the string compares as an empty string.
  if (pos < 0 || pos >= length()) return -b[0];
  const signed char* a = reinterpret_cast<const signed char*>(m_data + pos);
  for (int i = 0; i < n; ++i) {
    if (a[i] != b[i] || !a[i]) return a[i] - b[i];
  }
  return 0;
}

int CString::length() const { return int(Header(m_data)->word3); }

int CString::StrLen(const char* p) { return p ? int(std::strlen(p)) : 0; }

int CString::RefCount(const CString& s) { return int(Header(s.m_data)->word4); }
int CString::Capacity(const CString& s) { return int(Cap(Header(s.m_data))); }

// Only the first pool is recorded, as the others hang from it. No string may live across this
// call: its buffer would belong to no listed pool.
void CString::ForgetPools() {
  if (mempool && gNumForgotten < 64) gForgotten[gNumForgotten++] = mempool;
  mempool = nullptr;
  numfreepools = 0;
  emptystring = nullptr;
}

int CString::PoolCount() {
  int n = 0;
  for (Pool* p = mempool; p; p = p->next) ++n;
  return n;
}

bool CString::CheckPools() {
  int wholly = 0;
  for (Pool* p = mempool; p; p = p->next) {
    uint32_t freeSum = 0, covered = 0, freeCount = 0;
    uint32_t prev = kNone;
    // Walks the blocks by address from offset 0, checking back links and sizes.
    for (Block* b = At(p, 0); b; b = At(p, b->next)) {
      if (b->prev != prev) return false;
      covered += Cap(b) + kHeader;
      if (IsFree(b)) {
        freeSum += Cap(b);
        ++freeCount;
        if (Block* n = At(p, b->next); n && IsFree(n)) return false;  // unmerged neighbours
      }
      prev = Off(p, b);
      // Also ends the walk if damaged links form a loop, as covered grows with each block.
      if (covered > p->capacity) return false;
    }
    uint32_t chained = 0;
    for (Block* b = At(p, p->firstfree); b; b = At(p, b->word3)) {
      if (!IsFree(b) || ++chained > freeCount) return false;
    }
    if (covered != p->capacity || freeSum != p->freebytes || chained != freeCount) return false;
    wholly += WhollyFree(p);
  }
  return wholly == numfreepools;
}
