// A bitmap font for the front end's benchmarks: 16-pixel cells, narrow Latin
// and square Japanese advances, and the font table row "Body" 16 naming it.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "tools/font/fontwriter.h"

namespace febench {

inline std::vector<uint8_t> Font(const std::u16string& codes) {
  brisko::tools::FontDesc d;
  d.lineHeight1 = 16;
  for (char16_t c : codes) {
    brisko::tools::FontGlyph g;
    g.code = c;
    g.width = 12;
    g.height = 16;
    g.advance = c < 0x100 ? 9 : 16;
    d.glyphs.push_back(g);
  }
  d.page.name = "page";
  d.page.type = 0x11;
  d.page.width = 16;
  d.page.height = 16;
  d.page.pixels.assign(256, 0xFF);
  return brisko::tools::WriteFont(d);
}

// Printable ASCII and every character of the texts, sorted.
inline std::u16string Codes(const std::vector<std::u16string>& texts) {
  std::u16string codes;
  for (char16_t c = 0x20; c < 0x7F; ++c) codes += c;
  for (const std::u16string& t : texts)
    for (char16_t c : t)
      if (c >= 0x7F && codes.find(c) == std::u16string::npos) codes += c;
  std::sort(codes.begin(), codes.end());
  return codes;
}

constexpr char kFontTable[] = "Body,16,body,16,0,0,1,1,0,0,1\r\n";

}  // namespace febench
