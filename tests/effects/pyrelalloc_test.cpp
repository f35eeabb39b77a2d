#include <gtest/gtest.h>

#include <vector>

#include "effects/pyrelfx/pyrelalloc.h"
#include "pyreltest.h"

namespace {

TEST(PyrelBlockAlloc, SixtyFourBlocksThenNullAndReuseOfTheFreedBlock) {
  HeapAllocator host;
  cPyrelBlockAlloc pool;
  ASSERT_TRUE(pool.Init(&host, 24, 64));
  std::vector<void*> blocks;
  for (int i = 0; i < 64; ++i) {
    void* b = pool.Alloc();
    ASSERT_NE(b, nullptr) << i;
    EXPECT_EQ(b, pool.Block(unsigned(i)));
    blocks.push_back(b);
  }
  EXPECT_EQ(pool.Alloc(), nullptr);
  pool.DeAlloc(blocks[10]);
  EXPECT_EQ(pool.Alloc(), blocks[10]);
  // Foreign addresses and null are ignored; the count stays right.
  int outside = 0;
  pool.DeAlloc(&outside);
  pool.DeAlloc(nullptr);
  EXPECT_EQ(pool.InUse(), 64u);
  pool.DeInit();
  EXPECT_EQ(host.live, 0);
}

TEST(PyrelBlockAlloc, CountsThatAreNotAWholeWord) {
  HeapAllocator host;
  cPyrelBlockAlloc pool;
  ASSERT_TRUE(pool.Init(&host, 8, 33));
  for (int i = 0; i < 33; ++i) ASSERT_NE(pool.Alloc(), nullptr);
  EXPECT_EQ(pool.Alloc(), nullptr);
  pool.DeInit();
}

class SmallAlloc : public ::testing::Test {
 protected:
  void SetUp() override { PyrelSmallAlloc::Init(&host_, 65536, 4096); }
  void TearDown() override {
    PyrelSmallAlloc::DeInit();
    EXPECT_EQ(host_.live, 0);
  }
  HeapAllocator host_;
};

TEST_F(SmallAlloc, BlockSizesAreTheRequestPlusTwoRoundedToEven) {
  struct Case {
    unsigned request, block;
  } cases[] = {{1, 8}, {6, 8}, {7, 10}, {100, 102}, {252, 254}};
  for (const Case& c : cases) {
    void* p = PyrelSmallAlloc::Alloc(c.request);
    ASSERT_NE(p, nullptr) << c.request;
    EXPECT_EQ(PyrelSmallAlloc::BlockSize(p), c.block) << c.request;
    PyrelSmallAlloc::DeAlloc(p);
  }
  EXPECT_EQ(PyrelSmallAlloc::Alloc(253), nullptr);
}

TEST_F(SmallAlloc, ReleasedNeighboursMergeWithTheFreeSpaceAroundThem) {
  // Three small blocks come off the end of the smallest free block, one below
  // the other: a (highest), b, c, and the rest of the free block below c.
  auto* a = static_cast<char*>(PyrelSmallAlloc::Alloc(6));
  auto* b = static_cast<char*>(PyrelSmallAlloc::Alloc(6));
  auto* c = static_cast<char*>(PyrelSmallAlloc::Alloc(6));
  ASSERT_EQ(b, a - 8);
  ASSERT_EQ(c, b - 8);
  PyrelSmallAlloc::DeAlloc(b);
  PyrelSmallAlloc::DeAlloc(c);
  // Merged, b and c and the rest are one free zone, and a 16-byte block split
  // off its end lands exactly where b and c were. Unmerged, it would come from
  // the end of the rest, below c.
  void* d = PyrelSmallAlloc::Alloc(14);
  EXPECT_EQ(d, static_cast<void*>(c));
  PyrelSmallAlloc::DeAlloc(d);
  PyrelSmallAlloc::DeAlloc(a);
  EXPECT_EQ(PyrelSmallAlloc::PageBlocksInUse(0), 0u);
}

TEST_F(SmallAlloc, AnEmptiedGrowthPageGoesBackAndTheFirstStays) {
  std::vector<void*> blocks;
  while (PyrelSmallAlloc::PageCount() < 2) blocks.push_back(PyrelSmallAlloc::Alloc(100));
  const int liveWithTwo = host_.live;
  // The last block opened the growth page; it is that page's only block.
  PyrelSmallAlloc::DeAlloc(blocks.back());
  blocks.pop_back();
  EXPECT_EQ(PyrelSmallAlloc::PageCount(), 1);
  EXPECT_EQ(host_.live, liveWithTwo - 1);
  for (void* p : blocks) PyrelSmallAlloc::DeAlloc(p);
  EXPECT_EQ(PyrelSmallAlloc::PageCount(), 1);
}

TEST_F(SmallAlloc, ExhaustedParentGivesNull) {
  std::vector<void*> blocks;
  host_.failAfter = host_.allocations;  // no growth pages
  for (;;) {
    void* p = PyrelSmallAlloc::Alloc(200);
    if (!p) break;
    blocks.push_back(p);
  }
  EXPECT_EQ(PyrelSmallAlloc::PageCount(), 1);
  EXPECT_GT(blocks.size(), 200u);
  for (void* p : blocks) PyrelSmallAlloc::DeAlloc(p);
}

TEST_F(SmallAlloc, ReleasingAForeignOrFreedBlockIsFatal) {
  EXPECT_DEATH(
      {
        void* p = PyrelSmallAlloc::Alloc(10);
        PyrelSmallAlloc::DeAlloc(p);
        PyrelSmallAlloc::DeAlloc(p);
      },
      "");
  EXPECT_DEATH(
      {
        char local[16] = {};
        PyrelSmallAlloc::DeAlloc(local + 1);
      },
      "");
}

TEST(PyrelAllocatorRef, ReleaseAtOneDeletesTheAllocator) {
  struct Probe : PyrelAllocator {
    explicit Probe(bool* gone) : gone_(gone) {}
    ~Probe() override { *gone_ = true; }
    bool* gone_;
  };
  bool gone = false;
  auto* a = new Probe(&gone);
  EXPECT_EQ(a->AddRef(), 2);
  EXPECT_EQ(a->Release(), 1);
  EXPECT_FALSE(gone);
  EXPECT_EQ(a->Release(), 0);
  EXPECT_TRUE(gone);
}
}  // namespace
