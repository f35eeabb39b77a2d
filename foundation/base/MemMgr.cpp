// The game's memory pools over the memory classes.
#include "foundation/base/MemMgr.h"

#include <new>

#include "foundation/system/memalloc.h"
#include "foundation/system/memfill.h"

// Rows are indexed by PoolType, so their order must match that enum. Pool 0 has size 0 and no
// block of its own: InitPoolConfig maps it to the whole second-bank class instead. The rows here
// all carry USAGE_1, so INIT_PHASE2 is the phase that creates these pools.
MemMgr::PoolParameters MemMgr::sPoolParameters[MemMgr::NUM_POOLS] = {
    {"Def Pl", USAGE_1, 1, 0, 16, 64, 0, nullptr},
    {"Char Pl", USAGE_1, 1, 0x880000, 32, 64, 0, nullptr},
    {"Ren Pl", USAGE_1, 1, 0x80000, 32, 64, 0, nullptr},
    {"VIZO FE Pl", USAGE_1, 1, 0x780000, 32, 64, 0, nullptr},
    {"Aud Pl", USAGE_1, 1, 0x600000, 16, 16, 0, nullptr},
    {"VORNGL Pl", USAGE_1, 0, 0x600000, 16, 16, 0, nullptr},
    {"ZEMBA Pl", USAGE_1, 1, 0xa2800, 16, 16, 0, nullptr},
    {"TRC Pl", USAGE_1, 1, 0x400000, 16, 16, 0, nullptr},
    {"Phys Pl", USAGE_1, 0, 0x240000, 16, 16, 0, nullptr},
    {"Phys BC Pl", USAGE_1, 0, 0xc0000, 16, 16, 0, nullptr},
    {"Pyrel Pl", USAGE_1, 0, 0x119999, 16, 16, 0, nullptr},
    {"Movie/Char Pl", USAGE_1, 0, 0x600000, 16, 64, 0, nullptr},
};

// A pool added to the enum needs its own -1 here, because a missing initialiser would become 0,
// which is the valid class over the first bank.
int MemMgr::sMemoryPoolArray[MemMgr::NUM_POOLS] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
int* MemMgr::s_pMemoryPools = MemMgr::sMemoryPoolArray;
int MemMgr::sDefaultPool = -1;
int MemMgr::s_MEM2Class = -1;
bool MemMgr::s_Initialized = false;

namespace {

constexpr int kPoolTail = 4;

// The class of a bank: class 0 over the first, "mem2class" over the second.
int BankClass(int bank) { return bank == 0 ? 0 : MemMgr::s_MEM2Class; }

// Builds the flag word for the MEM calls: the class number in the MEMFLAG_CLASSMASK bits, plus
// MEMFLAG_TOP for a top allocation. A pool outside the enum gives -1, which both Alloc forms turn
// into null.
int PoolFlags(MemMgr::PoolType pool, MemMgr::AllocType type) {
  if (pool < 0 || pool >= MemMgr::NUM_POOLS) return -1;
  // A pool never created has class -1, which names the empty slot 63.
  int flags = MemMgr::s_pMemoryPools[pool] & MEMFLAG_CLASSMASK;
  if (type != 0) flags |= MEMFLAG_TOP;
  return flags;
}

}  // namespace

// Must run before InitPoolConfig, which needs s_MEM2Class for the pools in bank 1 and for the
// default pool.
void MemMgr::Create() {
  for (int& c : sMemoryPoolArray) c = -1;
  MEM_initsize(MEM_GetMaxMEM1Memory());
  s_MEM2Class = MEM_createMEM2class();
}

bool MemMgr::IsPoolRequired(InitType phase, Usage usage) {
  switch (phase) {
    case INIT_PHASE1: return usage == USAGE_0;
    case INIT_PHASE2: return usage == USAGE_1;
    case INIT_PHASE3: return usage == USAGE_2 || usage == USAGE_4;
    case INIT_PHASE4: return usage == USAGE_3 || usage == USAGE_4;
  }
  return false;
}

