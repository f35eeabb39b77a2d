/*
 * Compares the results of MEM_fill, MEM_clear and MEM_copy byte by byte over many start offsets
 * and lengths. Target buffers are larger than the range written and start with a known byte, so a
 * write just past the end is seen.
 */
#include "foundation/system/memfill.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

struct FillCase {
  int offset;  // from an 8-byte aligned buffer
  int n;
  uint32_t value;
  std::vector<uint8_t> expected;
  const char* why;
};

TEST(MemFill, StoresInConsoleByteOrder) {
  // Pieces smaller than a word take the low end of the value: a byte stores 0x44, a halfword 0x33
  // 0x44. From offset 1, seven bytes are a byte, a halfword at 2 and a word at 4.
  const FillCase cases[] = {
      {0, 8, 0xDEADBEEF, {0xDE, 0xAD, 0xBE, 0xEF, 0xDE, 0xAD, 0xBE, 0xEF}, "aligned words"},
      {1, 7, 0x11223344, {0x44, 0x33, 0x44, 0x11, 0x22, 0x33, 0x44}, "odd start: byte, halfword, word"},
      {2, 6, 0x11223344, {0x33, 0x44, 0x11, 0x22, 0x33, 0x44}, "halfword head"},
      {0, 7, 0x11223344, {0x11, 0x22, 0x33, 0x44, 0x33, 0x44, 0x44}, "halfword and byte tail"},
      {3, 1, 0x11223344, {0x44}, "one odd byte"},
      {0, 0, 0xFFFFFFFF, {}, "nothing"},
  };
  for (const FillCase& c : cases) {
    alignas(8) uint8_t buf[96];
    std::memset(buf, 0xA5, sizeof buf);
    MEM_fill(buf + c.offset, c.value, c.n);
    EXPECT_EQ(std::vector<uint8_t>(buf + c.offset, buf + c.offset + c.n), c.expected) << c.why;
    for (int i = 0; i < c.offset; ++i) EXPECT_EQ(buf[i], 0xA5) << c.why;
    EXPECT_EQ(buf[c.offset + c.n], 0xA5) << c.why;
  }
}

TEST(MemFill, LongFillsAndClear) {
  for (int offset = 0; offset < 8; ++offset) {
    // The lengths lie around 16 and 64. The longest range ends at 7 + 200, which leaves room for
    // the marker check.
    for (int n : {15, 16, 63, 64, 65, 200}) {
      alignas(8) uint8_t buf[256];
      std::memset(buf, 0xA5, sizeof buf);
      MEM_fill(buf + offset, 0xFFFFFFFF, n);
      for (int i = 0; i < n; ++i) ASSERT_EQ(buf[offset + i], 0xFF) << offset << " " << n;
      EXPECT_EQ(buf[offset + n], 0xA5);
      MEM_clear(buf + offset, n);
      for (int i = 0; i < n; ++i) ASSERT_EQ(buf[offset + i], 0) << offset << " " << n;
      EXPECT_EQ(buf[offset + n], 0xA5);
    }
  }
}

TEST(MemCopy, EveryAlignmentPair) {
  alignas(8) uint8_t src[128];
  // Multiplying by 7 makes all 128 byte values different, so a copy from a shifted position cannot
  // pass.
  for (int i = 0; i < 128; ++i) src[i] = static_cast<uint8_t>(i * 7 + 1);
  for (int so = 0; so < 4; ++so) {
    for (int dof = 0; dof < 4; ++dof) {
      for (int n : {0, 3, 16, 37, 100}) {
        alignas(8) uint8_t dst[128];
        std::memset(dst, 0, sizeof dst);
        MEM_copy(dst + dof, src + so, n);
        EXPECT_EQ(std::memcmp(dst + dof, src + so, n), 0) << so << " " << dof << " " << n;
        EXPECT_EQ(dst[dof + n], 0);
      }
    }
  }
}

}  // namespace
