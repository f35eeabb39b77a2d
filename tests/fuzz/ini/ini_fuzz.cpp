// INI text on arbitrary bytes: every lookup scans the text and hands back a
// value, never reading past the text it was given.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "foundation/base/CString.h"
#include "foundation/base/inifile.h"
#include "tests/support/fuzz_memory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = FuzzBringUpMemory();
  (void)ready;
  if (size > (1u << 16)) return 0;
  IniFile ini;
  if (ini.LoadText("fuzz.ini", reinterpret_cast<const char*>(data), static_cast<int>(size)) != 0) return 0;
  static const char* const kSections[] = {nullptr, "main", "other", "", "broken"};
  static const char* const kKeys[] = {"region", "productcode", "parentallock", "key", "last", ""};
  for (const char* section : kSections)
    for (const char* key : kKeys) {
      const CString value = ini.GetParamValue(section, key);
      if (std::strlen(value.c_str()) > size) __builtin_trap();
    }
  // A key taken from the text itself, so values are found as well as missed.
  const std::string text(reinterpret_cast<const char*>(data), size);
  const size_t eq = text.find('=');
  if (eq != std::string::npos && eq > 0) {
    const size_t start = text.rfind('\n', eq - 1);
    const std::string key = text.substr(start == std::string::npos ? 0 : start + 1,
                                        eq - (start == std::string::npos ? 0 : start + 1));
    (void)ini.GetParamValue(nullptr, key.c_str());
  }
  return 0;
}
