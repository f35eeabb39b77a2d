#include "core/attribhashmap.h"

#include <gtest/gtest.h>

#include <vector>

#include "attrib_fixture.h"

namespace {

using Attrib::HashMap;
using Attrib::VecHashMap;

class AttribTables : public attribtest::AttribTest {};

// Slot contents of a class or collection table (0 for an empty slot).
std::vector<uint64_t> Slots(const VecHashMap& t) {
  std::vector<uint64_t> v;
  for (uint32_t i = 0; i < t.Capacity(); ++i) v.push_back(t.KeyAt(i));
  return v;
}
std::vector<uint32_t> Lengths(const VecHashMap& t) {
  std::vector<uint32_t> v;
  for (uint32_t i = 0; i < t.Capacity(); ++i) v.push_back(t.SearchLengthAt(i));
  return v;
}

int gObjects[16];

TEST(AttribTableSizes, GrowRequest) {
  const struct {
    uint32_t n, grown;
  } cases[] = {{0, 1}, {1, 4}, {4, 8}, {8, 12}, {16, 20}, {100, 128}, {3, 4}, {5, 8}};
  for (const auto& c : cases) {
    EXPECT_EQ(Attrib::HashMapTablePolicy::GrowRequest(c.n), c.grown) << c.n;
    EXPECT_EQ(ATTRIB_GROWTABLE(c.n), c.grown) << c.n;
  }
  EXPECT_EQ(Attrib::AdjustHashTableSize(7), 7u);
}

TEST_F(AttribTables, SlotOrderAfterAddsAndGrowth) {
  // Homes are the low word modulo the capacity: 1, 5 share slot 1 of four.
  struct Step {
    uint64_t key;
    std::vector<uint64_t> slots;
    std::vector<uint32_t> lengths;
  };
  const Step steps[] = {
      {1, {0, 1, 0, 0}, {0, 0, 0, 0}},
      {5, {0, 1, 5, 0}, {0, 1, 0, 0}},
      {2, {0, 1, 5, 2}, {0, 1, 1, 0}},
      {6, {6, 1, 5, 2}, {0, 1, 2, 0}},  // wraps to slot 0, two steps from home 2
      // A full table grows to 8 first; old keys go back in old slot order.
      {9, {0, 1, 2, 9, 0, 5, 6, 0}, {0, 2, 0, 0, 0, 0, 0, 0}},
  };
  VecHashMap t(VecHashMap::kCollectionLimit);
  ASSERT_TRUE(t.Init(4));
  for (const Step& s : steps) {
    ASSERT_TRUE(t.InternalAdd(s.key, &gObjects[s.key % 16])) << s.key;
    EXPECT_EQ(Slots(t), s.slots) << "after " << s.key;
    EXPECT_EQ(Lengths(t), s.lengths) << "after " << s.key;
  }
  // Iteration is slot order.
  std::vector<uint64_t> order;
  for (uint64_t k = t.ScanForValidKey(-1); k != 0; k = t.ScanForValidKey(int(t.FindIndex(k)))) order.push_back(k);
  EXPECT_EQ(order, (std::vector<uint64_t>{1, 2, 9, 5, 6}));
  for (uint64_t k : order) EXPECT_EQ(t.Find(k), &gObjects[k % 16]);
  EXPECT_EQ(t.Find(13), nullptr);
}

TEST_F(AttribTables, RemovalKeepsEveryKeyReachable) {
  // From {6, 1, 5, 2} (capacity 4), remove one key; the hole is closed by the
  // rules for homes and runs, and every remaining key is still found.
  struct Case {
    uint64_t removed;
    std::vector<uint64_t> slots;
    std::vector<uint32_t> lengths;
    uint32_t worst;
  };
  const Case cases[] = {
      // 5 was the end of home 1's run; then home 2's run ends at slot 0, so 6
      // moves into slot 2 and 2 stays one step from home.
      {5, {0, 1, 6, 2}, {0, 0, 1, 0}, 1},
      // 1 sat at its home with 5 behind it: 5 moves up, and the hole it leaves
      // is closed from home 2's run in turn.
      {1, {0, 5, 6, 2}, {0, 0, 1, 0}, 1},
      // 6 was the last of home 2's run: nothing moves, the run shortens.
      {6, {0, 1, 5, 2}, {0, 1, 1, 0}, 1},
  };
  for (const Case& c : cases) {
    VecHashMap t(VecHashMap::kCollectionLimit);
    ASSERT_TRUE(t.Init(4));
    for (uint64_t k : {1, 5, 2, 6}) ASSERT_TRUE(t.InternalAdd(k, &gObjects[k]));
    ASSERT_TRUE(t.Remove(c.removed));
    EXPECT_EQ(t.Count(), 3u);
    EXPECT_EQ(Slots(t), c.slots) << "removing " << c.removed;
    EXPECT_EQ(Lengths(t), c.lengths) << "removing " << c.removed;
    EXPECT_EQ(t.WorstSearchLength(), c.worst) << "removing " << c.removed;
    for (uint64_t k : {1, 5, 2, 6}) EXPECT_EQ(t.Find(k), k == c.removed ? nullptr : &gObjects[k]) << k;
    EXPECT_FALSE(t.Remove(c.removed));
  }
}

TEST_F(AttribTables, RemovingTheMiddleOfARunMovesTheLastKeyUp) {
  HashMap t;
  ASSERT_TRUE(t.Init(8, true, 0));
  for (uint64_t k : {3, 11, 19}) ASSERT_TRUE(t.AddIndexed(k, 0, uint32_t(k), 0x40, true));
  EXPECT_EQ(t.NodeAt(3)->mSearchLen, 2);
  t.Remove(t.Find(11), nullptr, nullptr, true);
  EXPECT_EQ(t.KeyAt(4), 19u);
  EXPECT_EQ(t.KeyAt(5), 0u);
  EXPECT_EQ(t.NodeAt(3)->mSearchLen, 1);
  EXPECT_EQ(t.Find(19)->mData.get(), 19u);
}

TEST_F(AttribTables, AttributeTableHomeUsesTheRotation) {
  HashMap t;
  ASSERT_TRUE(t.Init(5, true, 8));
  EXPECT_EQ(t.HomeOf(0x100), 1u);  // 0x100 rotated by 8 is 0x10000; 65536 mod 5 = 1
  ASSERT_TRUE(t.AddIndexed(0x100, 0, 7, 0x40, true));
  EXPECT_EQ(t.KeyAt(1), 0x100u);
  // The rotation is of the low word: its top byte comes round to the bottom.
  HashMap r;
  ASSERT_TRUE(r.Init(7, true, 8));
  EXPECT_EQ(r.HomeOf(0xFFFFFFFF12000000ull), 0x12u % 7);
}

TEST_F(AttribTables, InsertGrowsAFullOrEmptyTable) {
  HashMap full;
  ASSERT_TRUE(full.Init(4, true, 0));
  for (uint64_t k = 1; k <= 4; ++k) ASSERT_TRUE(full.AddIndexed(k, 0, 0, 0, true));
  EXPECT_EQ(full.Capacity(), 4u);
  ASSERT_TRUE(full.AddIndexed(5, 0, 0, 0, true));
  EXPECT_EQ(full.Capacity(), 8u);
  for (uint64_t k = 1; k <= 5; ++k) EXPECT_NE(full.Find(k), nullptr) << k;

  HashMap empty;
  ASSERT_TRUE(empty.Init(0, true, 0));
  EXPECT_EQ(empty.Capacity(), 0u);
  EXPECT_EQ(empty.Find(1), nullptr);
  ASSERT_TRUE(empty.AddIndexed(1, 0, 0, 0, true));
  EXPECT_EQ(empty.Capacity(), 1u);

  // Without an exact size a table takes the grow size of size - 1.
  HashMap sized;
  ASSERT_TRUE(sized.Init(5, false, 0));
  EXPECT_EQ(sized.Capacity(), 8u);
}

TEST_F(AttribTables, DuplicateInsertChangesNothing) {
  HashMap t;
  ASSERT_TRUE(t.Init(4, true, 0));
  ASSERT_TRUE(t.AddIndexed(1, 3, 10, 0x40, true));
  ASSERT_TRUE(t.AddIndexed(5, 3, 11, 0x40, true));
  EXPECT_FALSE(t.AddIndexed(5, 3, 12, 0x40, true));
  EXPECT_EQ(t.Count(), 2u);
  EXPECT_EQ(t.NodeAt(1)->mSearchLen, 1);
  EXPECT_EQ(t.WorstSearchLength(), 1);
  EXPECT_EQ(t.Find(5)->mData.get(), 11u);

  VecHashMap v(VecHashMap::kClassLimit);
  ASSERT_TRUE(v.Init(4));
  ASSERT_TRUE(v.InternalAdd(1, &gObjects[1]));
  EXPECT_FALSE(v.InternalAdd(1, &gObjects[2]));
  EXPECT_EQ(v.Count(), 1u);
  EXPECT_EQ(v.Find(1), &gObjects[1]);
}

TEST_F(AttribTables, LongRunsRebuildPastTheLimit) {
  // Seventeen keys of one home make a run of 16 steps; the class table's limit
  // is 16, so a rebuild keeps trying larger capacities until runs are short.
  VecHashMap t(VecHashMap::kClassLimit);
  ASSERT_TRUE(t.Init(40));
  std::vector<uint64_t> keys;
  for (uint64_t i = 0; i < 18; ++i) keys.push_back(1 + 40 * i);
  for (uint64_t k : keys) ASSERT_TRUE(t.InternalAdd(k, &gObjects[0]));
  EXPECT_EQ(t.WorstSearchLength(), 17u);
  ASSERT_TRUE(t.RebuildTable(40));
  EXPECT_LE(t.WorstSearchLength(), VecHashMap::kClassLimit);
  EXPECT_GT(t.Capacity(), 40u);
  for (uint64_t k : keys) EXPECT_NE(t.Find(k), nullptr) << k;
}

TEST_F(AttribTables, IterationEnds) {
  VecHashMap t(VecHashMap::kCollectionLimit);
  ASSERT_TRUE(t.Init(8));
  ASSERT_TRUE(t.InternalAdd(2, &gObjects[2]));
  ASSERT_TRUE(t.InternalAdd(6, &gObjects[6]));
  EXPECT_EQ(t.ScanForValidKey(-1), 2u);
  EXPECT_EQ(t.ScanForValidKey(int(t.FindIndex(2))), 6u);
  EXPECT_EQ(t.ScanForValidKey(int(t.FindIndex(6))), 0u);  // the last occupied slot
  EXPECT_EQ(t.FindIndex(3), t.Capacity());                 // a key not in the table

  HashMap h;
  ASSERT_TRUE(h.Init(4, true, 0));
  EXPECT_EQ(Attrib::ScanForValidKey(h, -1), 0u);
  ASSERT_TRUE(h.AddIndexed(3, 0, 0, 0, true));
  EXPECT_EQ(Attrib::ScanForValidKey(h, -1), 3u);
  EXPECT_EQ(Attrib::ScanForValidKey(h, 3), 0u);
}

}  // namespace
