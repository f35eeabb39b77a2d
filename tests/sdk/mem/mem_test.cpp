/*
 * Checks console memory as the host models it: two banks at low addresses, 32-bit pointers into
 * them, big-endian fields, and heaps built over the banks. Each test that uses a bank calls
 * MEMHostInitBanks itself, so it can run alone and the call must bear repeating. The heap tests
 * also reset the banks before and after, because the arenas are shared by the whole process.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "sdk/mem/endian.h"
#include "sdk/mem/mem.h"
#include "sdk/mem/ptr32.h"

namespace {

TEST(Banks, EveryBankAddressFitsThirtyTwoBitsAndRoundTrips) {
  MEMHostInitBanks();
  for (uint8_t* bank : {MEMHostBank1(), MEMHostBank2()}) {
    const uint32_t size = bank == MEMHostBank1() ? kMEM1Size : kMEM2Size;
    for (uint8_t* p : {bank, bank + size / 2, bank + size - 1}) {
      EXPECT_LT(reinterpret_cast<uintptr_t>(p), uintptr_t(1) << 31);
      ptr32<uint8_t> w = p;
      EXPECT_EQ(w.get(), p);
      EXPECT_EQ(w.raw(), uint32_t(reinterpret_cast<uintptr_t>(p)));
    }
  }
  EXPECT_TRUE(MEMHostIsBankAddress(MEMHostBank1(), kMEM1Size));
  // The length counts too: a range that starts in the bank but ends one byte past it is refused.
  EXPECT_FALSE(MEMHostIsBankAddress(MEMHostBank1(), kMEM1Size + 1));
  ptr32<int> none = nullptr;
  EXPECT_EQ(none.raw(), 0u);
}

TEST(Banks, StoringAHostAddressStopsTheProgram) {
  MEMHostInitBanks();
  // A static lives in the program's own data, outside both banks.
  static int notInABank;
  // The statement runs in a child process, so its end does not stop the other tests.
  EXPECT_DEATH({ ptr32<int> p = &notInABank; (void)p; }, "outside console memory");
}

TEST(Endian, FieldsReadAndWriteConsoleByteOrder) {
  unsigned char bytes[8] = {};
  // The odd offset shows that a field needs no alignment; its bytes land in 1 to 4.
  auto* u32 = reinterpret_cast<be_u32*>(bytes + 1);
  *u32 = 0x11223344u;
  EXPECT_EQ(bytes[1], 0x11);
  EXPECT_EQ(bytes[4], 0x44);
  EXPECT_EQ(uint32_t(*u32), 0x11223344u);

  const unsigned char half[2] = {0xFF, 0xFE};
  // FF FE is 0xFFFE, or -2, high byte first, and 0xFEFF low byte first.
  EXPECT_EQ(int16_t(*reinterpret_cast<const be_s16*>(half)), -2);
  EXPECT_EQ(ReadLE16(half), 0xFEFF);

  const unsigned char one[4] = {0x3F, 0x80, 0x00, 0x00};
  EXPECT_EQ(float(*reinterpret_cast<const be_f32*>(one)), 1.0f);

  be_ptr32<uint8_t> bp;
  MEMHostInitBanks();
  bp = MEMHostBank2();
  unsigned char raw[4];
  // Copies the stored bytes out, since reading through bp would swap them back.
  std::memcpy(raw, &bp, 4);
  const uint32_t w = uint32_t(reinterpret_cast<uintptr_t>(MEMHostBank2()));
  EXPECT_EQ(raw[0], w >> 24);
  EXPECT_EQ(raw[3], w & 0xFF);
}

TEST(Heaps, ExpandedHeapGivesItsWholeFreeSizeAndTakesItBack) {
  MEMHostInitBanks();
  MEMHostResetBanks();
  MEMHeapHandle heap = MEMCreateExpHeapEx(OSGetMEM2ArenaLo(), kMEM2Size, MEM_HEAP_OPT_THREAD_SAFE);
  ASSERT_NE(heap, nullptr);
  const uint32_t total = MEMGetTotalFreeSizeForExpHeap(heap);
  EXPECT_LT(total, kMEM2Size);
  // The heap's own bookkeeping comes out of the bank, but takes less than 4096 bytes.
  EXPECT_GT(total, kMEM2Size - 4096);
  void* all = MEMAllocFromExpHeapEx(heap, total, 4);
  ASSERT_NE(all, nullptr);
  EXPECT_EQ(MEMGetTotalFreeSizeForExpHeap(heap), 0u);
  EXPECT_EQ(MEMFindContainHeap(all), heap);
  MEMFreeToExpHeap(heap, all);
  EXPECT_EQ(MEMGetTotalFreeSizeForExpHeap(heap), total);
  MEMHostResetBanks();
}

TEST(Heaps, OsHeapOverTheFirstBank) {
  MEMHostInitBanks();
  MEMHostResetBanks();
  void* lo = OSInitAlloc(OSGetArenaLo(), OSGetArenaHi(), 1);
  // The arena must start after what OSInitAlloc took, and the heap is created from the same
  // address.
  OSSetArenaLo(lo);
  OSHeapHandle h = OSCreateHeap(lo, OSGetArenaHi());
  ASSERT_EQ(h, 0);
  OSSetCurrentHeap(h);
  void* a = OSAllocFromHeap(h, 100);
  void* b = OSAllocFromHeap(h, 100);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 32, 0u);
  EXPECT_GT(b, a);
  OSFreeToHeap(h, a);
  // The freed block is used again for a request of the same size.
  EXPECT_EQ(OSAllocFromHeap(h, 100), a);
  EXPECT_EQ(OSAllocFromHeap(h, kMEM1Size), nullptr);
  MEMHostResetBanks();
}

}  // namespace
