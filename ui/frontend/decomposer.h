// The reader of command strings: 'Verb?name=value&name=value', split in place.
// Every pointer it keeps points into the caller's string, which must stay
// unchanged while the decomposer is used.
#pragma once

#include <cstdint>

namespace Qip {

extern uint8_t g_nDecomposerArrayDelimiter;  // 0x7F

int HexDigitToInt(char digit);

class CmdDecomposer {
 public:
  static constexpr int kMaxPairs = 64;

  explicit CmdDecomposer(const char* command);

  // False when a name ran to the end of the string without a value, or a name
  // or value was too long to record; the pairs before it stay readable.
  bool FromBuffer(const char* command);

  const char* GetVerbPtr() const { return mpVerb; }
  int GetVerbLength() const { return mnVerbLength; }
  int GetPairCount() const { return mnPairs; }

  // The value with "%" escapes decoded, at most outSize - 1 bytes and a NUL;
  // the bytes written, or -1 (buffer untouched) when no pair has that name.
  int GetStringByName(const char* name, char* out, int outSize) const;
  // Older form: true only when the value has at least one character.
  bool GetStringByName(const char* name, char* out, int* length) const;
  // atoi of a value of at most 63 bytes; answers the value length, 0 for a
  // longer value and -1 for an absent name (output untouched for both).
  int GetIntByName(const char* name, int32_t* out) const;
  // Stores the first maxCount elements; answers how many the value holds.
  int GetIntArrayByName(const char* name, int32_t* out, int maxCount) const;

 private:
  struct Pair {
    const char* name;
    uint16_t nameLength;
    const char* value;
    uint16_t valueLength;
  };
  const Pair* Find(const char* name) const;

  const char* mpVerb = nullptr;
  int32_t mnVerbLength = 0;
  Pair mPairs[kMaxPairs];
  int32_t mnPairs = 0;
  uint32_t mnTotalLength = 0;
};

}  // namespace Qip
