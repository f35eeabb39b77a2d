// The builder of reply strings: name=value pairs joined by "&", reserved
// characters of values escaped, arrays after the plain pairs.
#pragma once

#include <cstdint>

namespace Qip {

extern uint8_t g_nComposerArrayDelimiter;  // 0x7F

extern const char SYM_SEP[];     // "&"
extern const char SYM_ASSIGN[];  // "="
// Each reserved character and its escape, in the order they are tested.
struct ReservedChar {
  char c;
  const char* escape;
};
extern const ReservedChar RESERVED_CHAR[4];

class CmdComposer {
 public:
  static constexpr int kMaxArrays = 16;
  static constexpr unsigned kNoArray = 0xFFFF;

  CmdComposer(int initialSize, int arraySize);
  virtual ~CmdComposer();
  CmdComposer(const CmdComposer&) = delete;
  CmdComposer& operator=(const CmdComposer&) = delete;

  void SetStringByName(const char* name, const char* value);
  void SetStringByName(const char* name, const char16_t* value);
  void SetIntByName(const char* name, int32_t value);

  // The slot of a new array, or kNoArray when all 16 are taken.
  unsigned CreateArray(const char* name);
  bool AddIntToArray(unsigned slot, int32_t value);
  bool AddFloatToArray(unsigned slot, float value);
  bool AddStringToArray(unsigned slot, const char* text);
  bool AddStringToArray(unsigned slot, const char16_t* text);

  // Appends the pending arrays and returns the reply; it lives as long as the
  // composer.
  const char* ReleaseBuffer();

 private:
  struct Array {
    char* buffer;
    int32_t capacity;
    int32_t used;
    int32_t elements;
  };
  // Grows (doubling) so that need more bytes and the NUL fit; false when out of memory.
  bool Reserve(int need);
  bool ReserveArray(Array& a, int need);
  // Appends one plain pair whose value text is already escaped.
  void AppendPair(const char* name, const char* value, int valueLength, int need);
  Array* Pending(unsigned slot);

  char* mpText = nullptr;
  int32_t mnCapacity = 0;
  int32_t mnUsed = 0;
  Array mArrays[kMaxArrays] = {};
  int32_t mnInitialSize;
  int32_t mnArraySize;
};

}  // namespace Qip
