// Brings the memory manager up from nothing, for tests that run it more than once
// in one process: the banks go back to empty and every class and pool is forgotten.
// ForgetMemoryManager stops there, for a test that starts the manager itself.
#pragma once

#include "foundation/base/CString.h"
#include "foundation/base/MemMgr.h"
#include "foundation/system/memalloc.h"
#include "sdk/mem/mem.h"

inline void ForgetMemoryManager() {
  MEMHostInitBanks();
  MEMHostResetBanks();
  CString::ForgetPools();
  for (MEMCLASS*& c : memclass) c = nullptr;
  MemMgr::sDefaultPool = -1;
  MemMgr::s_Initialized = false;
  for (auto& p : MemMgr::sPoolParameters) p.block = nullptr;
}

inline void ResetMemoryManager() {
  ForgetMemoryManager();
  MemMgr::Create();
}
