/*
 * Lays a font out in one growing byte vector: header, glyph records, kerning pairs, then the
 * texture page. Kerning is grouped by glyph first, because each record stores its own run. The
 * header is filled in at the start, except for the offsets of the kerning table and the page and
 * the total size, which are patched in once known. Numbers are written big-endian, except for the
 * total size.
 */
#include "tools/font/fontwriter.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace brisko::tools {
namespace {

// Overwrites bytes in place, so the vector must already reach past the field. Bits above the low
// 16 are dropped.
void Be16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  b[at] = static_cast<uint8_t>(v >> 8);
  b[at + 1] = static_cast<uint8_t>(v);
}
void Be32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int k = 0; k < 4; ++k) b[at + k] = static_cast<uint8_t>(v >> (24 - 8 * k));
}
void BeF(std::vector<uint8_t>& b, size_t at, float f) { Be32(b, at, std::bit_cast<uint32_t>(f)); }
// Clamps where a plain cast would wrap: 200 becomes 127, not -56.
int8_t S8(int v) { return static_cast<int8_t>(v < -128 ? -128 : v > 127 ? 127 : v); }

}  // namespace

std::vector<uint8_t> WriteFont(const FontDesc& f) {
  std::vector<FontGlyph> glyphs = f.glyphs;
  // Sorts a copy, so the caller's order stays as it was.
  std::sort(glyphs.begin(), glyphs.end(), [](const FontGlyph& a, const FontGlyph& b) { return a.code < b.code; });
  const size_t rec = f.wideRecords ? 16 : 12;
  std::vector<uint8_t> b(128 + rec * glyphs.size(), 0);
  std::memcpy(b.data(), f.magic, 4);
  Be16(b, 8, f.format);
  Be16(b, 10, static_cast<uint32_t>(glyphs.size()));
  Be32(b, 12, f.wideRecords ? 0x40000u : 0u);
  b[18] = f.lineHeight1;
  b[19] = f.lineHeight2;
  Be32(b, 20, 128);
  Be32(b, 32, f.colour);
  Be32(b, 36, static_cast<uint32_t>(f.lineHeight1 + f.lineHeight2));
  BeF(b, 44, 1.0f);
  BeF(b, 56, 1.0f);
  BeF(b, 60, 1.0f);
  // The texel size as a fraction of the page, height before width: 32 gives 0.03125. An unset page
  // gives 0 and avoids a division by zero.
  BeF(b, 64, f.page.height ? 1.0f / f.page.height : 0.0f);
  BeF(b, 68, f.page.width ? 1.0f / f.page.width : 0.0f);
  Be32(b, 72, f.filtering);
  Be32(b, 76, f.depthMode);
  BeF(b, 80, f.extraAdvance);
  std::memcpy(&b[84], f.reserved, 40);

  // Kerning: wide fonts give each glyph its own run of pairs (grouped by the
  // following glyph); narrow fonts search one table by both codes.
  std::vector<FontKern> pairs;
  // Each run is (first pair, count), in glyph order. With pairs (0x41, 0x21) and (0x20, 0x41),
  // glyph 0x21 gets (0, 1) and glyph 0x41 gets (1, 1). Pairs whose following code has no glyph are
  // left out.
  std::vector<std::pair<uint32_t, uint32_t>> runs(glyphs.size(), {0, 0});
  for (size_t i = 0; i < glyphs.size(); ++i) {
    const uint32_t first = static_cast<uint32_t>(pairs.size());
    for (const FontKern& k : f.kerning)
      if (k.following == glyphs[i].code) pairs.push_back(k);
    runs[i] = {first, static_cast<uint32_t>(pairs.size()) - first};
  }
  for (size_t i = 0; i < glyphs.size(); ++i) {
    const FontGlyph& g = glyphs[i];
    const size_t at = 128 + rec * i;
    Be16(b, at, g.code);
    b[at + 2] = g.width;
    b[at + 3] = g.height;
    Be16(b, at + 4, g.u);
    Be16(b, at + 6, g.v);
    // The byte holds the advance clamped to -128..127; wide records repeat it in 16 bits at the
    // end.
    b[at + 8] = static_cast<uint8_t>(S8(g.advance));
    b[at + 9] = static_cast<uint8_t>(g.xOffset);
    b[at + 10] = static_cast<uint8_t>(g.yOffset);
    b[at + 11] = static_cast<uint8_t>(std::min<uint32_t>(runs[i].second, 255));
    if (f.wideRecords) {
      Be16(b, at + 12, runs[i].first);
      Be16(b, at + 14, static_cast<uint32_t>(static_cast<uint16_t>(g.advance)));
    }
  }
  b.resize((b.size() + 3) & ~size_t{3}, 0);
  const size_t kern = b.size();
  Be32(b, 24, static_cast<uint32_t>(kern));
  b.resize(kern + 4 + 4 * pairs.size(), 0);
  Be32(b, kern, static_cast<uint32_t>(pairs.size()));
  for (size_t i = 0; i < pairs.size(); ++i) {
    Be16(b, kern + 4 + 4 * i, pairs[i].previous);
    b[kern + 6 + 4 * i] = static_cast<uint8_t>(pairs[i].adjust);
    b[kern + 7 + 4 * i] = static_cast<uint8_t>(pairs[i].following);
  }
  // The page's pixel data lands on a 32-byte boundary.
  const size_t page = ((b.size() + 16 + 31) & ~size_t{31}) - 16;
  b.resize(page, 0);
  Be32(b, 28, static_cast<uint32_t>(page));
  const std::vector<uint8_t> chain = WriteShapeChain(f.page);
  b.insert(b.end(), chain.begin(), chain.end());
  b.resize((b.size() + 31) & ~size_t{31}, 0);
  // Taken after the last padding, so it covers the whole file.
  const uint32_t size = static_cast<uint32_t>(b.size());
  for (int k = 0; k < 4; ++k) b[4 + k] = static_cast<uint8_t>(size >> (8 * k));  // little-endian
  return b;
}

}  // namespace brisko::tools
