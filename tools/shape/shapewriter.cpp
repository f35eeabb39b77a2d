/*
 * Serialises images into a shape file held in memory. Each image becomes a chain of blocks whose
 * first word carries a type code in the top byte and the distance to the next block in the low 24
 * bits. Because those distances are relative, a chain is built on its own and then copied to its
 * place behind the header and directory, which hold absolute offsets. Numbers are big-endian
 * except the file size at offset 4. The size functions must agree with the layout of the pixel
 * data the caller supplies.
 */
#include "tools/shape/shapewriter.h"

#include <cstring>

namespace brisko::tools {
namespace {

void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  b[at] = static_cast<uint8_t>(v >> 24);
  b[at + 1] = static_cast<uint8_t>(v >> 16);
  b[at + 2] = static_cast<uint8_t>(v >> 8);
  b[at + 3] = static_cast<uint8_t>(v);
}
void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v >> 8);
  b[at + 1] = static_cast<uint8_t>(v);
}
size_t Align(size_t v, size_t a) { return (v + a - 1) / a * a; }

// Keeps the type byte at `from` and fills the low 24 bits, so the type must be written first:
// Put32 would wipe the link. For type 0x19 at 0 and a next block at 2080 the word becomes
// 0x19000820. The last block keeps a distance of 0.
void Link(std::vector<uint8_t>& b, size_t from, size_t to) {
  const uint32_t word = (static_cast<uint32_t>(b[from]) << 24) |
                        (static_cast<uint32_t>(to - from) & 0x00FFFFFFu);
  Put32(b, from, word);
}

}  // namespace

// The top bit of the code is ignored, so 0x99 counts as 0x19.
int ShapeTypeBits(uint8_t type) {
  switch (type & 0x7F) {
    case 0x10: case 0x18: case 0x1E: return 4;
    case 0x11: case 0x12: case 0x19: return 8;
    case 0x13: case 0x14: case 0x15: case 0x1A: case 0x30: case 0x31: case 0x32: return 16;
    case 0x16: case 0x33: return 32;
    default: return 0;
  }
}

// Bytes of levels 0 .. last; with startOfLast, the offset at which level `last`
// begins instead (each level after the first starts on a 32-byte boundary).
static uint32_t LevelBytes(uint8_t type, uint16_t width, uint16_t height, int last, bool startOfLast) {
  const uint32_t bits = static_cast<uint32_t>(ShapeTypeBits(type));
  uint32_t total = 0;
  for (int k = 0; k <= last; ++k) {
    // Padding goes in front of a level, never after the last one. An 8-bit 4 x 4 image with one
    // further level has 16 bytes, a gap up to 32, then 2 x 2 = 4 bytes: level 1 starts at 32 and
    // the total is 36.
    if (total != 0) total = static_cast<uint32_t>(Align(total, 32));
    if (startOfLast && k == last) break;
    const uint32_t w = (width >> k) > 1 ? (width >> k) : 1;
    const uint32_t h = (height >> k) > 1 ? (height >> k) : 1;
    // Rows are rounded up to whole bytes: 5 pixels of 4 bits take 3 bytes.
    total += (bits * w + 7) / 8 * h;
    // Nothing follows a 1 x 1 level, so a larger level count adds no bytes.
    if (w == 1 && h == 1) break;
  }
  return total;
}

uint32_t ShapeLevelOffset(uint8_t type, uint16_t width, uint16_t height, int level) {
  return LevelBytes(type, width, height, level, true);
}

uint32_t ShapePixelBytes(uint8_t type, uint16_t width, uint16_t height, int mips) {
  return LevelBytes(type, width, height, mips, false);
}