// Stops at the first pool that cannot be made but still sets up the default pool and
// s_Initialized, so after a false result ShutdownPoolConfig can remove the pools already made.
bool MemMgr::InitPoolConfig(const InitType& phase) {
  s_pMemoryPools[DEF_POOL] = 0;
  sPoolParameters[DEF_POOL].block = nullptr;
  bool ok = true;
  for (int i = 1; i < NUM_POOLS && ok; ++i) {
    PoolParameters& p = sPoolParameters[i];
    if (!IsPoolRequired(phase, p.usage)) continue;
    const int number = MEMCLASS_getfree();
    s_pMemoryPools[i] = number;
    if (p.size == 0) continue;
    if (number >= MEM_MAXCLASSES) {
      ok = false;
      break;
    }
    p.block = MEM_alloc(p.name, static_cast<int>(p.size), BankClass(p.bank));
    if (p.block == nullptr ||
        MEMCLASS_create(number, p.name, p.block, static_cast<int>(p.size), p.alignment, p.secondAlignment,
                        kPoolTail, false, false, p.mutex != 0) == 0) {
      ok = false;
    }
  }
  sDefaultPool = DEF_POOL;
  s_pMemoryPools[DEF_POOL] = s_MEM2Class;
  s_Initialized = true;
  return ok;
}

void MemMgr::ShutdownPoolConfig(const InitType& phase) {
  if (!s_Initialized) return;
  for (int i = 0; i < NUM_POOLS; ++i) {
    PoolParameters& p = sPoolParameters[i];
    if (!IsPoolRequired(phase, p.usage) || p.block == nullptr) continue;
    // The class goes before its block: it was created over that memory, so freeing the block first
    // would leave a live class over returned memory. The default pool has a null block and is
    // skipped above.
    MEMCLASS_purge(s_pMemoryPools[i]);
    MEMCLASS_remove(s_pMemoryPools[i]);
    MEM_free(p.block);
    p.block = nullptr;
  }
  s_Initialized = false;
}

void* MemMgr::Alloc(unsigned long size, PoolType pool, AllocType type, const char* label) {
  const int flags = PoolFlags(pool, type);
  // A size above 0x7FFFFFFF would turn negative in the cast to int, so it is refused here.
  if (flags < 0 || size > 0x7FFFFFFFul) return nullptr;
  return MEM_allocz(label, static_cast<int>(size), flags);
}

void* MemMgr::Alloc(unsigned long size, PoolType pool, AllocType type, int alignment, int offset, const char* label) {
  const int flags = PoolFlags(pool, type);
  if (flags < 0 || size > 0x7FFFFFFFul) return nullptr;
  return MEM_allocalignz(label, static_cast<int>(size), alignment, offset, flags);
}

void MemMgr::Free(void* p) { MEM_free(p); }

void MemMgr::MemFill(void* p, unsigned int value, int n) { MEM_fill(p, value, n); }

// Also false again once the banks were handed back at exit.
bool MemMgr::IsUp() {
  // sDefaultPool is set by InitPoolConfig, so Create alone does not make this true. The range
  // checks must come first because s_MEM2Class indexes memclass.
  return sDefaultPool >= 0 && s_MEM2Class >= 0 && s_MEM2Class < MEM_MAXCLASSES && memclass[s_MEM2Class] != nullptr;
}

int MemMgr::PoolClass(PoolType pool) {
  if (pool < 0 || pool >= NUM_POOLS) return -1;
  return s_pMemoryPools[pool];
}

void* MemMgr::DefaultNew(unsigned long size, const char* label) {
  if (!IsUp()) return nullptr;
  return Alloc(size, static_cast<PoolType>(sDefaultPool), ALLOC_TOP, label);
}

void* operator new(std::size_t size, const char* label, MemMgr::PoolType pool, MemMgr::AllocType type) noexcept {
  if (!MemMgr::IsUp()) return ::operator new(size, std::nothrow);
  return MemMgr::Alloc(size, pool, type, label);
}

void* operator new[](std::size_t size, const char* label, MemMgr::PoolType pool, MemMgr::AllocType type) noexcept {
  if (!MemMgr::IsUp()) return ::operator new[](size, std::nothrow);
  return MemMgr::Alloc(size, pool, type, label);
}

// Runs when a constructor throws after the tagged new. It goes through the global delete because
// the block may come from the host or from a pool, and the program's own delete tells them apart
// by address.
void operator delete(void* p, const char*, MemMgr::PoolType, MemMgr::AllocType) noexcept { ::operator delete(p); }
void operator delete[](void* p, const char*, MemMgr::PoolType, MemMgr::AllocType) noexcept { ::operator delete[](p); }
