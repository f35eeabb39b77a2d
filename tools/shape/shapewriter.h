// Writes shape files (".gsh"): a directory of named images, each a chain of an
// image block, an optional palette, long name, comment and extra data.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace brisko::tools {

struct ShapeImage {
  std::string name;      // directory name, up to 4 characters
  std::string longName;  // empty: none
  uint8_t type = 0x19;
  uint16_t width = 0, height = 0;
  int mips = 0;                 // levels after the first (0-15)
  std::vector<uint8_t> pixels;  // every level, each on a 32-byte boundary (ShapeLevelOffset)
  bool hasPalette = false;
  uint8_t paletteType = 0x31;
  uint16_t paletteColours = 0;
  std::vector<uint8_t> paletteEntries;
  bool hasComment = false;
  std::vector<uint8_t> comment;
  bool hasExtra = false;
  std::vector<uint8_t> extra;
};

// Bits per pixel of a type code (15 counted as 16); 0 for unknown types.
int ShapeTypeBits(uint8_t type);
// Byte offset of mip level k inside the pixel data, and the whole data size.
uint32_t ShapeLevelOffset(uint8_t type, uint16_t width, uint16_t height, int level);
uint32_t ShapePixelBytes(uint8_t type, uint16_t width, uint16_t height, int mips);

// One image chain, starting with its image block at offset 0.
std::vector<uint8_t> WriteShapeChain(const ShapeImage& image);
// A whole file. Image blocks are placed 16 bytes past a 32-byte boundary, so
// their pixel data is 32-byte aligned when the file is.
std::vector<uint8_t> WriteShapeFile(const std::vector<ShapeImage>& images, const char* format = "G359");

}  // namespace brisko::tools
