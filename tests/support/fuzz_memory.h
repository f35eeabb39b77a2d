// The memory manager as start-up leaves it, for fuzz targets whose code takes
// its memory from the pools, and exactly sized bank copies of an input, so that
// any access past its end is caught.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "foundation/base/MemMgr.h"
#include "sdk/mem/mem.h"

inline bool FuzzBringUpMemory() {
  MEMHostInitBanks();
  MemMgr::Create();
  MemMgr::InitPoolConfig(MemMgr::INIT_PHASE1);
  MemMgr::InitPoolConfig(MemMgr::INIT_PHASE2);
  return true;
}

// Null when the pool is full; at least one byte, so an empty input has an address.
inline uint8_t* FuzzBankCopy(const uint8_t* data, size_t size, MemMgr::PoolType pool, int alignment,
                             const char* label) {
  auto* p = static_cast<uint8_t*>(
      MemMgr::Alloc(size == 0 ? 1 : size, pool, MemMgr::ALLOC_BOTTOM, alignment, 0, label));
  if (p != nullptr && size > 0) std::memcpy(p, data, size);
  return p;
}
