/*
 * Checks a heap that keeps data blocks and their records in one caller-supplied block of memory.
 * Data is handed out from the base in 16-byte granules, while 8-byte records grow down from the
 * top. The header's count and limit show the cost of each block and must return to their starting
 * values when the blocks are freed.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "audio/engine/sndmem.h"

namespace {

struct Heap : ::testing::Test {
  void SetUp() override { ASSERT_TRUE(Snd::SNDMEMI_init(memory.data(), int(memory.size()))); }
  void TearDown() override { Snd::SNDMEMI_restore(); }
  alignas(16) std::vector<uint8_t> memory = std::vector<uint8_t>(1024);
};

TEST_F(Heap, FirstFitInSixteenByteGranulesAndBackToTheStart) {
  const int32_t limit0 = Snd::SNDMEMI_header()->limit;
  auto* base = Snd::SNDMEMI_header()->base;
  EXPECT_EQ(reinterpret_cast<uintptr_t>(base) % 16, 0u);
  void* a = Snd::SNDMEMI_allocz(1);   // 16
  void* b = Snd::SNDMEMI_allocz(17);  // 32
  void* c = Snd::SNDMEMI_allocz(16);
  EXPECT_EQ(a, base);
  EXPECT_EQ(b, base + 16);
  EXPECT_EQ(c, base + 48);
  EXPECT_EQ(Snd::SNDMEMI_header()->count, -3);
  // The count runs negative, one down per block. The limit falls by 8 for each record, so three
  // blocks take 24 whatever their sizes.
  EXPECT_EQ(Snd::SNDMEMI_header()->limit, limit0 - 24);
  Snd::SNDMEMI_free(b);
  EXPECT_EQ(Snd::SNDMEMI_allocz(32), base + 16);  // the gap it left, lowest first
  void* d = Snd::SNDMEMI_allocz(20);              // 32 bytes: no gap below, after c
  EXPECT_EQ(d, base + 64);
  Snd::SNDMEMI_free(base + 16);
  // Freeing a pointer that is not the start of a block is ignored, so the count stays at -3 for a,
  // c and d.
  int foreign = 0;
  Snd::SNDMEMI_free(&foreign);   // not from the heap
  Snd::SNDMEMI_free(base + 8);   // inside a block, not its start
  EXPECT_EQ(Snd::SNDMEMI_header()->count, -3);
  for (void* p : {a, c, d}) Snd::SNDMEMI_free(p);
  EXPECT_EQ(Snd::SNDMEMI_header()->count, 0);
  EXPECT_EQ(Snd::SNDMEMI_header()->limit, limit0);
}

TEST_F(Heap, FullHeapGivesNullAndTheRecordsNeverMeetTheData) {
  std::vector<uint8_t*> blocks;
  while (auto* p = static_cast<uint8_t*>(Snd::SNDMEMI_allocz(16))) blocks.push_back(p);
  ASSERT_FALSE(blocks.empty());
  const auto* h = Snd::SNDMEMI_header();
  // The first record sits at top and each further one lies one below, so the last of n is at top -
  // (n - 1). No data may reach past it.
  const auto* lowestRecord = reinterpret_cast<const uint8_t*>(h->top - (blocks.size() - 1));
  EXPECT_LE(blocks.back() + 16, lowestRecord);
  // Each 16-byte block costs 24 bytes with its record.
  EXPECT_EQ(blocks.size(), size_t((h->limit + 8 * int(blocks.size())) / 24));
  EXPECT_GE(Snd::SNDMEM_gethighwater(), 90);
  EXPECT_EQ(Snd::SNDMEMI_allocz(1), nullptr);
  for (auto* p : blocks) Snd::SNDMEMI_free(p);
  // 512 bytes in one piece fit only if the freed 16-byte blocks count as one gap again.
  EXPECT_NE(Snd::SNDMEMI_allocz(512), nullptr);
}

TEST(HeapInit, TooSmallABlockIsRefused) {
  alignas(16) uint8_t tiny[32];
  EXPECT_FALSE(Snd::SNDMEMI_init(tiny, sizeof tiny));
  // After a refused init, allocation fails with null.
  EXPECT_EQ(Snd::SNDMEMI_allocz(16), nullptr);
}

}  // namespace
