// The requirement strings on arbitrary bytes: the input is a 32-bit
// little-endian index length, the index "string.idx", then a string file.
// Both are adopted or refused; every string handed out lies inside the string
// file or is the key itself.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "foundation/system/loctable.h"
#include "platform/requirements/TRCLocale.h"
#include "tests/fuzz/trcsave/trc_fuzz_library.h"

namespace {

void Use(const char16_t* s, const char* key) {
  const auto* b = reinterpret_cast<const uint8_t*>(s);
  const auto* table = static_cast<const uint8_t*>(TRCLocale::stringDatabase);
  if (table != nullptr && b >= table && b < table + TRCLocale::stringDatabaseSize) {
    if (b + 2 * (size_t(USTR_length(s)) + 1) > table + TRCLocale::stringDatabaseSize) __builtin_trap();
    return;
  }
  for (size_t i = 0;; ++i) {  // the fallback: the key, widened
    if (s[i] != char16_t(int16_t(static_cast<signed char>(key[i])))) __builtin_trap();
    if (key[i] == '\0') return;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gInitInfo.New = trcfuzz::HeapNew;
  gInitInfo.Delete = trcfuzz::HeapDelete;
  gInitInfo.AllocAlign = trcfuzz::HeapAlign;
  if (size < 4 || size > (1u << 20)) return 0;
  uint32_t indexSize = 0;
  std::memcpy(&indexSize, data, 4);
  if (indexSize > size - 4) indexSize = uint32_t(size - 4);
  const uint32_t fileSize = uint32_t(size - 4 - indexSize);
  // Exactly sized copies, so a read past either end is caught.
  void* index = trcfuzz::HeapNew(indexSize);
  void* file = trcfuzz::HeapNew(fileSize);
  std::memcpy(index, data + 4, indexSize);
  std::memcpy(file, data + 4 + indexSize, fileSize);
  TRCLocale::stringIndex = TRCLocale::stringDatabase = nullptr;
  TRCLocale::AdoptIndex(index, indexSize, "fuzz");
  TRCLocale::AdoptStringFile(file, fileSize, "fuzz");
  TRCLocale* loc = TRCLocale::GetLoc();
  static const char* const kKeys[] = {"TRC_YES", "TRC_NO", "TRC_CONTINUE", "", "abc", "TRC_\xC3\xA9"};
  for (const char* key : kKeys) Use(loc->GetWideLocalizedString(key), key);
  trcfuzz::HeapDelete(TRCLocale::stringIndex);
  trcfuzz::HeapDelete(TRCLocale::stringDatabase);
  TRCLocale::stringIndex = TRCLocale::stringDatabase = nullptr;
  return 0;
}
