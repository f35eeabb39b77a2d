/*
 * Routes duck_malloc and duck_free through Vp6::Alloc and Vp6::Free. Those go to the allocator in
 * gAllocator, or to the C heap while none is set. MyAllocator implements that interface over the
 * VIDP hooks and keeps tallies of the bytes it hands out.
 */
#include "movie/allocator.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "movie/vidpbase.h"

namespace VIDP {

MyAllocator myalloc;

// The size is kept in a 64-byte prefix so the block handed out keeps the hook's
// alignment on a 64-bit host.
constexpr int kPrefix = 64;

void* MyAllocator::Alloc(int size, const char* const*) {
  if (size < 0) return nullptr;
  mCurrent += size;
  if (mCurrent > mPeak) mPeak = mCurrent;
  ++mCount;
  auto* block = static_cast<uint8_t*>(VIDP::Alloc("MyAllocator::Alloc", size + kPrefix, 64, 0));
  if (block == nullptr) return nullptr;
  std::memcpy(block, &size, sizeof size);
  return block + kPrefix;
}

void MyAllocator::Free(void* p, int) {
  if (p == nullptr) return;
  uint8_t* block = static_cast<uint8_t*>(p) - kPrefix;
  // The size comes from the prefix that Alloc wrote, not from the second argument, which Vp6::Free
  // passes as 0.
  int size;
  std::memcpy(&size, block, sizeof size);
  mCurrent -= size;
  VIDP::Free(block);
}

int MyAllocator::Release() {
  const int n = --mRefs;
  if (n == 0) this->~MyAllocator();
  return n;
}

}  // namespace VIDP

namespace Vp6 {

Vorn::Allocator::IAllocator* gAllocator = nullptr;

// Change the allocator only while no block is out: Free goes to whichever one is set at that
// moment, and it must be the one that made the block.
void SetAllocator(Vorn::Allocator::IAllocator* allocator) { gAllocator = allocator; }

void* Alloc(int size) {
  static const char* const kNoTags[] = {nullptr};
  return gAllocator != nullptr ? gAllocator->Alloc(size, kNoTags) : std::malloc(size_t(size));
}

void Free(void* p) {
  if (gAllocator != nullptr) gAllocator->Free(p, 0);
  else std::free(p);
}

}  // namespace Vp6

extern "C" void* duck_malloc(unsigned size) { return Vp6::Alloc(int(size)); }
extern "C" void duck_free(void* block) { Vp6::Free(block); }
