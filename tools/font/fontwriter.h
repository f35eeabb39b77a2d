// Writes bitmap font files (".gfn"): a 128-byte header, the glyph table sorted
// by code, the kerning table and the texture page as a shape image block.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/shape/shapewriter.h"

namespace brisko::tools {

struct FontGlyph {
  uint16_t code = 0;
  uint8_t width = 0, height = 0;  // cell in texels
  uint16_t u = 0, v = 0;          // cell's top-left texel on the page
  int advance = 0;
  int8_t xOffset = 0, yOffset = 0;  // cell relative to the pen
};

struct FontKern {
  uint16_t previous = 0;
  uint16_t following = 0;
  int8_t adjust = 0;
};

struct FontDesc {
  char magic[4] = {'F', 'N', 'T', 'G'};
  uint16_t format = 0x0161;
  bool wideRecords = false;  // 16-byte records: kerning runs and 16-bit advances
  uint8_t lineHeight1 = 0, lineHeight2 = 0;
  uint32_t colour = 0xFFFFFFFFu;
  float extraAdvance = 0.0f;
  uint32_t filtering = 0;
  uint32_t depthMode = 0;
  uint8_t reserved[40] = {};
  std::vector<FontGlyph> glyphs;
  std::vector<FontKern> kerning;
  ShapeImage page;
};

std::vector<uint8_t> WriteFont(const FontDesc& font);

}  // namespace brisko::tools
