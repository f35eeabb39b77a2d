// CRC-16 (reflected, 0xA001) and CRC-32 (0x04C11DB7, direct form).
#include "foundation/system/crc.h"

#include <array>

namespace {

// Each entry is the effect of eight single-bit steps on one byte, so the checksum can go a byte at
// a time. Entry 1 comes to 0xC0C1.
constexpr std::array<uint16_t, 256> MakeCrc16Table() {
  std::array<uint16_t, 256> t{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xA001u : c >> 1;
    t[i] = static_cast<uint16_t>(c);
  }
  return t;
}

constexpr std::array<uint32_t, 256> MakeCrc32Table() {
  std::array<uint32_t, 256> t{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i << 24;
    for (int k = 0; k < 8; ++k) c = (c & 0x80000000u) ? (c << 1) ^ 0x04C11DB7u : c << 1;
    t[i] = c;
  }
  return t;
}

constexpr auto kCrc16Table = MakeCrc16Table();
constexpr auto kCrc32Table = MakeCrc32Table();

}  // namespace

// With no final XOR, passing one call's result as the next call's initial continues the checksum
// over split data.
uint16_t MEM_crc16(const void* p, int n, uint16_t initial) {
  const auto* b = static_cast<const uint8_t*>(p);
  uint32_t crc = initial;
  for (int i = 0; i < n; ++i) crc = (crc >> 8) ^ kCrc16Table[(crc ^ b[i]) & 0xFF];
  return static_cast<uint16_t>(crc);
}

uint32_t MEM_crc32(const void* p, int n) {
  if (n < 4) return 0;
  const auto* b = static_cast<const uint8_t*>(p);
  // The register starts as the inverted first word, so exactly four bytes 01 02 03 04 give back
  // 0x01020304.
  uint32_t crc = (uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3]) ^ 0xFFFFFFFFu;
  for (int i = 4; i < n; ++i) crc = ((crc << 8) | b[i]) ^ kCrc32Table[crc >> 24];
  return ~crc;
}
