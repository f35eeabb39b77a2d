// The hash the texture cache tells changed bytes by: the same bytes hashed in
// pieces as a texture copy hands them over give the hash of the whole, and a
// change of one bit anywhere gives another.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

#include "sdk/gx/texture_sampler.h"

namespace {

using sdk::gx::ByteHash;
using sdk::gx::HashBytes;

std::vector<uint8_t> Bytes(uint32_t n) {
  std::vector<uint8_t> b(n);
  uint32_t x = 0x12345678u;
  for (uint8_t& v : b) {
    x = x * 1664525u + 1013904223u;
    v = uint8_t(x >> 24);
  }
  return b;
}

TEST(ByteHash, PiecesOfWholeBlocksHashAsTheWhole) {
  const struct {
    uint32_t size;
    std::vector<uint32_t> pieces;  // the last takes what is left
    const char* why;
  } cases[] = {
      {256, {32, 32, 192}, "block-sized pieces"},
      {1005, {64, 96, 0}, "a last piece with a tail of a word and bytes"},
      {7, {0}, "fewer bytes than a word"},
      {44, {32}, "one block, then a word and four bytes"},
      {4096, {1024, 1024, 1024}, "tile rows of a copy"},
  };
  for (const auto& c : cases) {
    const std::vector<uint8_t> b = Bytes(c.size);
    ByteHash h(c.size);
    uint32_t at = 0;
    for (const uint32_t n : c.pieces) {
      h.Add(b.data() + at, n);
      at += n;
    }
    h.Add(b.data() + at, c.size - at);
    EXPECT_EQ(h.Finish(), HashBytes(b.data(), c.size)) << c.why;
  }
}

TEST(ByteHash, EveryBitOfEveryByteCounts) {
  // 93 bytes: two whole blocks, then three words and five bytes, so every
  // way a byte is taken in is changed.
  constexpr uint32_t kSize = 93;
  const std::vector<uint8_t> b = Bytes(kSize);
  std::set<uint64_t> seen{HashBytes(b.data(), kSize)};
  for (uint32_t i = 0; i < kSize; ++i) {
    for (int bit = 0; bit < 8; ++bit) {
      std::vector<uint8_t> c = b;
      c[i] ^= uint8_t(1u << bit);
      EXPECT_TRUE(seen.insert(HashBytes(c.data(), kSize)).second) << "byte " << i << " bit " << bit;
    }
  }
  // Words that trade places, within a block and between blocks.
  std::vector<uint8_t> swapped = b;
  for (int k = 0; k < 8; ++k) std::swap(swapped[k], swapped[8 + k]);
  EXPECT_NE(HashBytes(swapped.data(), kSize), HashBytes(b.data(), kSize));
  swapped = b;
  for (int k = 0; k < 8; ++k) std::swap(swapped[k], swapped[32 + k]);
  EXPECT_NE(HashBytes(swapped.data(), kSize), HashBytes(b.data(), kSize));
  // The length counts: the same bytes with one zero byte more.
  std::vector<uint8_t> longer = b;
  longer.push_back(0);
  EXPECT_NE(HashBytes(longer.data(), kSize + 1), HashBytes(b.data(), kSize));
}

}  // namespace
