/*
 * Checks SlotPool, which hands out equal slots from one storage block and keeps their numbers in
 * an order array: the first GetUsed() entries are in use and the rest are free. Malloc takes the
 * next free entry, and Free moves the last one in use into the gap. The memory pools are reset
 * around each test, since the storage comes from them.
 */
#include "foundation/base/slotpool.h"

#include <gtest/gtest.h>

#include <vector>

#include "foundation/base/MemMgr.h"
#include "foundation/system/memalloc.h"
#include "sdk/mem/mem.h"
#include "tests/support/memreset.h"

namespace {

class SlotPoolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetMemoryManager();
    ASSERT_TRUE(MemMgr::InitPoolConfig(MemMgr::INIT_PHASE1));
  }
  void TearDown() override { ForgetMemoryManager(); }
  // The slot number of p.
  static int Slot(const SlotPool& pool, void* p) {
    // Byte distance from the start of the storage divided by the slot size; p has to come from
    // this pool.
    return static_cast<int>((static_cast<uint8_t*>(p) - static_cast<uint8_t*>(pool.GetStorage())) / pool.GetSlotSize());
  }
};

TEST_F(SlotPoolTest, HandsOutSlotsInOrderUntilFull) {
  SlotPool pool;
  ASSERT_TRUE(pool.Initialize(24, 3, "Test::Slots"));
  auto* storage = static_cast<uint8_t*>(pool.GetStorage());
  EXPECT_TRUE(MEMHostIsBankAddress(storage));
  EXPECT_EQ(pool.Malloc(), storage);
  EXPECT_EQ(pool.Malloc(), storage + 24);
  EXPECT_EQ(pool.Malloc(), storage + 48);
  EXPECT_EQ(pool.Malloc(), nullptr);  // full
  EXPECT_EQ(pool.GetUsed(), 3);
}

TEST_F(SlotPoolTest, FreedSlotsComeBackLastFreedFirst) {
  SlotPool pool;
  ASSERT_TRUE(pool.Initialize(16, 3, nullptr));
  void* s[3];
  for (void*& p : s) p = pool.Malloc();
  // The order was 0, 1, 2. Freeing slot 0 gives 2, 1 | 0, with the free part after the bar, and
  // freeing slot 2 then gives 1 | 2, 0. The next two Mallocs therefore return 2 and then 0.
  pool.Free(s[0]);
  EXPECT_EQ(pool.GetOrder()[0], 2);  // the last in-use slot moved into the gap
  EXPECT_EQ(pool.GetOrder()[1], 1);
  pool.Free(s[2]);
  EXPECT_EQ(Slot(pool, pool.Malloc()), 2);
  EXPECT_EQ(Slot(pool, pool.Malloc()), 0);
  EXPECT_EQ(pool.Malloc(), nullptr);
}

TEST_F(SlotPoolTest, ChurnKeepsOrderAPermutation) {
  SlotPool pool;
  ASSERT_TRUE(pool.Initialize(8, 50, "Test::Churn"));
  std::vector<void*> live;
  // A fixed seed makes the run of 2000 steps the same each time. About two steps in three
  // allocate, so the pool also gets full and Malloc's null is tried.
  uint32_t seed = 7;
  for (int step = 0; step < 2000; ++step) {
    seed = seed * 1103515245u + 12345u;
    if ((seed >> 16) % 3 != 0 || live.empty()) {
      if (void* p = pool.Malloc()) {
        live.push_back(p);
      } else {
        ASSERT_EQ(pool.GetUsed(), 50);
      }
    } else {
      const size_t i = (seed >> 8) % live.size();
      pool.Free(live[i]);
      // Fills the gap with the last pointer, as the order of live does not matter here.
      live[i] = live.back();
      live.pop_back();
    }
    ASSERT_EQ(pool.GetUsed(), static_cast<int>(live.size()));
    // Fifty entries without a repeat mean that no slot number was lost or doubled.
    std::vector<bool> seen(50);
    for (int k = 0; k < 50; ++k) {
      ASSERT_FALSE(seen[pool.GetOrder()[k]]);
      seen[pool.GetOrder()[k]] = true;
    }
  }
}

TEST_F(SlotPoolTest, EmptyAndUninitialisedPools) {
  SlotPool pool;
  EXPECT_EQ(pool.Malloc(), nullptr);
  pool.Free(nullptr);  // not initialised: nothing
  ASSERT_TRUE(pool.Initialize(32, 4, "Test::Empty"));
  pool.Free(pool.GetStorage());  // nothing in use: nothing changes
  EXPECT_EQ(pool.GetUsed(), 0);
  EXPECT_EQ(pool.Malloc(), pool.GetStorage());
  pool.UnInitialize();
  EXPECT_EQ(pool.GetStorage(), nullptr);
  EXPECT_EQ(pool.Malloc(), nullptr);
  // Giving the storage back must leave the memory class's own bookkeeping intact.
  EXPECT_TRUE(MEM_validateclass(MemMgr::s_MEM2Class));
}

TEST_F(SlotPoolTest, FailedSetUpIsReported) {
  const int freeBefore = MEM_freebytes(MemMgr::s_MEM2Class);
  SlotPool pool;
  // A failed Initialize leaves the pool unset, so the same object can be tried again with other
  // values.
  EXPECT_FALSE(pool.Initialize(1 << 20, 1000, "Test::TooBig"));  // more than pool 0 holds
  EXPECT_FALSE(pool.Initialize(4, 70000, "Test::TooMany"));      // slot numbers are 16-bit
  EXPECT_FALSE(pool.Initialize(0, 10, "Test::Zero"));
  EXPECT_EQ(pool.GetStorage(), nullptr);
  EXPECT_EQ(pool.Malloc(), nullptr);
  EXPECT_EQ(MEM_freebytes(MemMgr::s_MEM2Class), freeBefore);  // nothing kept
}

using SlotPoolDeathTest = SlotPoolTest;

// EXPECT_EXIT runs its statement in a child process, so the pool here keeps slots 0 and 1 in use
// throughout. The wrong pointers are one inside a slot, the unused slot 3, one before the storage
// and one just past its four slots.
TEST_F(SlotPoolDeathTest, FreeOfSomethingElseAborts) {
  SlotPool pool;
  ASSERT_TRUE(pool.Initialize(24, 4, "Test::Bad"));
  auto* a = static_cast<uint8_t*>(pool.Malloc());
  pool.Malloc();
  EXPECT_EXIT(pool.Free(a + 5), ::testing::ExitedWithCode(1), "SlotPool::Free: .* not a slot in use");
  EXPECT_EXIT(pool.Free(a + 24 * 3), ::testing::ExitedWithCode(1), "not a slot in use");  // a free slot
  EXPECT_EXIT(pool.Free(a - 24), ::testing::ExitedWithCode(1), "not a slot in use");
  EXPECT_EXIT(pool.Free(a + 24 * 4), ::testing::ExitedWithCode(1), "not a slot in use");
  EXPECT_EXIT(
      {
        pool.Free(a);
        pool.Free(a);
      },
      ::testing::ExitedWithCode(1), "not a slot in use");
}

}  // namespace
