/*
 * Supplies the effects code with memory at three levels. PyrelAllocator turns tagged and named
 * requests into MemMgr calls on one pool, while cPyrelBlockAlloc and PyrelSmallAlloc take storage
 * from the ITaggedAllocator given to their Init and share it out themselves. PyrelSmallAlloc is
 * all static, so there is a single list of pages: Alloc tries a free block of the exact size, then
 * splits a larger one, then adds a page. DeAlloc merges a freed block with its free neighbours and
 * hands emptied growth pages back to the parent.
 */
#include "effects/pyrelfx/pyrelalloc.h"

#include <cstring>
#include <new>

#include "foundation/base/MemMgr.h"
#include "foundation/system/abortmsg.h"

// The chain is a single tag on the stack with a null next, so it lives just for the duration of
// the call.
void* PyrelTaggedAlloc(Vorn::Allocator::ITaggedAllocator* alloc, unsigned long size, const char* label) {
  if (!alloc) return nullptr;
  Vorn::TagValuePair tag;
  tag.type = 1;
  tag.value = reinterpret_cast<uintptr_t>(label);
  return alloc->Alloc(size, tag);
}

// ---- PyrelAllocator -------------------------------------------------------

void* PyrelAllocator::Alloc(unsigned long size, const Vorn::TagValuePair& tags) {
  const char* label = "Pyrel";
  bool top = false;
  // A first tag of type 0 means no tags: the rest of the chain is then not looked at.
  if (mInfo.useTags && tags.type != 0) {
    // A later tag of the same type overrides an earlier one, except that a null label leaves the
    // previous label in place.
    for (const Vorn::TagValuePair* t = &tags; t; t = t->next) {
      if (t->type == 1 && t->value) label = reinterpret_cast<const char*>(t->value);
      if (t->type == 4) top = t->value != 0;
    }
  }
  return MemMgr::Alloc(size, MemMgr::PYREL_POOL, top ? MemMgr::ALLOC_TOP : MemMgr::ALLOC_BOTTOM, label);
}

void PyrelAllocator::Free(void* p, unsigned long) { MemMgr::Free(p); }

int PyrelAllocator::Release() {
  // The count is copied first because mRefCount is gone once the object has deleted itself. It
  // starts at 1, so the creator's own Release is the one that balances construction.
  const int n = --mRefCount;
  if (n <= 0) delete this;
  return n;
}

// Named requests go to the top of the pool, where tagged ones go to the bottom unless a type 4 tag
// says otherwise. The flags are ignored.
void* PyrelAllocator::Alloc(unsigned long size, const char* name, unsigned int) {
  return MemMgr::Alloc(size, MemMgr::PYREL_POOL, MemMgr::ALLOC_TOP, name);
}

void* PyrelAllocator::Alloc(unsigned long size, const char* name, unsigned int, unsigned int align,
                            unsigned int) {
  return MemMgr::Alloc(size, MemMgr::PYREL_POOL, MemMgr::ALLOC_TOP, int(align), 0, name);
}

// ---- cPyrelBlockAlloc -----------------------------------------------------

bool cPyrelBlockAlloc::Init(Vorn::Allocator::ITaggedAllocator* alloc, unsigned int blockSize,
                            unsigned int count) {
  // Set before the allocations, so that DeInit can give back whichever of the two succeeded when
  // the other fails.
  mParent = alloc;
  mBlockSize = blockSize;
  mCount = count;
  // Rounded up to whole 32-bit words: 33 blocks need 2 words.
  mWords = (count + 31) / 32;
  mBits = static_cast<uint32_t*>(PyrelTaggedAlloc(alloc, mWords * 4ul, "Pyrel::BlockAlloc::Bits"));
  mBlocks = static_cast<uint8_t*>(PyrelTaggedAlloc(alloc, std::size_t(count) * blockSize, "Pyrel::BlockAlloc::Blocks"));
  if ((mWords && !mBits) || (count && blockSize && !mBlocks)) {
    DeInit();
    return false;
  }
  Flush();
  return true;
}

void cPyrelBlockAlloc::Flush() {
  if (mBits) std::memset(mBits, 0, mWords * 4ul);
  mInUse = 0;
  mSearchStart = 0;
}

