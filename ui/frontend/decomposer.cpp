/*
 * Splits a command string into a verb and name/value pairs, then answers lookups by name.
 * FromBuffer copies no text: it records where each name and value starts and how long it is, and
 * the getters reach those records through Find. Escapes are decoded and numbers converted only
 * when a getter asks, so parsing itself leaves values raw.
 */
#include "ui/frontend/decomposer.h"

#include <cstdlib>
#include <cstring>

#include "ui/frontend/qipmemory.h"

namespace Qip {

uint8_t g_nDecomposerArrayDelimiter = 0x7F;

// Subtracting 55 maps 'A' to 'F' onto 10 to 15: 'C' is 67, giving 12.
int HexDigitToInt(char digit) {
  const int c = static_cast<unsigned char>(digit);
  return (c >= '0' && c <= '9') ? c - '0' : c - 55;
}

CmdDecomposer::CmdDecomposer(const char* command) {
  std::memset(mPairs, 0, sizeof mPairs);
  FromBuffer(command);
}

bool CmdDecomposer::FromBuffer(const char* command) {
  mpVerb = command != nullptr ? command : "";
  mnPairs = 0;
  mnVerbLength = 0;
  const size_t total = std::strlen(mpVerb);
  mnTotalLength = static_cast<uint32_t>(total);
  const char* s = mpVerb;
  // A "?" in the first place is part of the verb.
  const char* q = total > 1 ? std::strchr(s + 1, '?') : nullptr;
  // Without a "?" the whole text is the verb; having no pairs still counts as success.
  if (q == nullptr) {
    mnVerbLength = static_cast<int32_t>(total);
    return true;
  }
  mnVerbLength = static_cast<int32_t>(q - s);
  const char* p = q + 1;
  // An "=" or "&" separates only when another character follows it. "Go?a=1&b=2" gives a=1 and
  // b=2, while "Go?a=" finds no separator and fails with no pair recorded. Parsing stops after 64
  // pairs and still answers true.
  while (mnPairs < kMaxPairs) {
    const char* name = p;
    while (*p != '\0' && !(*p == '=' && p[1] != '\0')) ++p;
    if (*p == '\0') return false;
    const size_t nameLength = static_cast<size_t>(p - name);
    ++p;
    const char* value = p;
    while (*p != '\0' && !(*p == '&' && p[1] != '\0')) ++p;
    const size_t valueLength = static_cast<size_t>(p - value);
    // Pair keeps lengths in 16 bits, so this test must come before the casts, which would
    // otherwise cut a longer length short.
    if (nameLength > UINT16_MAX || valueLength > UINT16_MAX) {
      DebugPrint("<< QIP >> command pair too long (name %zu, value %zu bytes); the rest is ignored\n", nameLength,
                 valueLength);
      return false;
    }
    mPairs[mnPairs++] =
        Pair{name, static_cast<uint16_t>(nameLength), value, static_cast<uint16_t>(valueLength)};
    if (*p == '\0') return true;
    ++p;
  }
  return true;
}

// Stored names have no terminator, so lengths must match before the bytes are compared. Of
// duplicate names the first one wins.
const CmdDecomposer::Pair* CmdDecomposer::Find(const char* name) const {
  if (name == nullptr) return nullptr;
  const size_t n = std::strlen(name);
  for (int i = 0; i < mnPairs; ++i)
    if (mPairs[i].nameLength == n && std::memcmp(mPairs[i].name, name, n) == 0) return &mPairs[i];
  return nullptr;
}

// A result of 0 can mean an empty value, an unusable buffer or a failed allocation; only -1 tells
// that the name is absent.
int CmdDecomposer::GetStringByName(const char* name, char* out, int outSize) const {
  const Pair* pair = Find(name);
  if (pair == nullptr) return -1;
  if (out == nullptr || outSize < 1) return 0;
  const int length = pair->valueLength;
  char* temp = static_cast<char*>(Allocate(static_cast<size_t>(length) + 1, "qipdecomposertemp"));
  if (temp == nullptr) {
    out[0] = '\0';
    return 0;
  }
  std::memcpy(temp, pair->value, static_cast<size_t>(length));
  temp[length] = '\0';
  int written = 0;
  for (int i = 0; i < length && written < outSize - 1;) {
    // A "%" without two characters after it is text as it stands.
    if (temp[i] == '%' && i + 2 < length) {
      // "a%26b" becomes "a&b": 2 * 16 + 6 is 38, the code of "&", and three bytes are written.
      out[written++] = static_cast<char>(HexDigitToInt(temp[i + 1]) * 16 + HexDigitToInt(temp[i + 2]));
      i += 3;
    } else {
      out[written++] = temp[i++];
    }
  }
  out[written] = '\0';
  Free(temp);
  return written;
}

// On entry *length is the size of out; on return it holds the bytes written, or -1 for an absent
// name.
bool CmdDecomposer::GetStringByName(const char* name, char* out, int* length) const {
  DebugPrint("<< QIP >> bool GetStringByName( const char *name, char *out_value, int *pLen ) const deprecated\n");
  if (length == nullptr) return false;
  *length = GetStringByName(name, out, *length);
  return *length > 0;
}

int CmdDecomposer::GetIntByName(const char* name, int32_t* out) const {
  const Pair* pair = Find(name);
  if (pair == nullptr) return -1;
  // 63 bytes and the NUL fill text exactly. An empty value also returns 0, but it stores 0 in
  // *out.
  if (pair->valueLength >= 64) return 0;
  char text[64];
  std::memcpy(text, pair->value, pair->valueLength);
  text[pair->valueLength] = '\0';
  if (out != nullptr) *out = std::atoi(text);
  return pair->valueLength;
}

int CmdDecomposer::GetIntArrayByName(const char* name, int32_t* out, int maxCount) const {
  const Pair* pair = Find(name);
  if (pair == nullptr) return -1;
  constexpr int kElementChars = 63;
  char element[kElementChars + 1];
  int used = 0;
  int count = 0;
  const char delimiter = static_cast<char>(g_nDecomposerArrayDelimiter);
  // The character after the value (its "&" or the string's end) closes the last element.
  for (int i = 0; i <= pair->valueLength; ++i) {
    const char c = pair->value[i];
    // With the delimiter between them, 3 and 5 are stored as two elements. An empty value still
    // closes one element, which reads as 0.
    if (c == delimiter || c == '&' || c == '\0') {
      element[used] = '\0';
      if (out != nullptr && count < maxCount) out[count] = std::atoi(element);
      // Counting goes on past maxCount, so a caller can tell that its array was too small.
      ++count;
      used = 0;
    } else if (used < kElementChars) {
      element[used++] = c;
    }
  }
  return count;
}

}  // namespace Qip
