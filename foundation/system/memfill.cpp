// Memory clear, copy and fill.
#include "foundation/system/memfill.h"

#include <cstdint>
#include <cstring>

namespace {

// Stores keep the console's byte order: the fill word's most significant byte
// lands at the lowest address of every aligned word.
void StoreBE32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 24);
  p[1] = uint8_t(v >> 16);
  p[2] = uint8_t(v >> 8);
  p[3] = uint8_t(v);
}
void StoreBE16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v >> 8);
  p[1] = uint8_t(v);
}
bool Aligned(const void* p, uintptr_t a) { return (reinterpret_cast<uintptr_t>(p) & (a - 1)) == 0; }

}  // namespace

void MEM_clear(void* p, int n) { MEM_fill(p, 0, n); }

void MEM_copy(void* dst, const void* src, int n) {
  auto* d = static_cast<uint8_t*>(dst);
  const auto* s = static_cast<const uint8_t*>(src);
  // Only the source is brought to a 4-byte boundary. If the destination is then off such a
  // boundary, the block loop is skipped and the last loop moves the rest byte by byte.
  while (n > 0 && !Aligned(s, 4)) {
    *d++ = *s++;
    --n;
  }
  if (Aligned(d, 4)) {
    while (n >= 16) {
      std::memcpy(d, s, 16);
      d += 16;
      s += 16;
      n -= 16;
    }
  }
  while (n > 0) {
    *d++ = *s++;
    --n;
  }
}

void MEM_fill(void* p, unsigned int value, int n) {
  auto* d = static_cast<uint8_t*>(p);
  // With value 0x11223344, address 1 and n = 7, this step writes 44, the next 33 44 at address 2,
  // and the third 11 22 33 44 at address 4. The tests of n keep a short fill inside its range;
  // zero or a negative n writes nothing.
  if (n >= 1 && !Aligned(d, 2)) {
    *d++ = uint8_t(value);
    n -= 1;
  }
  if (n >= 2 && !Aligned(d, 4)) {
    StoreBE16(d, uint16_t(value));
    d += 2;
    n -= 2;
  }
  if (n >= 4 && !Aligned(d, 8)) {
    StoreBE32(d, value);
    d += 4;
    n -= 4;
  }
  while (n >= 64) {
    for (int i = 0; i < 64; i += 4) StoreBE32(d + i, value);
    d += 64;
    n -= 64;
  }
  while (n >= 16) {
    for (int i = 0; i < 16; i += 4) StoreBE32(d + i, value);
    d += 16;
    n -= 16;
  }
  while (n >= 4) {
    StoreBE32(d, value);
    d += 4;
    n -= 4;
  }
  // The tail takes the word's low bytes again: three bytes left over from 0x11223344 become 33 44
  // 44, not 11 22 33.
  if (n >= 2) {
    StoreBE16(d, uint16_t(value));
    d += 2;
    n -= 2;
  }
  if (n >= 1) *d = uint8_t(value);
}

bool MEMSYS_validaddress(const void* p, int, int) { return p != nullptr; }