// Starts at the word of the last success rather than at 0, which skips words that were full a
// moment ago. DeAlloc does not move the start back, so a block freed in an earlier word is found
// after wrapping.
void* cPyrelBlockAlloc::Alloc() {
  if (!mBits) return nullptr;
  for (unsigned int n = 0; n < mWords; ++n) {
    const unsigned int w = (mSearchStart + n) % mWords;
    if (mBits[w] == 0xFFFFFFFFu) continue;
    for (unsigned int bit = 0; bit < 32; ++bit) {
      const unsigned int index = w * 32 + bit;
      // The last word may have bits past the end of the pool. With 40 blocks, bits 8 to 31 of word
      // 1 stand for nothing and must not be handed out.
      if (index >= mCount) break;
      if (mBits[w] & (1u << bit)) continue;
      mBits[w] |= 1u << bit;
      mSearchStart = w;
      ++mInUse;
      return Block(index);
    }
  }
  return nullptr;
}

void cPyrelBlockAlloc::DeAlloc(void* p) {
  if (!p || !mBlocks || mBlockSize == 0) return;
  const auto* b = static_cast<const uint8_t*>(p);
  if (b < mBlocks) return;
  // The division rounds down, so a pointer into the middle of a block frees that block: with
  // 32-byte blocks, offset 70 gives index 2.
  const std::size_t index = std::size_t(b - mBlocks) / mBlockSize;
  if (index >= mCount) return;
  uint32_t& word = mBits[index / 32];
  const uint32_t mask = 1u << (index % 32);
  // A block that is already free is left alone, otherwise mInUse would drop twice for one
  // allocation.
  if (!(word & mask)) return;
  word &= ~mask;
  --mInUse;
}

// Clearing the pointers makes a second call harmless and makes Alloc return null until the next
// Init.
void cPyrelBlockAlloc::DeInit() {
  if (mParent) {
    if (mBits) mParent->Free(mBits, 0);
    if (mBlocks) mParent->Free(mBlocks, 0);
  }
  mBits = nullptr;
  mBlocks = nullptr;
  mCount = mWords = mInUse = mSearchStart = 0;
}

// ---- PyrelSmallAlloc ------------------------------------------------------

namespace {
constexpr unsigned kEndBlock = 8;
constexpr unsigned kMinBlock = 8;
// The largest even size that fits in one byte, since bit 0 is taken by the in-use flag.
constexpr unsigned kMaxBlock = 254;
}  // namespace

// Header at the start of each page's memory, with the data area right behind it. Offset 0 can mean
// "none" in the bins because the first 8 data bytes are an end marker and never a free block.
struct PyrelSmallAlloc::sLSAPage {
  uint16_t bins[255];  // offset of the first free block of each size; 0 none
  unsigned int blocksInUse;
  unsigned int bytesInUse;
  unsigned int dataSize;
  unsigned int permanent;
  uint8_t* data;
  sLSAPage* next;
};

Vorn::Allocator::ITaggedAllocator* PyrelSmallAlloc::mpAllocator = nullptr;
PyrelSmallAlloc::sLSAPage* PyrelSmallAlloc::mpPages = nullptr;
unsigned int PyrelSmallAlloc::mMainSize = 0;
unsigned int PyrelSmallAlloc::mGrowthSize = 0;

namespace {
using Page = PyrelSmallAlloc::sLSAPage;

// Read byte by byte, low byte first, because the links inside a block sit at odd addresses.
uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
void Put16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}

// A free block: its size at both ends, the previous and next free block of the
// same size as offsets from the data start.
uint16_t PrevOf(const Page* pg, uint16_t off) { return Get16(pg->data + off + 1); }
uint16_t NextOf(const Page* pg, uint16_t off) { return Get16(pg->data + off + 3); }

// Writes the same byte at both ends, so the block can be recognised from either neighbour: size 20
// in use is stored as 21.
void Mark(uint8_t* block, unsigned size, bool inUse) {
  if (size & 1) HALX_abortmessage("PyrelSmallAlloc: odd block size %u", size);
  block[0] = uint8_t(size | (inUse ? 1 : 0));
  block[size - 1] = uint8_t(size | (inUse ? 1 : 0));
}

