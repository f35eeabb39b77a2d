/*
 * Checks the animation pool: how requests are rounded to size classes, how freed blocks and
 * objects are handed out again, and what happens when the pool is full. Most tests compare
 * returned addresses and the pool's usage figure, which grows only when a request cannot be met
 * from a free list. The last test replaces the manager itself and must then restore the global
 * state that the fixture set up.
 */
#include "anim_fixture.h"

#include "animation/DeltaQ.h"
#include "animation/FnPoseBlender.h"

namespace animtest {
namespace {

using PoolTest = AnimTest;

TEST_F(PoolTest, SizeClassesRoundUpAndCostAHeaderWord) {
  struct Case {
    unsigned size, block;
  } cases[] = {{0, 16}, {15, 16}, {16, 32}, {100, 112}, {4095, 4096}};
  // A class is the next multiple of 16 strictly above the size, so 16 bytes already take a 32-byte
  // block. The reset before each row makes usage count that row's block alone.
  for (const Case& c : cases) {
    Pool()->ResetPoolAux();
    void* p = Pool()->NewBlockAux(c.size);
    ASSERT_NE(p, nullptr) << c.size;
    EXPECT_EQ(Pool()->GetMemoryPoolUsageAux(), c.block + 4) << c.size;
    void* q = Pool()->NewBlockAux(0);
    EXPECT_EQ(static_cast<uint8_t*>(q) - static_cast<uint8_t*>(p), static_cast<ptrdiff_t>(c.block + 4)) << c.size;
  }
}

TEST_F(PoolTest, FreedBlockIsReusedForAnySizeOfItsClass) {
  void* a = Pool()->NewBlockAux(20);
  // Puts another block behind the first, so reuse cannot come from merely moving the end of the
  // pool back.
  Pool()->NewBlockAux(20);
  const unsigned used = Pool()->GetMemoryPoolUsageAux();
  Pool()->DeleteBlockAux(a);
  // Sizes 20 and 31 both belong to the 32-byte class. Once this request has emptied the free list,
  // the next one must get a different address.
  EXPECT_EQ(Pool()->NewBlockAux(31), a);
  EXPECT_EQ(Pool()->GetMemoryPoolUsageAux(), used);
  EXPECT_NE(Pool()->NewBlockAux(20), a);
}

TEST_F(PoolTest, RefusesWhatDoesNotFitAndBlocksOfAClassPast8Bits) {
  // 4096 / 16 is 256, one more than an 8-bit class number can hold, so the request fails although
  // the pool has room.
  EXPECT_EQ(Pool()->NewBlockAux(4096), nullptr);
  EXPECT_EQ(Pool()->NewBlockAux(100000), nullptr);
  int blocks = 0;
  while (Pool()->NewBlockAux(4000) != nullptr) ++blocks;
  // 4000 bytes take the 4016-byte class (the next multiple of 16 above) and a
  // 4-byte header: 4020 bytes a block, and 0x80000 = 524288 holds 130 of them.
  static_assert(kPoolSize == 0x80000);
  EXPECT_EQ(blocks, 130);
  EXPECT_LE(Pool()->GetMemoryPoolUsageAux(), kPoolSize);
  // The smallest blocks use up the remaining 1688 bytes. Only then is an object request sure to
  // fail for lack of space.
  while (Pool()->NewBlockAux(0) != nullptr) {
  }
  EXPECT_LE(Pool()->GetMemoryPoolUsageAux(), kPoolSize);
  EXPECT_EQ(Pool()->NewFnAnimAux(AnimTypeId::kPoseBlender), nullptr);
  Pool()->ResetPoolAux();
  EXPECT_EQ(Pool()->GetFreePoolSizeAux(), kPoolSize);
  EXPECT_NE(Pool()->NewFnAnimAux(AnimTypeId::kPoseBlender), nullptr);
}

TEST_F(PoolTest, ObjectsByKindComeFromTheirFreeList) {
  FnAnim* a = Pool()->NewFnAnimAux(AnimTypeId::kPoseBlender);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->GetType(), AnimTypeId::kPoseBlender);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 8, 0u);
  Pool()->DeleteFnAnimAux(a);
  EXPECT_EQ(Pool()->NewFnAnimAux(AnimTypeId::kPoseBlender), a);
  // In-bank kinds and unknown ids are never made by kind.
  EXPECT_EQ(Pool()->NewFnAnimAux(AnimTypeId::kStatelessQ), nullptr);
  EXPECT_EQ(Pool()->NewFnAnimAux(AnimTypeId::kPoseAnim), nullptr);
  EXPECT_EQ(Pool()->NewFnAnimAux(static_cast<AnimTypeId::Type>(40)), nullptr);
  for (int k = 0; k < AnimTypeId::kNumTypes - 1; ++k) EXPECT_GE(MemoryPoolManager::gFreeListSize[k], 16) << k;
}

TEST_F(PoolTest, InitKeepsAManagerInstalledBeforeIt) {
  class Counting : public MemoryPoolManager {
   public:
    void InitAux(unsigned size) override {
      ++inits;
      MemoryPoolManager::InitAux(size);
    }
    int inits = 0;
  };
  // The fixture has already installed a manager, which must go before another can take its place.
  Initializer::Shutdown();
  Counting* mine = new Counting;
  ASSERT_NE(mine, nullptr);
  MemoryPoolManager::gMemoryManager = mine;
  Initializer::InitInternal(0x1000, true);
  EXPECT_EQ(MemoryPoolManager::gMemoryManager, mine);
  EXPECT_NE(MemoryPoolManager::gDefaultMemoryManager, mine);
  EXPECT_EQ(mine->inits, 1);
  EXPECT_EQ(MemoryPoolManager::gMemoryPoolSize, 0x1000u);
  EXPECT_EQ(mine->GetFreePoolSizeAux(), 0x1000u);
  Initializer::Shutdown();
  // Shutdown leaves a manager it did not create alone, so the test deletes it and clears the
  // pointer. InitInternal then installs the default one again.
  EXPECT_EQ(MemoryPoolManager::gMemoryManager, mine);
  delete mine;
  MemoryPoolManager::gMemoryManager = nullptr;
  Initializer::InitInternal(kPoolSize, true);
}

}  // namespace
}  // namespace animtest
