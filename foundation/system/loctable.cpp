#include "foundation/system/loctable.h"

#include "foundation/system/printstr.h"

namespace {

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t U32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

bool Fits(uint64_t at, uint64_t n, uint32_t size) { return at + n <= size; }

// The string table of the current language: its offset and count, or false.
bool CurrentTable(const uint8_t* d, uint32_t size, uint32_t* table, uint32_t* count) {
  if (!Fits(0, 16, size)) return false;
  const uint32_t languages = U16(d + 12), current = U16(d + 14);
  if (current >= languages || !Fits(16, 4ull * languages, size)) return false;
  const uint32_t t = U32(d + 16 + 4 * current);
  if (!Fits(t, 16, size)) return false;
  const uint32_t n = U32(d + t + 12);
  if (!Fits(t + 16ull, 4ull * n, size)) return false;
  *table = t;
  *count = n;
  return true;
}

// Offset of a whole, terminated, 2-byte aligned string, or 0.
uint32_t StringAt(const uint8_t* d, uint32_t size, uint32_t table, uint32_t entry) {
  const uint64_t at = static_cast<uint64_t>(table) + U32(d + table + 16 + 4 * entry);
  if ((at & 1) != 0 || (reinterpret_cast<uintptr_t>(d) & 1) != 0) return 0;
  for (uint64_t p = at; Fits(p, 2, size); p += 2)
    if (d[p] == 0 && d[p + 1] == 0) return static_cast<uint32_t>(at);
  return 0;
}

bool Bad(const char* why) {
  PRINT_string(PRINT_CH_ALERT, "LOCALE: bad string table (%s)\n", why);
  return false;
}

// One past the last zero unit at an even offset, or 0: a string is terminated
// exactly when it starts before that, which spares the check a scan per string.
uint64_t TerminatedBelow(const uint8_t* d, uint32_t size) {
  for (uint64_t p = size & ~uint64_t{1}; p >= 2; p -= 2)
    if (d[p - 2] == 0 && d[p - 1] == 0) return p - 1;
  return 0;
}

bool Check(const uint8_t* d, uint32_t size) {
  if (!Fits(0, 16, size)) return Bad("short header");
  const uint64_t terminated = TerminatedBelow(d, size);
  const uint32_t languages = U16(d + 12);
  if (!Fits(16, 4ull * languages, size)) return Bad("language offsets");
  if (U16(d + 14) >= languages) return Bad("current language");
  for (uint32_t l = 0; l < languages; ++l) {
    const uint32_t t = U32(d + 16 + 4 * l);
    if (!Fits(t, 16, size)) return Bad("language table");
    const uint32_t n = U32(d + t + 12);
    if (!Fits(t + 16ull, 4ull * n, size)) return Bad("string offsets");
    for (uint32_t i = 0; i < n; ++i) {
      const uint64_t at = static_cast<uint64_t>(t) + U32(d + t + 16 + 4 * i);
      if (((at | reinterpret_cast<uintptr_t>(d)) & 1) != 0 || at >= terminated) return Bad("string outside the file");
    }
  }
  if (U32(d + 8) & 1u) {
    const uint32_t map = U32(d + 4);
    if (!Fits(map, 16, size) || !Fits(map + 16ull, 4ull * U32(d + map + 8), size))
      return Bad("identifier map");
  }
  return true;
}

}  // namespace

void* LOCALE_create(void* data, uint32_t size, int convert) {
  const uint8_t* d = static_cast<const uint8_t*>(data);
  if (d == nullptr || !Check(d, size)) return nullptr;
  // The strings are little-endian in the file, which is this host's own order,
  // so the conversion to native order leaves every unit as it is.
  (void)convert;
  return data;
}

const char16_t* LOCALE_getstr(const void* data, uint32_t size, unsigned id) {
  const uint8_t* d = static_cast<const uint8_t*>(data);
  if (d == nullptr || !Fits(0, 16, size)) return nullptr;
  int64_t number = id;
  if (U32(d + 8) & 1u) {
    const uint32_t map = U32(d + 4);
    if (!Fits(map, 16, size)) return nullptr;
    const uint32_t m = U32(d + map + 8);
    if (!Fits(map + 16ull, 4ull * m, size)) return nullptr;
    const uint16_t want = static_cast<uint16_t>(id);
    number = -1;
    uint32_t lo = 0, hi = m;
    while (lo < hi) {
      const uint32_t mid = lo + (hi - lo) / 2;
      const uint8_t* e = d + map + 16 + 4 * mid;
      const uint16_t key = U16(e);
      if (key == want) {
        number = U16(e + 2);
        break;
      }
      if (key < want) lo = mid + 1;
      else hi = mid;
    }
  }
  // Numbers negative as signed 32-bit values are not strings.
  if (number < 0 || static_cast<int32_t>(number) < 0) return nullptr;
  uint32_t table, count;
  if (!CurrentTable(d, size, &table, &count) || number >= count) return nullptr;
  const uint32_t at = StringAt(d, size, table, static_cast<uint32_t>(number));
  return at == 0 ? nullptr : reinterpret_cast<const char16_t*>(d + at);
}

int USTR_length(const char16_t* s) {
  int n = 0;
  while (s[n] != 0) ++n;
  return n;
}
