#include "movie/moviemem.h"

#include "foundation/base/MemMgr.h"

void* MovieAllocMemFunc(const char* label, int size, int alignment, int offset, int flags) {
  if (size <= 0) return nullptr;
  if (alignment < 64) alignment = 64;
  const MemMgr::AllocType type = (flags & 0x400) != 0 ? MemMgr::ALLOC_TOP : MemMgr::ALLOC_BOTTOM;
  const MemMgr::PoolType pool = size < 0x300000 ? MemMgr::MOVIECHAR_POOL : MemMgr::DEF_POOL;
  void* p = MemMgr::Alloc(static_cast<unsigned long>(size), pool, type, alignment, offset, label);
  // The movie pool is sized for one movie; a block it cannot hold tries the
  // default pool before the library sees a failure.
  if (p == nullptr && pool != MemMgr::DEF_POOL)
    p = MemMgr::Alloc(static_cast<unsigned long>(size), MemMgr::DEF_POOL, type, alignment, offset, label);
  return p;
}

int MovieFreeMemFunc(void* block) {
  MemMgr::Free(block);
  return 1;
}
