// The core tests' plain new and delete: host memory, as in every test program,
// except that a block the game took from one of its pools with the tagged new
// goes back to its pool when deleted, as the program's own delete does. The
// start-up and frame-loop tests bring the memory manager up.
#include <cstdlib>
#include <new>

#include "foundation/base/MemMgr.h"
#include "sdk/mem/ptr32.h"

namespace {

void* Host(std::size_t size, std::size_t alignment, bool mayFail) {
  if (size == 0) size = 1;
  void* p = alignment <= alignof(std::max_align_t)
                ? std::malloc(size)
                : std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
  if (p == nullptr && !mayFail) std::abort();
  return p;
}

void Release(void* p) {
  if (p == nullptr) return;
  if (!MEMHostIsBankAddress(p))
    std::free(p);
  else if (MemMgr::IsUp())
    MemMgr::Free(p);
}

}  // namespace

void* operator new(std::size_t n) { return Host(n, 0, false); }
void* operator new[](std::size_t n) { return Host(n, 0, false); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return Host(n, 0, true); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return Host(n, 0, true); }
void* operator new(std::size_t n, std::align_val_t a) { return Host(n, static_cast<std::size_t>(a), false); }
void* operator new[](std::size_t n, std::align_val_t a) { return Host(n, static_cast<std::size_t>(a), false); }
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, std::size_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t) noexcept { Release(p); }
void operator delete(void* p, std::align_val_t) noexcept { Release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { Release(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { Release(p); }
