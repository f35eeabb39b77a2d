// The shootout's identifier lists on arbitrary bytes, read as a database text
// up to its first NUL: never more than four identifiers, the rest "----",
// and every identifier four characters of the text with no separator in them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/minigameid.h"
#include "minigames/flight/dsencounter.h"
#include "minigames/flight/dstarget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  MGID ids[4];
  const int count = DSParseIdentifierList(text.c_str(), ids);
  if (count < 0 || count > 4) std::abort();
  const std::string read = text.substr(0, std::strlen(text.c_str())).substr(0, 31);
  for (int i = 0; i < 4; ++i) {
    if (i >= count) {
      if (!(ids[i] == DSEmptyID())) std::abort();
      continue;
    }
    const uint32_t v = static_cast<uint32_t>(ids[i].mCode);
    const char code[5] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v), '\0'};
    for (int c = 0; c < 4; ++c)
      if (code[c] == '\0' || code[c] == '/' || code[c] == ' ' || code[c] == ',') std::abort();
    if (read.find(code) == std::string::npos) std::abort();
  }
  MGID none[4];
  if (DSParseIdentifierList(nullptr, none) != 0) std::abort();
  return 0;
}
