/*
 * Finds entries by name or number in an archive's directory, straight from the bytes in memory.
 * ReadLayout turns the header kinds into one set of field widths and bounds, Walk steps through
 * the variable-length records with them, and BIG_locateentryz picks a record for the other
 * lookups. Nothing is cached, so each call parses the header again and a lookup costs a linear
 * walk.
 */
#include "foundation/system/locatbig.h"

#include <cstdint>
#include <cstring>

namespace {

// What the directory walk needs to know about a header.
struct BigLayout {
  int kind = 0;
  uint32_t headerSize = 0;
  uint32_t count = 0;
  uint32_t dirStart = 0;
  int offsetWidth = 0;
  int sizeWidth = 0;
};

// Bytes 01 02 03 at width 3 give 0x010203.
uint32_t ReadBE(const uint8_t* p, int width) {
  // Offsets of 5 to 8 bytes keep only their low 32 bits.
  uint64_t v = 0;
  for (int i = 0; i < width; ++i) v = (v << 8) | p[i];
  return uint32_t(v);
}

bool IsLetter(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }

uint8_t Lower(uint8_t c) { return (c >= 'A' && c <= 'Z') ? uint8_t(c + 32) : c; }

bool ReadLayout(const void* archive, int available, BigLayout* out) {
  if (!archive || available < 4) return false;
  const uint8_t* p = static_cast<const uint8_t*>(archive);
  BigLayout l;
  if (p[0] == 0xC0 && p[1] == 0xFB) {
    if (available < 6) return false;
    l.kind = 1;
    // This kind stores its size without the first four bytes: a stored 16 means a 20-byte header.
    l.headerSize = uint32_t(ReadBE(p + 2, 2)) + 4;
    l.count = ReadBE(p + 4, 2);
    l.dirStart = 6;
    l.offsetWidth = l.sizeWidth = 3;
  } else if (p[0] == 'B' && p[1] == 'I' && p[2] == 'G') {
    if (available < 16) return false;
    if (p[3] == 'F') {
      l.kind = 2;
      l.offsetWidth = l.sizeWidth = 4;
    } else {
      const int width = int(p[3]) - '0';
      if (width < 1 || width > 8) return false;  // no field width we could read
      l.kind = 3;
      l.offsetWidth = width;
      // Sizes stop at four bytes while offsets may go to eight, so "BIG5" has 5-byte offsets and
      // 4-byte sizes.
      l.sizeWidth = width < 4 ? width : 4;
    }
    l.headerSize = ReadBE(p + 12, 4);
    l.count = ReadBE(p + 8, 4);
    l.dirStart = 16;
  } else {
    return false;
  }
  // The upper limit lets BIG_sizeofheader return the size as an int; the lower one keeps the
  // directory start inside the header.
  if (l.headerSize < l.dirStart || l.headerSize > 0x7FFFFFFFu) return false;
  *out = l;
  return true;
}

// The trailer sits in the header's last 8 bytes, which must be present to be seen.
bool HasTrailer(const uint8_t* p, int available, const BigLayout& l) {
  // The second test keeps the trailer from overlapping the fixed fields. available is at least 4
  // once ReadLayout has succeeded, so the cast cannot wrap.
  if (l.headerSize > uint32_t(available) || l.headerSize < l.dirStart + 8) return false;
  const uint8_t* t = p + l.headerSize - 8;
  return IsLetter(t[0]) && IsDigit(t[1]) && IsDigit(t[2]) && IsDigit(t[3]);
}

struct Entry {
  uint32_t offset;
  uint32_t size;
  const char* name;
};

// Walks the directory, calling visit(index, entry) until it returns true. Stops at
// the header end less the trailer, the bytes present, or the first entry that does
// not fit before them; the count field is not a bound, archives may hold more.
template <typename Visit>
bool Walk(const void* archive, int available, Visit visit) {
  BigLayout l;
  if (!ReadLayout(archive, available, &l)) return false;
  const uint8_t* p = static_cast<const uint8_t*>(archive);
  uint32_t end = l.headerSize < uint32_t(available) ? l.headerSize : uint32_t(available);
  if (HasTrailer(p, available, l)) end = l.headerSize - 8;
  const uint32_t fixed = uint32_t(l.offsetWidth + l.sizeWidth);
  uint32_t at = l.dirStart;
  for (uint32_t i = 0;; ++i) {
    // at > end is tested first because the unsigned subtraction would wrap. Equality also stops
    // the walk, since even an empty name needs its terminator: 3-byte fields need at least 7
    // bytes.
    if (at > end || end - at <= fixed) return false;  // no room for fields and a name
    Entry e;
    e.offset = ReadBE(p + at, l.offsetWidth);
    e.size = ReadBE(p + at + l.offsetWidth, l.sizeWidth);
    const uint8_t* name = p + at + fixed;
    const void* zero = std::memchr(name, 0, end - at - fixed);
    if (!zero) return false;  // a name without its terminator inside the header
    e.name = reinterpret_cast<const char*>(name);
    if (visit(i, e)) return true;
    // Records are packed without padding. With 3-byte fields, a record at 6 named "a" has its name
    // at 12 and its zero at 13, so the next starts at 14.
    at = uint32_t(static_cast<const uint8_t*>(zero) - p) + 1;
  }
  return false;
}

// Equal bytes that are zero end both strings together; a shorter name differs at its terminator,
// so neither is read past its end.
bool NameEquals(const char* a, const char* b) {
  for (;; ++a, ++b) {
    const uint8_t ca = Lower(uint8_t(*a)), cb = Lower(uint8_t(*b));
    if (ca != cb) return false;
    if (!ca) return true;
  }
}

}  // namespace

