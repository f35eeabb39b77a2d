// Font table and font list files of arbitrary bytes through the dynamic-text
// renderer's readers: rows and names are read or left out, never read past
// the file, and a full table refuses the rest.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ui/frontend/vizohalxfont.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An exact copy, so that a read past the end is seen.
  std::vector<char> text(data, data + size);
  const int n = static_cast<int>(size);
  VizoZFParseFontTable(text.data(), n);
  for (int i = 0; i < VizoZFFontTableSize(); ++i) {
    const VizoFontTableRow* r = VizoZFFontTableRow(i);
    volatile size_t sink = 0;
    for (const char* p = r->movieFont; *p != 0; ++p) sink = sink + 1;
    for (const char* p = r->bitmapFont; *p != 0; ++p) sink = sink + 1;
  }
  VizoZFClearFontTable();
  int names = 0;
  VizoZFParseFontList(text.data(), n, [](const char*, void* user) { ++*static_cast<int*>(user); }, &names);
  return 0;
}
