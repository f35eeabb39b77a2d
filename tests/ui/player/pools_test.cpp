#include <gtest/gtest.h>

#include "player_fixture.h"
#include "ui/player/VeskaPoolManager.h"
#include "ui/player/VizoObject.h"

namespace {

class PoolTest : public PlayerTest {
 protected:
  void SetUp() override { BringUpMemory(); }
  void TearDown() override {}
};

TEST_F(PoolTest, RequestsRoundToFourByteClassesUpToTheMaximum) {
  VESKA_PoolManager* m = VESKA_PoolManager::Create(0x1000, 0x1000, 256, 0, false, 4, true);
  ASSERT_NE(m, nullptr);
  // 1 byte takes a 4-byte block: the next block starts 4 bytes later.
  auto* a = static_cast<uint8_t*>(m->Allocate(1));
  auto* b = static_cast<uint8_t*>(m->Allocate(4));
  EXPECT_EQ(b - a, 4);
  // 253 and 256 share the 256-byte class: a freed 253 comes back for a 256.
  void* c = m->Allocate(253);
  EXPECT_TRUE(m->Deallocate(c, 253));
  EXPECT_EQ(m->Allocate(256), c);
  // Another size class does not reuse a freed block.
  void* d = m->Allocate(16);
  m->Deallocate(d, 16);
  EXPECT_NE(m->Allocate(20), d);
  EXPECT_EQ(m->Allocate(13), d);
  // 257 bytes go to the host, tracked on the outside list, newest first.
  void* big1 = m->Allocate(257);
  void* big2 = m->Allocate(1000);
  EXPECT_EQ(m->PoolOf(big1), nullptr);
  EXPECT_EQ(m->GetFirstOutsideAllocation(), big2);
  EXPECT_EQ(m->GetNextOutsideAllocation(big2), big1);
  EXPECT_FALSE(m->Deallocate(big2, 1000));
  EXPECT_EQ(m->GetFirstOutsideAllocation(), big1);
  EXPECT_EQ(m->GetNextOutsideAllocation(big1), nullptr);
  // Destroying with live blocks gives everything back to the host.
  VESKA_PoolManager::Destroy(m);
}

TEST_F(PoolTest, AnOlderPoolServesASmallBlockBeforeANewPoolIsMade) {
  // Usable bytes: 0x100 minus the 16-byte pool header.
  VESKA_PoolManager* m = VESKA_PoolManager::Create(0x100, 0x100, 256, 0, false, 4, true);
  ASSERT_NE(m, nullptr);
  _VESKA_MemPool* first = m->CurrentPool();
  m->Allocate(200);  // 40 bytes left in the first pool
  m->Allocate(240);  // a second pool, used up at once
  _VESKA_MemPool* second = m->CurrentPool();
  EXPECT_NE(first, second);
  void* small = m->Allocate(32);
  EXPECT_EQ(m->PoolOf(small), first);
  EXPECT_EQ(m->CurrentPool(), second);
  VESKA_PoolManager::Destroy(m);
}

TEST_F(PoolTest, TheWalkSkipsFreedValuesCrossesPoolsAndEndsWithOversizeBlocks) {
  // Small pools so the values spread over several of them.
  ASSERT_TRUE(VizoAllocatorInitialize(0x100, 0x100, 0x10000, 0x10000));
  EXPECT_EQ(VizoValueGC_PoolManager::GetFirstVizoValue(), nullptr);
  VizoPrototype* v[12];
  for (VizoPrototype*& p : v) p = new VizoPrototype();
  delete v[1];
  delete v[5];
  // An oversize collected block, marked like a value.
  void* big = VizoValueGC_PoolManager::AllocateVizoValueGC(VizoValueGC_PoolManager::snMaxAllocation + 64);
  ASSERT_NE(big, nullptr);
  int seen = 0;
  bool sawBig = false;
  void* last = nullptr;
  for (void* b = VizoValueGC_PoolManager::GetFirstVizoValue(); b != nullptr;
       b = VizoValueGC_PoolManager::GetNextVizoValue(b)) {
    EXPECT_NE(b, v[1]);
    EXPECT_NE(b, v[5]);
    sawBig = sawBig || b == big;
    last = b;
    ++seen;
  }
  EXPECT_EQ(seen, 11);
  EXPECT_TRUE(sawBig);
  EXPECT_EQ(last, big);
  VizoValueGC_PoolManager::DeallocateVizoValueGC(big, VizoValueGC_PoolManager::snMaxAllocation + 64);
  for (int i = 0; i < 12; ++i) {
    if (i != 1 && i != 5) delete v[i];
  }
  EXPECT_EQ(VizoValueGC_PoolManager::GetFirstVizoValue(), nullptr);
  EXPECT_EQ(gpGCPoolManager->LiveCount(), 0);
  VizoAllocatorShutdown();
}

TEST_F(PoolTest, TheHeaderWordSitsWhereThePoolKeepsItsMark) {
  ASSERT_TRUE(VizoAllocatorInitialize(0x1000, 0x1000, 0x1000, 0x1000));
  VizoPrototype* p = new VizoPrototype();
  const uint32_t word = *reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(p) +
                                                             VizoValueGC_PoolManager::snOffsetToStoreSize);
  EXPECT_EQ(word, p->HeaderWord());
  EXPECT_TRUE(word & VizoValue::kPoolMark);
  delete p;
  VizoAllocatorShutdown();
}

TEST_F(PoolTest, StartUpFailsCleanlyWhenTheHostHasNoMemory) {
  gVizoFuncs.pAlloc = [](unsigned) -> void* { return nullptr; };
  EXPECT_FALSE(VizoAllocatorInitialize(0x1000, 0x1000, 0x1000, 0x1000));
  EXPECT_EQ(gpGCPoolManager, nullptr);
  EXPECT_EQ(gpNonGCPoolManager, nullptr);
  VizoSetupDefaultMemoryFuncs();
}

}  // namespace
