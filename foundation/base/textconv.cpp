// 8-bit <-> UCS-2 text conversion.
#include "foundation/base/textconv.h"

#include <cstdint>

void AsciiToUni(char16_t* dst, const char* src, int len) {
  if (len <= 0) return;
  int n = 0;
  while (n < len - 1 && src[n] != '\0') {
    // The step through unsigned char prevents sign extension where char is signed: 0xE9 must
    // become 0x00E9, not 0xFFE9.
    dst[n] = static_cast<char16_t>(static_cast<unsigned char>(src[n]));
    ++n;
  }
  dst[n] = 0;
}

void UniToAscii(char* dst, const char16_t* src, int len) {
  if (len <= 0) return;
  int n = 0;
  while (n < len - 1 && src[n] != 0) {
    dst[n] = src[n] < 256 ? static_cast<char>(src[n]) : '?';
    ++n;
  }
  dst[n] = '\0';
}

void Utf8ToUni(char16_t* out, const char* in, int max) {
  if (out == nullptr || max <= 0) return;
  int n = 0;
  const unsigned char* s = reinterpret_cast<const unsigned char*>(in ? in : "");
  while (*s && n < max - 1) {
    // The lead byte gives the count of further bytes and the top bits. E2 82 AC starts with c = 2,
    // then 0x82, then 0x20AC.
    uint32_t c = *s;
    int extra = 0;
    if (c >= 0xF0 && c < 0xF8) extra = 3, c &= 0x07;
    else if (c >= 0xE0) extra = 2, c &= 0x0F;
    else if (c >= 0xC0) extra = 1, c &= 0x1F;
    else if (c >= 0x80) extra = -1;
    ++s;
    for (int i = 0; i < extra; ++i) {
      // The offending byte is not consumed, so it is read again as the start of the next
      // character. The terminator fails this test too, which keeps the loop inside the text.
      if ((*s & 0xC0) != 0x80) {
        extra = -1;
        break;
      }
      c = (c << 6) | (*s++ & 0x3F);
    }
    out[n++] = (extra < 0 || c > 0xFFFF) ? u'?' : static_cast<char16_t>(c);
  }
  out[n] = 0;
}

void UniToUtf8(char* out, const char16_t* in, int max) {
  if (out == nullptr || max <= 0) return;
  int n = 0;
  for (const char16_t* s = in ? in : u""; *s; ++s) {
    const uint32_t c = *s;
    char buf[3];
    int len;
    if (c < 0x80) {
      buf[0] = static_cast<char>(c), len = 1;
    } else if (c < 0x800) {
      buf[0] = static_cast<char>(0xC0 | (c >> 6)), buf[1] = static_cast<char>(0x80 | (c & 0x3F)), len = 2;
    } else {
      buf[0] = static_cast<char>(0xE0 | (c >> 12)), buf[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      buf[2] = static_cast<char>(0x80 | (c & 0x3F)), len = 3;
    }
    // With max 3, a three-byte character does not fit beside the terminator, so nothing of it is
    // written and the text ends there.
    if (n + len > max - 1) break;
    for (int i = 0; i < len; ++i) out[n++] = buf[i];
  }
  out[n] = 0;
}
