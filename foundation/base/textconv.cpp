// 8-bit <-> UCS-2 text conversion.
#include "foundation/base/textconv.h"

void AsciiToUni(char16_t* dst, const char* src, int len) {
  if (len <= 0) return;
  int n = 0;
  while (n < len - 1 && src[n] != '\0') {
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
