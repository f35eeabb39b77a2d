/*
 * Converts text in both directions through two helpers that handle one unit at a time, Encode and
 * Decode. The four public loops differ in how they limit the output: ConvertUCS2TOUTF8 and
 * ConvertUTF8TOUCS2 take the size in bytes, UTF8ToUCS2 takes it in units, and UCS2ToUTF8 has no
 * limit.
 */
#include "ui/frontend/qiputil.h"

#include <cstring>

namespace {

// Must agree with Encode, since ConvertUCS2TOUTF8 checks the room with this and then writes with
// the other.
int EncodedSize(char16_t u) { return u < 0x80 ? 1 : (u < 0x800 ? 2 : 3); }

// 0x41 stays one byte, 0xE9 becomes C3 A9 and 0x20AC becomes E2 82 AC.
int Encode(char16_t u, char* out) {
  if (u < 0x80) {
    out[0] = static_cast<char>(u);
    return 1;
  }
  if (u < 0x800) {
    out[0] = static_cast<char>(0xC0 | (u >> 6));
    out[1] = static_cast<char>(0x80 | (u & 0x3F));
    return 2;
  }
  out[0] = static_cast<char>(0xE0 | (u >> 12));
  out[1] = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
  out[2] = static_cast<char>(0x80 | (u & 0x3F));
  return 3;
}

// One unit from at most remaining bytes: the bytes taken, 0 to stop.
int Decode(const unsigned char* s, int remaining, char16_t* out) {
  const unsigned c = s[0];
  if (c < 0x80) {
    *out = static_cast<char16_t>(c);
    return 1;
  }
  if ((c & 0xE0) == 0xC0) {
    if (remaining < 2) return 0;
    *out = static_cast<char16_t>(((c & 0x1F) << 6) | (s[1] & 0x3F));
    return 2;
  }
  if ((c & 0xF0) == 0xE0) {
    if (remaining < 3) return 0;
    *out = static_cast<char16_t>(((c & 0x0F) << 12) | ((s[1] & 0x3F) << 6) | (s[2] & 0x3F));
    return 3;
  }
  return 0;
}

}  // namespace

namespace Qip {

int ConvertUCS2TOUTF8(char* dst, const char16_t* src, int dstSize) {
  if (dst == nullptr || dstSize < 1) return 0;
  int written = 0;
  for (const char16_t* p = src; p != nullptr && *p != 0; ++p) {
    // ">=" keeps a byte for the NUL: with dstSize 4, a second two-byte character is refused
    // because 2 + 2 would fill the buffer.
    if (written + EncodedSize(*p) >= dstSize) break;
    written += Encode(*p, dst + written);
  }
  dst[written] = '\0';
  return written;
}

int ConvertUTF8TOUCS2(char16_t* dst, const char* src, int dstSize, int srcLength) {
  // 9 bytes hold 4 units, which is 3 characters and the terminator.
  const int capacity = dstSize / 2;
  if (dst == nullptr || capacity < 1) return 0;
  // A null source counts as empty, so dst still gets its terminator.
  const int length = src == nullptr ? 0 : (srcLength == -1 ? static_cast<int>(std::strlen(src)) : srcLength);
  const auto* s = reinterpret_cast<const unsigned char*>(src);
  int units = 0;
  for (int i = 0; i < length;) {
    if (units + 1 >= capacity) break;
    const int taken = Decode(s + i, length - i, &dst[units]);
    if (taken == 0) break;
    i += taken;
    ++units;
  }
  dst[units] = 0;
  return units;
}

}  // namespace Qip

int UCS2ToUTF8(const char16_t* src, int count, char* dst) {
  int written = 0;
  if (count == -1) {
    // The 0 unit is encoded and counted before the loop ends, so "ab" answers 3 here but 2 with
    // count 2, and the final NUL lands one byte further on.
    for (const char16_t* p = src;; ++p) {
      written += Encode(*p, dst + written);
      if (*p == 0) break;
    }
  } else {
    for (int i = 0; i < count; ++i) written += Encode(src[i], dst + written);
  }
  dst[written] = '\0';
  return written;
}

int UTF8ToUCS2(const char* src, int length, char16_t* dst, int dstUnits) {
  if (length < 0 || dst == nullptr || dstUnits < 1) return 0;
  const auto* s = reinterpret_cast<const unsigned char*>(src);
  int units = 0;
  // One unit stays reserved, so the 0 written after the loop always fits.
  for (int i = 0; i < length && units < dstUnits - 1;) {
    const int taken = Decode(s + i, length - i, &dst[units]);
    if (taken == 0) break;
    i += taken;
    ++units;
  }
  dst[units] = 0;
  return units;
}
