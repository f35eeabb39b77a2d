/*
 * Runs the two checksums over small tables of known answers. The 16-bit one starts from a value
 * the caller passes in; the 32-bit one has no such argument, so its table turns on length and on
 * the last four bytes.
 */
#include "foundation/system/crc.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

struct Crc16Case {
  const char* data;
  uint16_t initial;
  uint16_t expected;
};

TEST(Crc16, Vectors) {
  const Crc16Case cases[] = {
      {"123456789", 0x0000, 0xBB3D},  // the standard check value
      {"123456789", 0xFBEA, 0x28C4},  // the memory dump's seed
      {"", 0xFBEA, 0xFBEA},           // nothing to add: the seed comes back
  };
  for (const Crc16Case& c : cases)
    EXPECT_EQ(MEM_crc16(c.data, static_cast<int>(std::strlen(c.data)), c.initial), c.expected) << c.data;
}

struct Crc32Case {
  const char* data;
  // Given by hand because some data holds zero bytes: strlen would stop at 9 where the case means
  // 13.
  int n;
  uint32_t expected;
  const char* why;
};

TEST(Crc32, Vectors) {
  const Crc32Case cases[] = {
      {"abc", 3, 0, "fewer than four bytes"},
      {"abcd", 4, 0x61626364, "four bytes come back as they are"},
      {"123456789\0\0\0\0", 13, 0xFC891918, "the standard check value with a zero tail"},
      {"123456789\x12\x34\x56\x78", 13, 0xFC891918u ^ 0x12345678u, "the tail XORs in big-endian"},
      {"abcde", 5, 0x7BF0FF0E, "one byte ahead of the tail"},
  };
  for (const Crc32Case& c : cases) EXPECT_EQ(MEM_crc32(c.data, c.n), c.expected) << c.why;
}

}  // namespace