// Puts the block at the head of its bin. The links overwrite bytes 1 to 4, which belong to the
// user while the block is in use.
void BinLink(Page* pg, uint16_t off, unsigned size) {
  uint8_t* b = pg->data + off;
  Mark(b, size, false);
  const uint16_t head = pg->bins[size];
  Put16(b + 1, 0);
  Put16(b + 3, head);
  if (head) Put16(pg->data + head + 1, off);
  pg->bins[size] = off;
}

void BinUnlink(Page* pg, uint16_t off) {
  // The size comes from the block itself, so unlink it before its first byte is rewritten with
  // another size.
  const unsigned size = pg->data[off] & 0xFEu;
  const uint16_t prev = PrevOf(pg, off), next = NextOf(pg, off);
  if (prev) Put16(pg->data + prev + 3, next);
  else pg->bins[size] = next;
  if (next) Put16(pg->data + next + 1, prev);
}

// Cuts a free zone into binned blocks of at most 254 bytes.
void BinsBuild(Page* pg, unsigned off, unsigned size) {
  // 262 is 254 + 8: above it, cutting off a full block always leaves enough for another valid one.
  while (size > 262) {
    BinLink(pg, uint16_t(off), kMaxBlock);
    off += kMaxBlock;
    size -= kMaxBlock;
  }
  if (size > kMaxBlock) {
    // Zones of 256 to 262 bytes are halved, as 254 could leave a scrap too small to bin. 258
    // becomes 130 and 128, both even.
    unsigned first = (size / 2 + 1) & ~1u;
    BinLink(pg, uint16_t(off), first);
    BinLink(pg, uint16_t(off + first), size - first);
  } else if (size >= kMinBlock) {
    BinLink(pg, uint16_t(off), size);
  }
}

void* Give(Page* pg, uint16_t off, unsigned size) {
  Mark(pg->data + off, size, true);
  ++pg->blocksInUse;
  pg->bytesInUse += size;
  return pg->data + off + 1;
}
}  // namespace

void PyrelSmallAlloc::Init(Vorn::Allocator::ITaggedAllocator* alloc, unsigned int mainSize,
                           unsigned int growthSize) {
  mpAllocator = alloc;
  mpPages = nullptr;
  mMainSize = mainSize;
  mGrowthSize = growthSize;
  if (sLSAPage* first = PageCreate(mainSize)) first->permanent = 1;
}

PyrelSmallAlloc::sLSAPage* PyrelSmallAlloc::PageCreate(unsigned int size) {
  // Offsets are 16 bits, so a page's data area stays below 64 KB.
  const unsigned header = unsigned((sizeof(sLSAPage) + 7) & ~std::size_t(7));
  if (size < header + 2 * kEndBlock + kMinBlock) return nullptr;
  unsigned dataSize = (size - header) & ~1u;
  // Keeps the area even and its offsets within 16 bits; anything above that in a larger page goes
  // unused.
  if (dataSize > 0xFFFE) dataSize = 0xFFFE;
  void* mem = PyrelTaggedAlloc(mpAllocator, size, "Pyrel::SmallAlloc::Page");
  if (!mem) return nullptr;
  auto* pg = new (mem) sLSAPage();
  pg->dataSize = dataSize;
  pg->data = static_cast<uint8_t*>(mem) + header;
  // Both end markers count as in use, which is what stops the merging in DeAlloc at the page's
  // edges.
  Mark(pg->data, kEndBlock, true);
  Mark(pg->data + dataSize - kEndBlock, kEndBlock, true);
  BinsBuild(pg, kEndBlock, dataSize - 2 * kEndBlock);
  sLSAPage** tail = &mpPages;
  while (*tail) tail = &(*tail)->next;
  *tail = pg;
  return pg;
}

void* PyrelSmallAlloc::BinBestAlloc(unsigned int s) {
  for (sLSAPage* pg = mpPages; pg; pg = pg->next) {
    if (const uint16_t off = pg->bins[s]) {
      BinUnlink(pg, off);
      return Give(pg, off, s);
    }
  }
  return nullptr;
}

void* PyrelSmallAlloc::BinSplitAlloc(unsigned int s) {
  for (sLSAPage* pg = mpPages; pg; pg = pg->next) {
    for (unsigned b = s; b <= kMaxBlock; b += 2) {
      const uint16_t off = pg->bins[b];
      if (!off) continue;
      BinUnlink(pg, off);
      // The remainder must be a valid block. For s = 20, a block of 28 leaves 8 at its front,
      // while one of 26 is given out whole.
      if (b - s >= kMinBlock) {
        BinLink(pg, off, b - s);
        return Give(pg, uint16_t(off + b - s), s);
      }
      return Give(pg, off, b);
    }
  }
  return nullptr;
}

