/*
 * Starts and stops the player's update side on bare memory and checks what is left behind. Each
 * test makes the calls itself and in order: allocator up, update side up, update side down,
 * allocator down, with live values and blocks counted before the last step. The tests also follow
 * an interned string's roots and a start-up that runs out of memory.
 */
#include <gtest/gtest.h>

#include "player_fixture.h"
#include "ui/player/StringPool.h"
#include "ui/player/VizoGlobals.h"
#include "ui/player/VizoString.h"

namespace {

class StartupTest : public PlayerTest {
 protected:
  // Only memory is brought up here, and TearDown is empty, because the tests own the start and the
  // shut-down.
  void SetUp() override { BringUpMemory(); }
  void TearDown() override {}
};

TEST_F(StartupTest, StartThenShutDownLeavesNoValueAndReturnsEveryBlock) {
  // The second round shows that a shut-down leaves a state that can be started again.
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(VizoAllocatorInitialize(0x100000, 0x100000, 0x100000, 0x100000));
    ASSERT_TRUE(VizoUpdateInitialize(nullptr));
    EXPECT_NE(gpGlobalGlobalObject, nullptr);
    // Some use: interned strings, method objects, garbage.
    VizoString* s = StringPool::GetFromPool("hello");
    EXPECT_EQ(StringPool::GetFromPool("hello"), s);
    // Each GetFromPool adds a root, so two calls for "hello" make 2.
    EXPECT_EQ(s->GetGCRoot(), 2);
    EXPECT_NE(StringPool::GetFromPool("Hello"), s);
    {
      const VornStringC name("split");
      EXPECT_NE(s->objectMemberLookup(s, &name), nullptr);
    }
    // Nothing refers to this object, so the shut-down has to collect it.
    VizoObject::Create();
    VizoUpdateShutdown(0);
    EXPECT_EQ(VizoValueGC_PoolManager::GetFirstVizoValue(), nullptr);
    EXPECT_EQ(gpGCPoolManager->LiveCount(), 0);
    EXPECT_EQ(gpNonGCPoolManager->LiveCount(), 0);
    EXPECT_EQ(StringPool::saConstant[StringPool::kPrototype].GetLength(), 0u);  // after teardown
    EXPECT_EQ(VizoString::psMethod_split, nullptr);
    VizoAllocatorShutdown();
  }
}

TEST_F(StartupTest, InternedStringsGoWhenTheirLastRootIsReturned) {
  ASSERT_TRUE(VizoAllocatorInitialize(0x100000, 0x100000, 0x100000, 0x100000));
  ASSERT_TRUE(VizoUpdateInitialize(nullptr));
  VizoString* s = StringPool::GetFromPool("pooled");
  StringPool::GetFromPool("pooled");
  EXPECT_EQ(s->GetRefCount(), 1);  // the pool's reference
  StringPool::RemoveFromPool(s);
  EXPECT_EQ(s->GetRefCount(), 1);
  // This matches the second GetFromPool: the last root goes, and the pool's reference with it.
  StringPool::RemoveFromPool(s);
  EXPECT_EQ(s->GetRefCount(), 0);
  VizoUpdateEndOfFrame();
  EXPECT_EQ(StringPool::GetFromPool("pooled")->GetGCRoot(), 1);  // a fresh entry
  VizoUpdateShutdown(0);
  EXPECT_EQ(gpNonGCPoolManager->LiveCount(), 0);
  VizoAllocatorShutdown();
}

TEST_F(StartupTest, AnExhaustedPoolFailsTheStartUpWithoutACrash) {
  ASSERT_TRUE(VizoAllocatorInitialize(0x400, 0x400, 0x100000, 0x100000));
  gVizoFuncs.pAlloc = [](unsigned) -> void* { return nullptr; };  // no pool can grow
  EXPECT_FALSE(VizoUpdateInitialize(nullptr));
  VizoUpdateShutdown(0);
  // A working pFree and pAlloc are back before the allocator shuts down.
  VizoSetupDefaultMemoryFuncs();
  VizoAllocatorShutdown();
}

}  // namespace
