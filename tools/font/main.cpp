// fonttool: lists what a bitmap font file holds.
//
//   fonttool FONT.gfn
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

// Does no range check: at + 3 must lie inside b. main tests for 128 bytes before it reads header
// fields.
uint32_t Be32(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<uint32_t>(b[at]) << 24 | static_cast<uint32_t>(b[at + 1]) << 16 |
         static_cast<uint32_t>(b[at + 2]) << 8 | b[at + 3];
}
uint32_t Be16(const std::vector<uint8_t>& b, size_t at) { return static_cast<uint32_t>(b[at]) << 8 | b[at + 1]; }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fonttool FONT.gfn\n");
    return 2;
  }
  // A file that does not open reads as empty and is turned away by the size test below.
  std::ifstream f(argv[1], std::ios::binary);
  const std::vector<uint8_t> b{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
  if (b.size() < 128) {
    std::fprintf(stderr, "fonttool: %s is not a font\n", argv[1]);
    return 1;
  }
  // This flag sets both the record length and where the advance is read from.
  const bool wide = Be32(b, 12) & 0x40000u;
  const uint32_t count = Be16(b, 10), glyphs = Be32(b, 20), rec = wide ? 16 : 12;
  std::printf("%u glyphs (%s records), line height %u + %u, kerning at 0x%x, page at 0x%x\n", count,
              wide ? "16-byte" : "12-byte", b[18], b[19], Be32(b, 24), Be32(b, 28));
  // A count larger than the file can hold ends the list early: with 12-byte records from offset
  // 128, a file of 150 bytes shows one glyph.
  for (uint32_t i = 0; i < count && glyphs + rec * (i + 1) <= b.size(); ++i) {
    const size_t at = glyphs + rec * i;
    // The casts restore the sign: 0xFFFF in a wide record prints as -1.
    const int advance = wide ? static_cast<int16_t>(Be16(b, at + 14)) : static_cast<int8_t>(b[at + 8]);
    std::printf("U+%04X %2ux%-2u at (%3u,%3u) advance %3d offset (%d,%d) kern %u\n", Be16(b, at), b[at + 2],
                b[at + 3], Be16(b, at + 4), Be16(b, at + 6), advance, static_cast<int8_t>(b[at + 9]),
                static_cast<int8_t>(b[at + 10]), b[at + 11]);
  }
  return 0;
}
