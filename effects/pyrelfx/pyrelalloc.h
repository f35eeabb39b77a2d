// The effects library's memory: the tagged allocator interface the game hands
// in, the game's implementation over memory pool 10, a fixed block pool with a
// bit map, and a paged allocator of small blocks kept in size bins (for the
// strings read from effect texts).
#pragma once

#include <cstdint>

namespace Vorn {
// One tag of a chain: 1 label (text), 4 from the top (non-zero), 5 source file,
// 6 source line.
struct TagValuePair {
  uint32_t type = 0;
  uintptr_t value = 0;
  const TagValuePair* next = nullptr;
};

namespace Allocator {
class ITaggedAllocator {
 public:
  virtual void* Alloc(unsigned long size, const TagValuePair& tags) = 0;
  virtual void Free(void* p, unsigned long size) = 0;
  virtual int AddRef() = 0;
  virtual int Release() = 0;
  virtual ~ITaggedAllocator() = default;
  virtual void* Alloc(unsigned long size, const char* name, unsigned int flags) = 0;
  virtual void* Alloc(unsigned long size, const char* name, unsigned int flags, unsigned int align,
                      unsigned int alignOffset) = 0;
};
}  // namespace Allocator
}  // namespace Vorn

// A tagged allocation with just a label.
void* PyrelTaggedAlloc(Vorn::Allocator::ITaggedAllocator* alloc, unsigned long size, const char* label);

// The game's allocator: every block from memory pool 10.
class PyrelAllocator : public Vorn::Allocator::ITaggedAllocator {
 public:
  struct AllocatorInfo {
    int alignment = 4;
    int word = 0;
    uint8_t byte = 1;
    uint8_t useTags = 1;
  };
  PyrelAllocator() = default;
  explicit PyrelAllocator(const AllocatorInfo& info) : mInfo(info) {}

  void* Alloc(unsigned long size, const Vorn::TagValuePair& tags) override;
  void Free(void* p, unsigned long size) override;
  int AddRef() override { return ++mRefCount; }
  // Deletes itself when the count reaches 0.
  int Release() override;
  void* Alloc(unsigned long size, const char* name, unsigned int flags) override;
  void* Alloc(unsigned long size, const char* name, unsigned int flags, unsigned int align,
              unsigned int alignOffset) override;

 private:
  int mRefCount = 1;
  AllocatorInfo mInfo;
};

// A fixed number of blocks of one size; one bit each in the map while in use.
class cPyrelBlockAlloc {
 public:
  bool Init(Vorn::Allocator::ITaggedAllocator* alloc, unsigned int blockSize, unsigned int count);
  void Flush();
  // The lowest free block from the word where the last allocation succeeded,
  // wrapping once; null when all are in use.
  void* Alloc();
  // Null and addresses outside the pool are ignored.
  void DeAlloc(void* p);
  void DeInit();

  unsigned int InUse() const { return mInUse; }
  unsigned int Count() const { return mCount; }
  unsigned int BlockSize() const { return mBlockSize; }
  void* Block(unsigned int i) const { return mBlocks + std::size_t(i) * mBlockSize; }

 private:
  Vorn::Allocator::ITaggedAllocator* mParent = nullptr;
  uint32_t* mBits = nullptr;
  uint8_t* mBlocks = nullptr;
  unsigned int mCount = 0;
  unsigned int mBlockSize = 0;
  unsigned int mInUse = 0;
  unsigned int mSearchStart = 0;
  unsigned int mWords = 0;
};

// Small variable-size blocks (up to 252 bytes) in pages of the parent allocator.
// Every block is 8 to 254 bytes, even, with its size in its first and last byte
// (bit 0 of the first is the in-use bit); free blocks of one size are chained
// through 16-bit offsets inside the page, so the bookkeeping costs no parent
// allocations.
class PyrelSmallAlloc {
 public:
  static void Init(Vorn::Allocator::ITaggedAllocator* alloc, unsigned int mainSize, unsigned int growthSize);
  // Null for more than 252 bytes or when no page can be had.
  static void* Alloc(unsigned int n);
  // A block that is not one of ours is heap corruption: fatal.
  static void DeAlloc(void* p);
  static void DeInit();

  // For tests: the pages in list order and their block counts.
  static int PageCount();
  static unsigned int PageBlocksInUse(int page);
  static unsigned int BlockSize(const void* p);

  struct sLSAPage;

 private:
  static sLSAPage* PageCreate(unsigned int size);
  static void* BinBestAlloc(unsigned int s);
  static void* BinSplitAlloc(unsigned int s);

  static Vorn::Allocator::ITaggedAllocator* mpAllocator;
  static sLSAPage* mpPages;
  static unsigned int mMainSize;
  static unsigned int mGrowthSize;
};
