/*
 * Brings the memory manager up phase by phase and checks the pools it lays out in two host memory
 * banks. Each pool is backed by a class of the lower allocator, found through memclass, and the
 * tests compare block addresses with that class's low and high sentinels to see where an
 * allocation landed. Create comes first, then phase 1 for the default pool, then phase 2 for the
 * others. The fixture forgets the manager around each test because its state is global.
 */
#include "foundation/base/MemMgr.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>

#include "foundation/system/memalloc.h"
#include "sdk/mem/mem.h"
#include "tests/support/memreset.h"

namespace {

// Addresses are compared as integers because ordering or subtracting pointers into different
// objects is undefined in C++.
uintptr_t A(const void* p) { return reinterpret_cast<uintptr_t>(p); }

bool InBank(const void* p, const uint8_t* bank, uint32_t size) {
  return A(p) >= A(bank) && A(p) < A(bank) + size;
}

class MemMgrTest : public ::testing::Test {
 protected:
  void SetUp() override { ForgetMemoryManager(); }
  // The next test in this process finds the manager down, as a program starts.
  void TearDown() override { ForgetMemoryManager(); }
  // A failed ASSERT here returns from Up alone; the calling test carries on with its next line.
  static void Up(bool pools) {
    MemMgr::Create();
    ASSERT_TRUE(MemMgr::InitPoolConfig(MemMgr::INIT_PHASE1));
    if (pools) {
      ASSERT_TRUE(MemMgr::InitPoolConfig(MemMgr::INIT_PHASE2));
    }
  }
  // A pool without a class has number -1. Masked with 63 that becomes index 63, where a plain
  // index would read in front of the array.
  static MEMCLASS* PoolClass(MemMgr::PoolType pool) { return memclass[MemMgr::PoolClass(pool) & 63]; }
};

struct PoolCase {
  MemMgr::PoolType pool;
  const char* name;  // as the class keeps it: 8 characters
  uint32_t size;
  // 0 means the block must lie in the first host bank, anything else the second.
  int bank;
  int alignment;
  int second;
};

TEST_F(MemMgrTest, EveryPoolExistsAfterItsPhaseWithItsSize) {
  MemMgr::Create();
  ASSERT_TRUE(MemMgr::InitPoolConfig(MemMgr::INIT_PHASE1));
  // Phase 1 creates pool 0 alone, so the loop starts at 1 and expects no class for the rest.
  for (int i = 1; i < MemMgr::NUM_POOLS; ++i) EXPECT_EQ(MemMgr::PoolClass(MemMgr::PoolType(i)), -1);
  ASSERT_TRUE(MemMgr::InitPoolConfig(MemMgr::INIT_PHASE2));
  const PoolCase cases[] = {
      {MemMgr::CHAR_POOL, "Char Pl", 0x880000, 1, 32, 64},     {MemMgr::REN_POOL, "Ren Pl", 0x80000, 1, 32, 64},
      {MemMgr::VIZOFE_POOL, "VIZO FE ", 0x780000, 1, 32, 64},  {MemMgr::AUD_POOL, "Aud Pl", 0x600000, 1, 16, 16},
      {MemMgr::VORNGL_POOL, "VORNGL P", 0x600000, 0, 16, 16},  {MemMgr::ZEMBA_POOL, "ZEMBA Pl", 0xa2800, 1, 16, 16},
      {MemMgr::TRC_POOL, "TRC Pl", 0x400000, 1, 16, 16},       {MemMgr::PHYS_POOL, "Phys Pl", 0x240000, 0, 16, 16},
      {MemMgr::PHYSBC_POOL, "Phys BC ", 0xc0000, 0, 16, 16},   {MemMgr::PYREL_POOL, "Pyrel Pl", 0x119999, 0, 16, 16},
      {MemMgr::MOVIECHAR_POOL, "Movie/Ch", 0x600000, 0, 16, 64},
  };
  for (const PoolCase& c : cases) {
    MEMCLASS* m = PoolClass(c.pool);
    ASSERT_NE(m, nullptr) << c.name;
    // A name that fills all 8 characters, such as "VORNGL P", need not be followed by a
    // terminator, so the read is bounded at 8.
    EXPECT_EQ(std::string(m->name, strnlen(m->name, 8)), c.name);
    const uint8_t* block = static_cast<const uint8_t*>(MemMgr::sPoolParameters[c.pool].block);
    EXPECT_TRUE(c.bank == 0 ? InBank(block, MEMHostBank1(), kMEM1Size) : InBank(block, MEMHostBank2(), kMEM2Size))
        << c.name;
    // The class spans exactly the pool's block: the high sentinel sits 48 + tail below its end.
    EXPECT_EQ(A(m->high.get()) + 48 + 4, A(block) + c.size) << c.name;
    EXPECT_EQ(m->alignment, c.alignment) << c.name;
    EXPECT_EQ(m->secondalignment, c.second) << c.name;
    EXPECT_EQ(m->tailsize, 4) << c.name;
    EXPECT_EQ(m->hasmutex, 0) << c.name;
  }
  MEMCLASS* def = PoolClass(MemMgr::DEF_POOL);
  ASSERT_NE(def, nullptr);
  EXPECT_EQ(std::string(def->name, 8), "mem2clas");
  EXPECT_EQ(def->hasmutex, 1);
  EXPECT_EQ(MemMgr::PoolClass(MemMgr::DEF_POOL), MemMgr::s_MEM2Class);
  EXPECT_STREQ(memclass[0]->name, "RAM");
}

TEST_F(MemMgrTest, IsPoolRequired) {
  struct Case {
    MemMgr::InitType phase;
    MemMgr::Usage usage;
    bool required;
  };
  // Phases 1 and 2 each take one usage here, while USAGE_4 is wanted in both phase 3 and phase 4.
  const Case cases[] = {
      {MemMgr::INIT_PHASE1, MemMgr::USAGE_0, true},  {MemMgr::INIT_PHASE1, MemMgr::USAGE_1, false},
      {MemMgr::INIT_PHASE2, MemMgr::USAGE_1, true},  {MemMgr::INIT_PHASE2, MemMgr::USAGE_4, false},
      {MemMgr::INIT_PHASE3, MemMgr::USAGE_2, true},  {MemMgr::INIT_PHASE3, MemMgr::USAGE_4, true},
      {MemMgr::INIT_PHASE3, MemMgr::USAGE_3, false}, {MemMgr::INIT_PHASE4, MemMgr::USAGE_3, true},
      {MemMgr::INIT_PHASE4, MemMgr::USAGE_4, true},  {MemMgr::INIT_PHASE4, MemMgr::USAGE_2, false},
  };
  for (const Case& c : cases) EXPECT_EQ(MemMgr::IsPoolRequired(c.phase, c.usage), c.required) << c.phase << c.usage;
}

TEST_F(MemMgrTest, PlainNewTakesTheTopOfPoolZero) {
  EXPECT_FALSE(MemMgr::IsUp());
  EXPECT_EQ(MemMgr::DefaultNew(64, "new (Unknown)"), nullptr);  // not up yet
  Up(false);
  void* top = MemMgr::DefaultNew(64, "new (Unknown)");
  void* bottom = MemMgr::Alloc(64, MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM, "bottom");
  ASSERT_NE(top, nullptr);
  ASSERT_NE(bottom, nullptr);
  MEMCLASS* def = PoolClass(MemMgr::DEF_POOL);
  EXPECT_TRUE(InBank(top, MEMHostBank2(), kMEM2Size));
  // The subtraction is unsigned: a block ending above the sentinel would wrap to a huge value and
  // fail too, so one comparison checks both sides.
  EXPECT_LT(A(def->high.get()) - (A(top) + 64), 64u);  // just under the high sentinel
  EXPECT_LT(A(bottom) - A(def->low.get()), 512u);     // just above the class record
  MemMgr::Free(top);
  MemMgr::Free(bottom);
  EXPECT_TRUE(MEM_validateclass(MemMgr::s_MEM2Class));
}

TEST_F(MemMgrTest, AllocTypesAndOneFreeForEveryPool) {
  Up(true);
  for (int i = 0; i < MemMgr::NUM_POOLS; ++i) {
    const auto pool = MemMgr::PoolType(i);
    MEMCLASS* m = PoolClass(pool);
    void* bottom = MemMgr::Alloc(1000, pool, MemMgr::ALLOC_BOTTOM, "bottom");
    void* top = MemMgr::Alloc(1000, pool, MemMgr::AllocType(7), "top");  // any non-zero is the top
    // The alignment applies to the byte 16 into the block, not to its start: an address ending in
    // 0x30 qualifies, since 0x30 + 16 = 0x40.
    void* aligned = MemMgr::Alloc(1000, pool, MemMgr::ALLOC_BOTTOM, 64, 16, "aligned");
    ASSERT_NE(bottom, nullptr) << i;
    ASSERT_NE(top, nullptr) << i;
    ASSERT_NE(aligned, nullptr) << i;
    EXPECT_LT(A(bottom), A(top)) << i;
    EXPECT_GT(A(bottom), A(m->low.get())) << i;
    EXPECT_LT(A(top), A(m->high.get())) << i;
    EXPECT_EQ((A(aligned) + 16) % 64, 0u) << i;
    // Free receives the pointer with no pool, so the manager has to find the owning class itself.
    MemMgr::Free(bottom);
    MemMgr::Free(top);
    MemMgr::Free(aligned);
    EXPECT_TRUE(MEM_validateclass(MemMgr::PoolClass(pool))) << i;
  }
}

TEST_F(MemMgrTest, ExhaustedOrMissingPoolGivesNull) {
  Up(false);
  EXPECT_EQ(MemMgr::Alloc(16, MemMgr::CHAR_POOL, MemMgr::ALLOC_BOTTOM, "not yet"), nullptr);
  ASSERT_TRUE(MemMgr::InitPoolConfig(MemMgr::INIT_PHASE2));
  // A request for the pool's full size cannot fit, because the class keeps its own record and
  // sentinels in the same block.
  EXPECT_EQ(MemMgr::Alloc(0x880000, MemMgr::CHAR_POOL, MemMgr::ALLOC_BOTTOM, "too big"), nullptr);
  EXPECT_EQ(MemMgr::Alloc(16, MemMgr::PoolType(12), MemMgr::ALLOC_BOTTOM, "no such pool"), nullptr);
  EXPECT_NE(MemMgr::Alloc(0x800000, MemMgr::CHAR_POOL, MemMgr::ALLOC_BOTTOM, "fits"), nullptr);
}

TEST_F(MemMgrTest, PhasesWithoutPoolsAndShutdown) {
  Up(false);
  const int freeBefore = MEM_freebytes(MemMgr::s_MEM2Class);
  // Class 0 is the RAM class. Its free bytes must return to exactly this figure once phase 2 is
  // shut down.
  const int ramBefore = MEM_freebytes(0);
  ASSERT_TRUE(MemMgr::InitPoolConfig(MemMgr::INIT_PHASE2));
  EXPECT_LT(MEM_freebytes(MemMgr::s_MEM2Class), freeBefore);
  // Deliberately not freed: a block still in use must not stop its pool from being shut down.
  MemMgr::Alloc(100, MemMgr::CHAR_POOL, MemMgr::ALLOC_BOTTOM, "left behind");

  // Phases 3 and 4 hold no pool: they only reset the flags and the default pool.
  MemMgr::ShutdownPoolConfig(MemMgr::INIT_PHASE3);
  EXPECT_FALSE(MemMgr::s_Initialized);
  EXPECT_TRUE(MemMgr::InitPoolConfig(MemMgr::INIT_PHASE4));
  EXPECT_NE(MemMgr::DefaultNew(16, "still usable"), nullptr);
  EXPECT_NE(PoolClass(MemMgr::CHAR_POOL), nullptr);

  const int charClass = MemMgr::PoolClass(MemMgr::CHAR_POOL);
  MemMgr::ShutdownPoolConfig(MemMgr::INIT_PHASE2);
  EXPECT_EQ(memclass[charClass], nullptr);
  // Because the number outlives the class, PoolClass alone does not tell whether a pool exists;
  // the memclass entry must be checked as well.
  EXPECT_EQ(MemMgr::PoolClass(MemMgr::CHAR_POOL), charClass);  // keeps its old number
  EXPECT_EQ(MemMgr::sPoolParameters[MemMgr::CHAR_POOL].block, nullptr);
  EXPECT_EQ(MEM_freebytes(0), ramBefore);
  EXPECT_TRUE(MEM_validateclass(0));
  EXPECT_TRUE(MEM_validateclass(MemMgr::s_MEM2Class));
  // A second shutdown does nothing.
  MemMgr::ShutdownPoolConfig(MemMgr::INIT_PHASE2);
  EXPECT_TRUE(MEM_validateclass(MemMgr::s_MEM2Class));
}

struct Thing {
  // Reading 11 back later shows that the constructor ran on the pool memory.
  int a = 11;
  char pad[100];
};

TEST_F(MemMgrTest, TaggedNew) {
  // Before the manager is up the tagged new takes host memory, which plain delete frees.
  Thing* early = new ("Test::Early", MemMgr::CHAR_POOL, MemMgr::ALLOC_BOTTOM) Thing;
  ASSERT_NE(early, nullptr);
  EXPECT_FALSE(MEMHostIsBankAddress(early));
  delete early;

  Up(true);
  Thing* t = new ("Test::Thing", MemMgr::CHAR_POOL, MemMgr::ALLOC_TOP) Thing;
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->a, 11);
  MEMCLASS* m = PoolClass(MemMgr::CHAR_POOL);
  EXPECT_GT(A(t), A(m->low.get()));
  EXPECT_LT(A(t), A(m->high.get()));
  // A delete expression carries no pool tag, so an object from tagged new is destroyed by hand and
  // its memory then given to MemMgr::Free.
  t->~Thing();
  MemMgr::Free(t);

  // Non-throwing: an exhausted pool gives null and runs no constructor.
  struct Huge {
    Huge() { ADD_FAILURE() << "constructed in nothing"; }
    char bytes[0x900000];
  };
  EXPECT_EQ(new ("Test::Huge", MemMgr::CHAR_POOL, MemMgr::ALLOC_BOTTOM) Huge, nullptr);

  // int has no destructor to run, so common ABIs store no element count in front of the array and
  // arr is the very pointer Free needs.
  int* arr = new ("Test::Array", MemMgr::ZEMBA_POOL, MemMgr::ALLOC_BOTTOM) int[10];
  ASSERT_NE(arr, nullptr);
  EXPECT_GT(A(arr), A(PoolClass(MemMgr::ZEMBA_POOL)->low.get()));
  MemMgr::Free(arr);
  EXPECT_TRUE(MEM_validateclass(MemMgr::PoolClass(MemMgr::ZEMBA_POOL)));
}

}  // namespace