void* PyrelSmallAlloc::Alloc(unsigned int n) {
  if (n > 252 || !mpAllocator) return nullptr;
  // Adds the two size bytes and rounds up to even: 10 becomes 12, 11 becomes 14, 252 becomes 254.
  unsigned s = (n + 2 + 1) & ~1u;
  if (s < kMinBlock) s = kMinBlock;
  if (void* p = BinBestAlloc(s)) return p;
  if (void* p = BinSplitAlloc(s)) return p;
  if (!PageCreate(mGrowthSize)) return nullptr;
  // Can still fail when the growth size is so small that the new page has no block of s bytes.
  return BinSplitAlloc(s);
}

void PyrelSmallAlloc::DeAlloc(void* p) {
  if (!p) return;
  auto* block = static_cast<uint8_t*>(p) - 1;
  sLSAPage* pg = mpPages;
  sLSAPage* prevPage = nullptr;
  for (; pg; prevPage = pg, pg = pg->next)
    if (block >= pg->data + kEndBlock && block < pg->data + pg->dataSize - kEndBlock) break;
  if (!pg) HALX_abortmessage("PyrelSmallAlloc: %p is not in any page", p);
  const unsigned size = block[0] & 0xFEu;
  const std::size_t off0 = std::size_t(block - pg->data);
  if (!(block[0] & 1) || size < kMinBlock || off0 + size > pg->dataSize - kEndBlock ||
      block[size - 1] != block[0])
    HALX_abortmessage("PyrelSmallAlloc: heap corrupt at %p", p);
  // Cleared first, so that a stale start byte inside a merged zone can never
  // pass for a live block.
  Mark(block, size, false);
  --pg->blocksInUse;
  pg->bytesInUse -= size;

  unsigned start = unsigned(off0), zone = size;
  // Forward: the end marker is in use, so this stops inside the page.
  for (;;) {
    const uint8_t* next = pg->data + start + zone;
    const unsigned nsize = next[0] & 0xFEu;
    // Two neighbours stop merging once both sides have reached 254, since BinsBuild would only cut
    // them apart again.
    if ((next[0] & 1) || !(nsize < kMaxBlock || zone < kMaxBlock)) break;
    BinUnlink(pg, uint16_t(start + zone));
    zone += nsize;
  }
  // Backward, through the previous block's last byte.
  for (;;) {
    const uint8_t last = pg->data[start - 1];
    const unsigned psize = last & 0xFEu;
    if ((last & 1) || !(psize < kMaxBlock || zone < kMaxBlock)) break;
    start -= psize;
    BinUnlink(pg, uint16_t(start));
    zone += psize;
  }
  BinsBuild(pg, start, zone);

  // The page header lies in the same memory as its blocks, so the page is unlinked before it is
  // freed. The permanent first page stays even when empty.
  if (pg->blocksInUse == 0 && !pg->permanent) {
    if (prevPage) prevPage->next = pg->next;
    else mpPages = pg->next;
    mpAllocator->Free(pg, 0);
  }
}

// Frees the permanent page too, and pages with blocks still in use, so pointers from Alloc are
// dead afterwards.
void PyrelSmallAlloc::DeInit() {
  while (mpPages) {
    sLSAPage* next = mpPages->next;
    mpAllocator->Free(mpPages, 0);
    mpPages = next;
  }
}

int PyrelSmallAlloc::PageCount() {
  int n = 0;
  for (sLSAPage* pg = mpPages; pg; pg = pg->next) ++n;
  return n;
}

unsigned int PyrelSmallAlloc::PageBlocksInUse(int page) {
  sLSAPage* pg = mpPages;
  while (pg && page-- > 0) pg = pg->next;
  return pg ? pg->blocksInUse : 0;
}

// Gives the whole block with its two size bytes, so a request for 10 bytes reports 12 or more.
unsigned int PyrelSmallAlloc::BlockSize(const void* p) {
  return p ? static_cast<const uint8_t*>(p)[-1] & 0xFEu : 0;
}