int BIG_typeofheader(const void* archive, int available) {
  BigLayout l;
  return ReadLayout(archive, available, &l) ? l.kind : 0;
}

int BIG_sizeofheader(const void* archive, int available) {
  BigLayout l;
  return ReadLayout(archive, available, &l) ? int(l.headerSize) : 0;
}

int BIG_count(const void* archive, int available) {
  BigLayout l;
  if (!ReadLayout(archive, available, &l)) return 0;
  // A declared count too large for an int is clamped, not returned as negative.
  return l.count > 0x7FFFFFFFu ? 0x7FFFFFFF : int(l.count);
}

int BIG_debuginfo(const void* archive, int available, int* number, unsigned* value) {
  BigLayout l;
  if (!ReadLayout(archive, available, &l)) return 0;
  const uint8_t* p = static_cast<const uint8_t*>(archive);
  if (!HasTrailer(p, available, l)) return 0;
  const uint8_t* t = p + l.headerSize - 8;
  if (number) *number = (t[1] - '0') * 100 + (t[2] - '0') * 10 + (t[3] - '0');
  if (value) *value = ReadBE(t + 4, 4);
  return 8;
}

// A non-null name takes precedence and index is then ignored. Duplicate names resolve to the
// earliest record, because the walk stops at the first match.
const char* BIG_locateentryz(const void* archive, int available, const char* name, int index,
                             int* offset, int* size) {
  const char* found = nullptr;
  Entry hit{};
  // A negative index without a name skips the walk, as the cast below would turn it into a huge
  // entry number.
  if (name || index >= 0) {
    Walk(archive, available, [&](uint32_t i, const Entry& e) {
      if (name ? NameEquals(e.name, name) : i == uint32_t(index)) {
        found = e.name;
        hit = e;
        return true;
      }
      return false;
    });
  }
  // Offsets and sizes beyond what an int holds cannot name data we could read.
  if (found && (hit.offset > 0x7FFFFFFFu || hit.size > 0x7FFFFFFFu)) found = nullptr;
  // Both outputs are optional and are written on failure too, so callers never see stale values.
  if (offset) *offset = found ? int(hit.offset) : 0;
  if (size) *size = found ? int(hit.size) : 0;
  return found;
}

const char* BIG_locateentry(const void* archive, int available, const char* name, int index,
                            int* offset, int* size) {
  return BIG_locateentryz(archive, available, name, index, offset, size);
}

int BIG_locateoffsetz(const void* archive, int available, const char* name) {
  // Without this test a null name would select entry 0 by index.
  if (!name) return 0;
  int offset = 0;
  BIG_locateentryz(archive, available, name, 0, &offset, nullptr);
  return offset;
}

int BIG_locateoffset(const void* archive, int available, const char* name) {
  return BIG_locateoffsetz(archive, available, name);
}

const void* BIG_locatez(const void* archive, int available, const char* name) {
  if (!name) return nullptr;
  int offset = 0, size = 0;
  if (!BIG_locateentryz(archive, available, name, 0, &offset, &size)) return nullptr;
  // The directory's numbers have only been held to the int range so far; this holds them to the
  // bytes present before a pointer is formed.
  if (!BIG_entryfits(offset, size, available)) return nullptr;
  return static_cast<const uint8_t*>(archive) + offset;
}

const void* BIG_locate(const void* archive, int available, const char* name) {
  return BIG_locatez(archive, available, name);
}

char* BIG_name(const void* archive, int available, int index, char* out, int outSize) {
  if (!out || outSize <= 0) return nullptr;
  // Emptied before any lookup can fail, so out is a valid string on every later return.
  out[0] = 0;
  if (index < 0) return nullptr;
  const char* name = BIG_locateentryz(archive, available, nullptr, index, nullptr, nullptr);
  if (!name) return nullptr;
  const size_t n = std::strlen(name);
  // Longer names are cut to leave room for the terminator: "abcdef" with outSize 4 becomes "abc".
  const size_t keep = n < size_t(outSize - 1) ? n : size_t(outSize - 1);
  std::memcpy(out, name, keep);
  out[keep] = 0;
  return out;
}