std::vector<uint8_t> WriteShapeChain(const ShapeImage& im) {
  std::vector<uint8_t> b(16, 0);
  Put32(b, 0, static_cast<uint32_t>(im.type) << 24);
  Put16(b, 4, im.width);
  Put16(b, 6, im.height);
  Put32(b, 12, 0x20000000u | (static_cast<uint32_t>(im.mips & 15) << 12));
  const uint32_t need = ShapePixelBytes(im.type, im.width, im.height, im.mips);
  std::vector<uint8_t> px = im.pixels;
  // Short pixel data is padded with zeros to the computed size; longer data is kept whole.
  px.resize(need > px.size() ? need : px.size(), 0);
  b.insert(b.end(), px.begin(), px.end());
  size_t prev = 0;
  if (im.hasPalette) {
    // The chain lands 16 bytes past a 32-byte boundary in the file, so a palette block aligned
    // here has its entries, 16 bytes further on, on a 32-byte boundary of the file.
    const size_t at = Align(b.size(), 32);
    b.resize(at + 16, 0);
    Put32(b, at, static_cast<uint32_t>(im.paletteType) << 24);
    Put16(b, at + 4, im.paletteColours);
    Put16(b, at + 6, 1);
    Put32(b, at + 12, 0x20000000u);
    std::vector<uint8_t> e = im.paletteEntries;
    // Cut or zero-filled to exactly the declared count: 256 colours of type 0x31 take 512 bytes.
    e.resize(static_cast<size_t>(im.paletteColours) * ShapeTypeBits(im.paletteType) / 8, 0);
    b.insert(b.end(), e.begin(), e.end());
    Link(b, prev, at);
    prev = at;
  }
  if (!im.longName.empty()) {
    const size_t at = Align(b.size(), 4);
    b.resize(at + 4, 0);
    Put32(b, at, 0x70u << 24);
    b.insert(b.end(), im.longName.begin(), im.longName.end());
    b.push_back(0);
    Link(b, prev, at);
    prev = at;
  }
  if (im.hasComment) {
    const size_t at = Align(b.size(), 4);
    b.resize(at + 8, 0);
    Put32(b, at, 0x6Fu << 24);
    Put32(b, at + 4, static_cast<uint32_t>(im.comment.size()));
    b.insert(b.end(), im.comment.begin(), im.comment.end());
    Link(b, prev, at);
    prev = at;
  }
  if (im.hasExtra) {
    const size_t at = Align(b.size(), 4);
    b.resize(at + 16, 0);
    Put32(b, at, 0x69u << 24);
    Put16(b, at + 6, 16);
    b.insert(b.end(), im.extra.begin(), im.extra.end());
    Link(b, prev, at);
  }
  b.resize(Align(b.size(), 4), 0);
  return b;
}

std::vector<uint8_t> WriteShapeFile(const std::vector<ShapeImage>& images, const char* format) {
  std::vector<uint8_t> b(16 + 8 * images.size(), 0);
  std::memcpy(b.data(), "SHPG", 4);
  Put32(b, 8, static_cast<uint32_t>(images.size()));
  for (int i = 0; i < 4 && format[i] != 0; ++i) b[12 + i] = static_cast<uint8_t>(format[i]);
  for (size_t i = 0; i < images.size(); ++i) {
    // Finds the next offset that leaves remainder 16 when divided by 32. With one image the
    // directory ends at 24: 24 + 16 rounds up to 64, less 16 gives 48, and the pixels start at 64.
    size_t at = Align(b.size() + 16, 32) - 16;
    b.resize(at, 0);
    const std::vector<uint8_t> chain = WriteShapeChain(images[i]);
    b.insert(b.end(), chain.begin(), chain.end());
    const std::string& n = images[i].name;
    for (size_t k = 0; k < 4 && k < n.size(); ++k) b[16 + 8 * i + k] = static_cast<uint8_t>(n[k]);
    Put32(b, 16 + 8 * i + 4, static_cast<uint32_t>(at));
  }
  // Taken last, once every chain is in, so that it covers the whole file.
  const uint32_t size = static_cast<uint32_t>(b.size());
  for (int k = 0; k < 4; ++k) b[4 + k] = static_cast<uint8_t>(size >> (8 * k));  // little-endian
  return b;
}

}  // namespace brisko::tools
