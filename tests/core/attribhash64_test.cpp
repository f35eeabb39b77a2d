/*
 * Checks the 64-bit string hash that turns names into database keys. Literal keys pin the results
 * of the string functions, while Reference recomputes the hash and is compared with hash64 for the
 * lengths 0 to 50. The string functions add one rule on top of hash64: a null or empty name gives
 * key 0 without being hashed.
 */
#include "core/attribhash64.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// The published hash written the other way round (a fall-through switch over
// the tail), so the block loop and the tail boundaries are checked against a
// second formulation rather than against themselves.
#define REF_MIX(a, b, c)         \
  {                              \
    a = (a - b - c) ^ (c >> 43); \
    b = (b - c - a) ^ (a << 9);  \
    c = (c - a - b) ^ (b >> 8);  \
    a = (a - b - c) ^ (c >> 38); \
    b = (b - c - a) ^ (a << 23); \
    c = (c - a - b) ^ (b >> 5);  \
    a = (a - b - c) ^ (c >> 35); \
    b = (b - c - a) ^ (a << 49); \
    c = (c - a - b) ^ (b >> 11); \
    a = (a - b - c) ^ (c >> 12); \
    b = (b - c - a) ^ (a << 18); \
    c = (c - a - b) ^ (b >> 22); \
  }

// level seeds a and b. Whole 24-byte blocks go in first, then the total length and the 0 to 23
// bytes left over, and c alone is the result.
uint64_t Reference(const unsigned char* k, uint64_t length, uint64_t level) {
  uint64_t a = level, b = level, c = 0x9e3779b97f4a7c13ull, len = length;
  auto word = [](const unsigned char* p) {
    uint64_t v = 0;
    std::memcpy(&v, p, 8);  // the host is little-endian, as the groups are
    return v;
  };
  while (len >= 24) {
    a += word(k), b += word(k + 8), c += word(k + 16);
    REF_MIX(a, b, c);
    k += 24, len -= 24;
  }
  // The whole length goes in here, not what is left of it. Tail bytes for c therefore start at
  // shift 8, as in case 17, and leave the lowest byte to the length.
  c += length;
  // Entry at len runs down to case 1: with 10 bytes left, k[9] and k[8] go to b, and k[7] down to
  // k[0] go to a.
  switch (len) {
    case 23: c += uint64_t(k[22]) << 56; [[fallthrough]];
    case 22: c += uint64_t(k[21]) << 48; [[fallthrough]];
    case 21: c += uint64_t(k[20]) << 40; [[fallthrough]];
    case 20: c += uint64_t(k[19]) << 32; [[fallthrough]];
    case 19: c += uint64_t(k[18]) << 24; [[fallthrough]];
    case 18: c += uint64_t(k[17]) << 16; [[fallthrough]];
    case 17: c += uint64_t(k[16]) << 8; [[fallthrough]];
    case 16: b += uint64_t(k[15]) << 56; [[fallthrough]];
    case 15: b += uint64_t(k[14]) << 48; [[fallthrough]];
    case 14: b += uint64_t(k[13]) << 40; [[fallthrough]];
    case 13: b += uint64_t(k[12]) << 32; [[fallthrough]];
    case 12: b += uint64_t(k[11]) << 24; [[fallthrough]];
    case 11: b += uint64_t(k[10]) << 16; [[fallthrough]];
    case 10: b += uint64_t(k[9]) << 8; [[fallthrough]];
    case 9: b += k[8]; [[fallthrough]];
    case 8: a += uint64_t(k[7]) << 56; [[fallthrough]];
    case 7: a += uint64_t(k[6]) << 48; [[fallthrough]];
    case 6: a += uint64_t(k[5]) << 40; [[fallthrough]];
    case 5: a += uint64_t(k[4]) << 32; [[fallthrough]];
    case 4: a += uint64_t(k[3]) << 24; [[fallthrough]];
    case 3: a += uint64_t(k[2]) << 16; [[fallthrough]];
    case 2: a += uint64_t(k[1]) << 8; [[fallthrough]];
    case 1: a += k[0]; [[fallthrough]];
    default: break;
  }
  // Runs even when no tail is left, so a 24-byte input is mixed twice.
  REF_MIX(a, b, c);
  return c;
}

struct KeyCase {
  const char* name;
  uint64_t key;
};

TEST(AttribKeys, PublishedVectors) {
  // Literal values catch a change made to hash64 and Reference alike.
  const KeyCase cases[] = {
      {"a", 0x8A8D3CDDC0C29A00ull},
      {"abc", 0x253C221AA936E943ull},
      {"db.vlt", 0xA2CC374D1050E73Eull},
      {"db.bin", 0xCE274DB98549AB4Dull},
      {"Attrib::RefSpec", 0x97C5113DE9BD1AD6ull},
      {"minigames", 0x60E882F08A12D410ull},
  };
  for (const KeyCase& c : cases) {
    EXPECT_EQ(Attrib::StringHash64(c.name), c.key) << c.name;
    EXPECT_EQ(Attrib::StringToKey(c.name), c.key) << c.name;
    EXPECT_EQ(Attrib::StringToAssetID(c.name), c.key) << c.name;
    EXPECT_EQ(Attrib::StringToTypeID(c.name), c.key) << c.name;
  }
}

TEST(AttribKeys, NullAndEmptyNamesAreKeyZero) {
  EXPECT_EQ(Attrib::StringHash64(nullptr), 0u);
  EXPECT_EQ(Attrib::StringHash64(""), 0u);
  // The hash itself of no bytes is not zero: the empty name never reaches it.
  EXPECT_NE(Attrib::hash64(reinterpret_cast<const unsigned char*>(""), 0, Attrib::kHashInitial), 0u);
}

TEST(AttribKeys, LengthsAcrossTheBlockBoundary) {
  // Every tail length, one and two whole blocks, and bytes above 0x7F (unsigned).
  std::string s;
  for (int n = 0; n <= 50; ++n) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    EXPECT_EQ(Attrib::hash64(p, unsigned(s.size()), Attrib::kHashInitial), Reference(p, s.size(), Attrib::kHashInitial))
        << "length " << n;
    // Grows s after the check, so s.size() is n when it is hashed; n = 50 means two blocks and a
    // tail of 2. The byte values stay within 65 to 254, and n = 2 already gives 65 + 74 = 139,
    // above 0x7F.
    s += char(0x41 + n * 37 % 190);
  }
}

TEST(AttribKeys, CaseSensitive) {
  EXPECT_NE(Attrib::StringToKey("Minigames"), Attrib::StringToKey("minigames"));
}

}  // namespace
