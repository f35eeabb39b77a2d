/*
 * Turns a run of bytes into a 64-bit key by adding 24-byte blocks to three running words and
 * mixing them after each block. The leftover bytes and the total length go into one last mix,
 * whose third word is the key.
 */
#include "core/attribhash64.h"

#include <cstring>

namespace Attrib {

namespace {

inline void Mix(uint64_t& a, uint64_t& b, uint64_t& c) {
  a -= b; a -= c; a ^= c >> 43;
  b -= c; b -= a; b ^= a << 9;
  c -= a; c -= b; c ^= b >> 8;
  a -= b; a -= c; a ^= c >> 38;
  b -= c; b -= a; b ^= a << 23;
  c -= a; c -= b; c ^= b >> 5;
  a -= b; a -= c; a ^= c >> 35;
  b -= c; b -= a; b ^= a << 49;
  c -= a; c -= b; c ^= b >> 11;
  a -= b; a -= c; a ^= c >> 12;
  b -= c; b -= a; b ^= a << 18;
  c -= a; c -= b; c ^= b >> 22;
}

// Groups are little-endian whatever the processor, so keys match the tools'.
inline uint64_t Le64(const unsigned char* p) {
  uint64_t v = 0;
  // Byte 7 enters first and ends up highest, so the bytes 1, 0, 0, 0, 0, 0, 0, 0 read as 1.
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

}  // namespace

uint64_t hash64(const unsigned char* k, unsigned int length, unsigned long long initial) {
  uint64_t a = initial, b = initial, c = 0x9E3779B97F4A7C13ull;
  unsigned int len = length;
  while (len >= 24) {
    a += Le64(k);
    b += Le64(k + 8);
    c += Le64(k + 16);
    Mix(a, b, c);
    k += 24;
    len -= 24;
  }
  // Adds the full length, not the remainder: 30 bytes leave 6 in len but add 30.
  c += length;
  // Bytes 16-22 start one byte up in c: its lowest byte belongs to the length.
  for (unsigned int j = len; j-- > 0;) {
    const uint64_t v = k[j];
    if (j >= 16) c += v << (8 * (j - 15));
    else if (j >= 8) b += v << (8 * (j - 8));
    else a += v << (8 * j);
  }
  Mix(a, b, c);
  return c;
}

uint64_t StringHash64(const char* name) {
  if (name == nullptr || name[0] == '\0') return 0;
  return hash64(reinterpret_cast<const unsigned char*>(name), static_cast<unsigned int>(std::strlen(name)),
                kHashInitial);
}

}  // namespace Attrib
