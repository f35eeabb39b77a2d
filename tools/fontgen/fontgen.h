// Rasterises outline fonts into bitmap fonts through FreeType.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/font/fontwriter.h"

namespace brisko::tools {

struct FontGenSpec {
  std::vector<std::string> faces;  // outline fonts, tried in order for each character
  std::vector<uint32_t> codes;     // characters to include
  // Font codes drawn with another character's outline (code, character).
  std::vector<std::pair<uint32_t, uint32_t>> aliases;
  int pixelSize = 16;              // the largest size tried; smaller ones until the page fits
  int minPixelSize = 8;
  int pageWidth = 256, pageHeight = 256;
  int bits = 8;                    // 4 or 8 bits per texel (palette indices)
  bool monoCells = false;          // fixed cellWidth x cellHeight grid, monospace advance
  int cellWidth = 8, cellHeight = 10;
  bool wideRecords = true;
  bool kerning = true;
  char magic[4] = {'F', 'N', 'T', 'G'};
  uint16_t format = 0x0161;
};

// False (with a message) when a face cannot be read or the glyphs do not fit.
bool GenerateFont(const FontGenSpec& plan, FontDesc* out, std::string* error);

// Characters of a UTF-8 text, each once, in order of appearance.
std::vector<uint32_t> CodesOf(const std::string& utf8);

}  // namespace brisko::tools
