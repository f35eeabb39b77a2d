// The program's global operator new and delete: every plain new of the game and
// of the libraries linked into it lands in the default pool, from the top.
// Only the executable links this file; test programs keep the host allocator.
//
// Before the memory manager is up (static constructors, the host runtime's own
// start-up) new takes host memory, so delete tells the two apart by address.
#include <cstdlib>
#include <new>

#include "foundation/base/MemMgr.h"
#include "foundation/system/abortmsg.h"
#include "sdk/mem/mem.h"
#include "sdk/mem/ptr32.h"

namespace {

void* HostAlloc(std::size_t size, std::size_t alignment) {
  if (size == 0) size = 1;
  if (alignment <= alignof(std::max_align_t)) return std::malloc(size);
  return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
}

// Set while this thread is inside the memory manager: the OS layer under the
// pool's mutex may itself allocate (a thread's first lock records the thread),
// and that inner allocation must not take the same path again.
thread_local bool tInManager = false;

struct ManagerScope {
  ManagerScope() { tInManager = true; }
  ~ManagerScope() { tInManager = false; }
};

void* GameNew(std::size_t size, const char* label, std::size_t alignment, bool mayFail) {
  if (tInManager || !MemMgr::IsUp() || MEMHostInHostAllocScope()) {
    void* p = HostAlloc(size, alignment);
    if (p == nullptr && !mayFail) HALX_abortmessage("%s: out of host memory (%lu bytes)\n", label, static_cast<unsigned long>(size));
    return p;
  }
  const ManagerScope scope;
  void* p = alignment <= 32
                ? MemMgr::DefaultNew(size, label)
                : MemMgr::Alloc(size, static_cast<MemMgr::PoolType>(MemMgr::sDefaultPool), MemMgr::ALLOC_TOP,
                                static_cast<int>(alignment), 0, label);
  // A plain new may not return null, and nothing here throws: an exhausted
  // default pool is fatal.
  if (p == nullptr && !mayFail)
    HALX_abortmessage("%s: default pool exhausted (%lu bytes)\n", label, static_cast<unsigned long>(size));
  return p;
}

void GameDelete(void* p) {
  if (p == nullptr) return;
  if (!MEMHostIsBankAddress(p)) {
    std::free(p);
  } else if (MemMgr::IsUp()) {
    const ManagerScope scope;
    MemMgr::Free(p);
  }
  // A bank block deleted after the banks were handed back (a static object's
  // destructor at exit) has nothing left to return.
}

constexpr const char* kNew = "new (Unknown)";
constexpr const char* kNewArray = "new[] (Unknown)";

}  // namespace

void* operator new(std::size_t size) { return GameNew(size, kNew, 0, false); }
void* operator new[](std::size_t size) { return GameNew(size, kNewArray, 0, false); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return GameNew(size, kNew, 0, true); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return GameNew(size, kNewArray, 0, true); }
void* operator new(std::size_t size, std::align_val_t a) { return GameNew(size, kNew, static_cast<std::size_t>(a), false); }
void* operator new[](std::size_t size, std::align_val_t a) {
  return GameNew(size, kNewArray, static_cast<std::size_t>(a), false);
}
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  return GameNew(size, kNew, static_cast<std::size_t>(a), true);
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  return GameNew(size, kNewArray, static_cast<std::size_t>(a), true);
}

void operator delete(void* p) noexcept { GameDelete(p); }
void operator delete[](void* p) noexcept { GameDelete(p); }
void operator delete(void* p, std::size_t) noexcept { GameDelete(p); }
void operator delete[](void* p, std::size_t) noexcept { GameDelete(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { GameDelete(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { GameDelete(p); }
void operator delete(void* p, std::align_val_t) noexcept { GameDelete(p); }
void operator delete[](void* p, std::align_val_t) noexcept { GameDelete(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { GameDelete(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { GameDelete(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { GameDelete(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { GameDelete(p); }
