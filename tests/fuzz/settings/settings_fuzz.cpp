// The settings file's parser on arbitrary text: it warns and goes on, every kept
// value names a line of the text, and every warning is one line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "sdk/host/options/options.h"
#include "sdk/host/options/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  HostSettingsFile file;
  file.path = "fuzz.ini";
  HostOptions options;
  std::vector<std::pair<int, std::string>> warnings;
  HostSettingsParse(text, file, options, warnings);
  int lines = 1;
  for (char c : text) lines += c == '\n';
  for (const auto& [key, value] : file.values) {
    if (key.empty() || value.line < 1 || value.line > lines) std::abort();
  }
  for (const auto& [line, w] : warnings) {
    if (line < 1 || line > lines || w.rfind("brisko: fuzz.ini:", 0) != 0) std::abort();
  }
  return 0;
}
