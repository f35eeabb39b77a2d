// Brings the movie player's value model up once for a fuzz target, over the UI
// pool of a fresh memory manager, with the print channel silenced.
#pragma once

#include "foundation/base/MemMgr.h"
#include "sdk/mem/mem.h"
#include "ui/player/VeskaPoolManager.h"
#include "ui/player/VizoHost.h"
#include "ui/player/VizoStartup.h"

inline void VizoFuzzQuiet(const char*, ...) {}

inline bool VizoFuzzPlayerUp() {
  MEMHostInitBanks();
  MemMgr::Create();
  MemMgr::InitPoolConfig(MemMgr::INIT_PHASE1);
  MemMgr::InitPoolConfig(MemMgr::INIT_PHASE2);
  VizoSetupDefaultMemoryFuncs();
  if (!VizoAllocatorInitialize(0x100000, 0x100000, 0x100000, 0x100000) || !VizoUpdateInitialize(nullptr))
    __builtin_trap();
  gVizoFuncs.pPrint = VizoFuzzQuiet;
  return true;
}
