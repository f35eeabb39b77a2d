// Console memory as the processor sees it: 32-bit bank addresses, checked.
//
// Everything the processor reads or writes by address (display lists, vertex
// arrays, textures, palettes, copy destinations) comes from game data, so every
// access is checked against the two banks; a bad address reads as zeros and is
// reported once instead of touching host memory.
#pragma once

#include <cstdint>

namespace sdk::gx {

// Call once before any access (GXInit does).
void MemoryInit();
// Host pointer to [addr, addr + size) when it lies inside one bank, else null.
uint8_t* GuestRange(uint32_t addr, uint32_t size);
// The largest n <= size such that [addr, addr + n) lies inside one bank.
uint32_t GuestAvailable(uint32_t addr, uint32_t size);
uint32_t GuestAddress(const void* p);
// Reports a bad access, the first few times (what names the user, e.g. "vertex
// array"; where says where it lies).
void ReportBadAccess(const char* what, uint32_t addr, uint32_t size,
                     const char* where = "outside console memory");
// Host pointer to bytes [offset, offset + bytes) of the region of regionSize
// bytes at base, or null (reported) when they lie past its end or outside memory.
const uint8_t* RegionRange(uint32_t base, uint32_t regionSize, uint64_t offset, uint32_t bytes,
                           const char* what);

inline uint16_t LoadBE16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
inline uint32_t LoadBE32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
inline float LoadBEF32(const uint8_t* p) {
  uint32_t u = LoadBE32(p);
  float f;
  __builtin_memcpy(&f, &u, 4);
  return f;
}
inline float BitsToFloat(uint32_t u) {
  float f;
  __builtin_memcpy(&f, &u, 4);
  return f;
}
inline uint32_t FloatToBits(float f) {
  uint32_t u;
  __builtin_memcpy(&u, &f, 4);
  return u;
}

}  // namespace sdk::gx
