// The game's memory pools: twelve named memory classes carved out of the two
// banks, so every library and part of the game allocates from a pool of fixed
// size that it owns. Blocks go back through MemMgr::Free or delete whatever their
// pool, because each block records its class. Only the main thread allocates
// from pools 1 to 11 (they have no lock); pool 0 has a mutex.
#pragma once

#include <cstddef>

class MemMgr {
 public:
  enum PoolType : int {
    DEF_POOL = 0,         // "Def Pl": the second bank's general class
    CHAR_POOL = 1,        // "Char Pl"
    REN_POOL = 2,         // "Ren Pl"
    VIZOFE_POOL = 3,      // "VIZO FE Pl"
    AUD_POOL = 4,         // "Aud Pl"
    VORNGL_POOL = 5,      // "VORNGL Pl"
    ZEMBA_POOL = 6,       // "ZEMBA Pl"
    TRC_POOL = 7,         // "TRC Pl"
    PHYS_POOL = 8,        // "Phys Pl"
    PHYSBC_POOL = 9,      // "Phys BC Pl"
    PYREL_POOL = 10,      // "Pyrel Pl"
    MOVIECHAR_POOL = 11,  // "Movie/Char Pl"
    NUM_POOLS = 12,
  };
  // 0 takes the block from the bottom of the pool, anything else from the top.
  enum AllocType : int { ALLOC_BOTTOM = 0, ALLOC_TOP = 1 };
  // Start-up phases.
  enum InitType : int { INIT_PHASE1 = 1, INIT_PHASE2 = 2, INIT_PHASE3 = 3, INIT_PHASE4 = 4 };
  // What a pool is for; maps to the phase that creates it.
  enum Usage : int { USAGE_0 = 0, USAGE_1 = 1, USAGE_2 = 2, USAGE_3 = 3, USAGE_4 = 4 };

  struct PoolParameters {
    const char* name;
    Usage usage;
    int bank;  // 0 the first bank (class "RAM"), 1 the second ("mem2class")
    unsigned int size;
    int alignment;
    int secondAlignment;
    unsigned char mutex;
    void* block;  // null while the pool does not exist
  };

  // Makes the two base classes over the banks.
  static void Create();
  // Creates the pools the phase requires; true when all were made.
  static bool InitPoolConfig(const InitType& phase);
  // Removes the pools of the phase (once per InitPoolConfig).
  static void ShutdownPoolConfig(const InitType& phase);
  static bool IsPoolRequired(InitType phase, Usage usage);

  // Null when the pool is exhausted or does not exist.
  static void* Alloc(unsigned long size, PoolType pool, AllocType type, const char* label);
  static void* Alloc(unsigned long size, PoolType pool, AllocType type, int alignment, int offset,
                     const char* label);
  static void Free(void* p);
  static void MemFill(void* p, unsigned int value, int n);

  // What the plain global new does: the default pool, from the top. Null when
  // the pool is exhausted or the manager is not up yet.
  static void* DefaultNew(unsigned long size, const char* label);
  // True once the default pool is usable.
  static bool IsUp();
  // The memory class of a pool (-1 when never created).
  static int PoolClass(PoolType pool);

  static PoolParameters sPoolParameters[NUM_POOLS];
  static int sMemoryPoolArray[NUM_POOLS];
  static int* s_pMemoryPools;
  static int sDefaultPool;
  static int s_MEM2Class;
  static bool s_Initialized;
};

// The tagged new: new ("Minigame::Tetherball", MemMgr::CHAR_POOL, MemMgr::ALLOC_BOTTOM) T.
// Non-throwing: an exhausted pool gives null and the constructor is not run.
// Before the manager is up it takes host memory, so code and tests that run
// without the memory manager keep working.
void* operator new(std::size_t size, const char* label, MemMgr::PoolType pool,
                   MemMgr::AllocType type) noexcept;
void* operator new[](std::size_t size, const char* label, MemMgr::PoolType pool,
                     MemMgr::AllocType type) noexcept;
// Matching placement forms, required by the language; blocks are freed by delete.
void operator delete(void* p, const char* label, MemMgr::PoolType pool, MemMgr::AllocType type) noexcept;
void operator delete[](void* p, const char* label, MemMgr::PoolType pool, MemMgr::AllocType type) noexcept;
