/*
 * Holds the callback table and start-up limits that the rest of the player reads, and can point
 * the table's allocator slots at a MemMgr pool.
 */
#include "ui/player/VizoHost.h"

#include "foundation/base/MemMgr.h"

VizoUserFunctions gVizoFuncs = {};
VizoInitParmsT gVizoInitParms;

namespace {

int gSwfVersion = 0;

void* PoolAlloc(unsigned size) { return MemMgr::Alloc(size, MemMgr::VIZOFE_POOL, MemMgr::ALLOC_BOTTOM, "qipvizo"); }
void PoolFree(void* block) {
  if (block != nullptr) MemMgr::Free(block);
}
void PoolFreeSize(void* block, unsigned) { PoolFree(block); }

}  // namespace

void VizoSetupDefaultMemoryFuncs() {
  gVizoFuncs.pAlloc = PoolAlloc;
  gVizoFuncs.pFree = PoolFree;
  gVizoFuncs.pFreeSize = PoolFreeSize;
}

void VizoFillFreeSizeSlot() {
  if (gVizoFuncs.pFreeSize == nullptr) {
    // Looks up slot 1 at call time, so a pFree installed later is still the one used.
    gVizoFuncs.pFreeSize = [](void* block, unsigned) {
      if (gVizoFuncs.pFree != nullptr) gVizoFuncs.pFree(block);
    };
  }
}

void VizoSetSwfVersion(int version) { gSwfVersion = version; }
int VizoGetSwfVersion() { return gSwfVersion; }
