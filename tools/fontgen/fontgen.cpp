/*
 * Turns outline fonts into a FontDesc that WriteFont can store. GenerateFont starts at the largest
 * pixel size and steps down: at each size it renders all characters and places them, in fixed
 * cells or on shelves, until they fit. Only then does it copy the coverage into the page and build
 * the glyph records, kerning and palette. The faces keep the size set last, so the ascent and the
 * kerning belong to the size that fitted. CodesOf stands apart and turns text into a list of
 * characters.
 */
#include "tools/fontgen/fontgen.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <set>

namespace brisko::tools {
namespace {

// One rendered glyph, in pixels. left and top place the bitmap relative to the pen and the
// baseline, with top counted upwards; u and v are filled in later, when the glyph gets its place
// on the page.
struct Raster {
  uint32_t code;
  int w = 0, h = 0, left = 0, top = 0, advance = 0;
  std::vector<uint8_t> grey;  // w * h coverage
  int u = 0, v = 0;
};

// Texel (x, y) of a palette-index page in the graphics processor's tile order:
// 4-bit pages in 8 x 8 tiles, 8-bit pages in 8 x 4 tiles, rows of tiles left to right.
void PutTexel(std::vector<uint8_t>& page, int width, int bits, int x, int y, int value) {
  // Both tile shapes take 32 bytes, hence the one factor below. The width must be a multiple of 8,
  // or texels at the right edge land in the next row of tiles.
  const int tw = 8, th = bits == 4 ? 8 : 4;
  const int tilesPerRow = width / tw;
  // On an 8-bit page 256 wide, texel (10, 5) is in tile 1 * 32 + 1 = 33 at place 1 * 8 + 2 = 10,
  // which is byte 1066.
  const int tile = (y / th) * tilesPerRow + (x / tw);
  const int inTile = (y % th) * tw + (x % tw);
  if (bits == 8) {
    page[static_cast<size_t>(tile) * 32 + inTile] = static_cast<uint8_t>(value);
  } else {
    uint8_t& b = page[static_cast<size_t>(tile) * 32 + inTile / 2];
    // Two texels share a byte, the even one in the high half, so the other half must be kept.
    b = (inTile & 1) ? static_cast<uint8_t>((b & 0xF0) | (value & 0x0F)) : static_cast<uint8_t>((b & 0x0F) | (value << 4));
  }
}

// Owns the FreeType library and the opened faces, and hands out borrowed pointers. Pass it by
// reference: a copy would release the same handles a second time.
class Faces {
 public:
  ~Faces() {
    // Faces go before the library, because closing the library destroys the faces it still has.
    for (FT_Face f : faces_) FT_Done_Face(f);
    if (lib_) FT_Done_FreeType(lib_);
  }
  bool Open(const std::vector<std::string>& paths, std::string* error) {
    if (FT_Init_FreeType(&lib_) != 0) {
      *error = "FreeType does not start";
      return false;
    }
    // If one path fails, the faces opened before it stay in the list and the destructor releases
    // them.
    for (const std::string& p : paths) {
      FT_Face f;
      if (FT_New_Face(lib_, p.c_str(), 0, &f) != 0) {
        *error = "cannot read the font " + p;
        return false;
      }
      faces_.push_back(f);
    }
    return true;
  }
  bool SetSize(int px) {
    // A width of 0 tells FreeType to use the height for both.
    for (FT_Face f : faces_)
      if (FT_Set_Pixel_Sizes(f, 0, static_cast<FT_UInt>(px)) != 0) return false;
    return true;
  }
  // The face that holds the character, or null.
  FT_Face For(uint32_t code) const {
    // Index 0 means the face lacks the character, so the order of the paths is the order of
    // preference.
    for (FT_Face f : faces_)
      if (FT_Get_Char_Index(f, code) != 0) return f;
    return nullptr;
  }
  FT_Face First() const { return faces_.empty() ? nullptr : faces_[0]; }

 private:
  FT_Library lib_ = nullptr;
  std::vector<FT_Face> faces_;
};

// Renders every code at the size currently set, so SetSize must come first and at least one face
// must be open. It runs once per size tried and starts from an empty list. Codes found in no face
// are skipped, except 0x7F.
bool RenderAll(const Faces& faces, const std::vector<uint32_t>& codes,
               const std::vector<std::pair<uint32_t, uint32_t>>& aliases, std::vector<Raster>* out, int* ascent) {
  out->clear();
  // All glyphs share the first face's baseline, whichever face draws them. FreeType gives these
  // metrics in 1/64 pixel, so 1216 becomes 19.
  FT_Face first = faces.First();
  *ascent = static_cast<int>(first->size->metrics.ascender >> 6);
  for (uint32_t code : codes) {
    // An alias changes only the outline; the glyph keeps its own code. If a code is listed twice,
    // the last entry wins.
    uint32_t drawn = code;
    for (const auto& [c, ch] : aliases)
      if (c == code) drawn = ch;
    FT_Face f = faces.For(drawn);
    Raster r;
    r.code = code;
    if (f == nullptr) {
      if (code != 0x7F) continue;  // the fallback box is drawn by hand below
      // At 20 pixels per em the box is 10 wide and 13 high, with an advance of 12. It stands on
      // the baseline and only its border is inked.
      const int s = static_cast<int>(first->size->metrics.y_ppem);
      r.w = std::max(3, s / 2);
      r.h = std::max(4, s * 2 / 3);
      r.left = 1;
      r.top = r.h;
      r.advance = r.w + 2;
      r.grey.assign(static_cast<size_t>(r.w * r.h), 0);
      for (int y = 0; y < r.h; ++y)
        for (int x = 0; x < r.w; ++x)
          if (x == 0 || y == 0 || x == r.w - 1 || y == r.h - 1) r.grey[static_cast<size_t>(y * r.w + x)] = 255;
      out->push_back(r);
      continue;
    }
    if (FT_Load_Char(f, drawn, FT_LOAD_RENDER) != 0) return false;
    const FT_Bitmap& bm = f->glyph->bitmap;
    r.w = static_cast<int>(bm.width);
    r.h = static_cast<int>(bm.rows);
    r.left = f->glyph->bitmap_left;
    r.top = f->glyph->bitmap_top;
    // Rounds 1/64 pixels to the nearest whole: 544 (8.5 pixels) becomes 9.
    r.advance = static_cast<int>((f->glyph->advance.x + 32) >> 6);
    r.grey.resize(static_cast<size_t>(r.w * r.h));
    // Copied row by row because pitch, the distance between rows, can exceed the width. The copy
    // is needed since the face's next load overwrites this bitmap.
    for (int y = 0; y < r.h; ++y)
      for (int x = 0; x < r.w; ++x)
        r.grey[static_cast<size_t>(y * r.w + x)] = bm.buffer[y * bm.pitch + x];
    // A glyph without ink (a space) keeps its advance as a blank cell on the
    // baseline, so that a measured text counts the spaces it ends in: word wrap
    // measures each word with the space after it.
    if ((r.w == 0 || r.h == 0) && r.advance > 0) {
      r.w = r.advance;
      r.h = 1;
      r.left = 0;
      r.top = 1;
      r.grey.assign(static_cast<size_t>(r.w), 0);
    }
    out->push_back(r);
  }
  return true;
}

// Shelf packing with one texel of padding; false when the page is too small.
bool Pack(std::vector<Raster>& rs, int pw, int ph, int lineHeight) {
  // Each shelf is lineHeight tall whatever its glyphs measure. On a page 32 wide, glyphs of width
  // 10 go to x = 0 and 11; a third would need 22 + 11 = 33 and starts a new shelf.
  int x = 0, y = 0;
  for (Raster& r : rs) {
    // A new shelf cannot help a glyph wider than the page.
    if (r.w + 1 > pw) return false;
    if (x + r.w + 1 > pw) {
      x = 0;
      y += lineHeight + 1;
    }
    if (y + lineHeight > ph) return false;
    r.u = x;
    r.v = y;
    x += r.w + 1;
  }
  return true;
}

}  // namespace

std::vector<uint32_t> CodesOf(const std::string& s) {
  std::vector<uint32_t> out;
  std::set<uint32_t> seen;
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    uint32_t cp = c;
    size_t n = 1;
    // The lead byte gives the length: C3 A9 becomes 3 << 6 | 0x29 = 0xE9. A sequence cut off by
    // the end of the text falls through, and its bytes count as single characters.
    if (c >= 0xF0 && i + 3 < s.size()) { cp = (c & 7u) << 18 | (s[i + 1] & 63u) << 12 | (s[i + 2] & 63u) << 6 | (s[i + 3] & 63u); n = 4; }
    else if (c >= 0xE0 && i + 2 < s.size()) { cp = (c & 15u) << 12 | (s[i + 1] & 63u) << 6 | (s[i + 2] & 63u); n = 3; }
    else if (c >= 0xC0 && i + 1 < s.size()) { cp = (c & 31u) << 6 | (s[i + 1] & 63u); n = 2; }
    // Control characters such as line breaks get no glyph. 0x7F is left out too, so a caller who
    // wants the fallback box adds it.
    if (cp >= 0x20 && cp != 0x7F && seen.insert(cp).second) out.push_back(cp);
    i += n;
  }
  return out;
}

// Writes *out only once a layout has succeeded, so a failure leaves the caller's FontDesc
// unchanged.
bool GenerateFont(const FontGenSpec& plan, FontDesc* out, std::string* error) {
  Faces faces;
  if (!faces.Open(plan.faces, error)) return false;
  std::vector<uint32_t> codes = plan.codes;
  // unique removes only neighbours, so the sort must come first. It also sets the order of glyphs
  // on the page.
  std::sort(codes.begin(), codes.end());
  codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
  if (plan.bits != 4 && plan.bits != 8) {
    *error = "pages hold 4- or 8-bit texels";
    return false;
  }
  const int levels = plan.bits == 4 ? 16 : 256;
  std::vector<Raster> rs;
  int ascent = 0, lineHeight = 0, px = plan.pixelSize;
  // With sizes 16 down to 8, nine are tried before the error.
  for (;; --px) {
    if (px < plan.minPixelSize) {
      *error = "the glyphs do not fit on the page";
      return false;
    }
    if (!faces.SetSize(px) || !RenderAll(faces, codes, plan.aliases, &rs, &ascent)) {
      *error = "cannot render at the asked size";
      return false;
    }
    if (plan.monoCells) {
      lineHeight = plan.cellHeight;
      const int perRow = plan.pageWidth / plan.cellWidth;
      // A page of 96 x 120 with 8 x 10 cells has 12 * 12 = 144 places. The glyph count does not
      // depend on the pixel size, so trying a smaller one would be pointless.
      if (static_cast<int>(rs.size()) > perRow * (plan.pageHeight / plan.cellHeight)) {
        *error = "too many glyphs for the cell grid";
        return false;
      }
      // Every glyph must fit its cell at this size.
      bool fits = true;
      for (const Raster& r : rs) {
        const int top = ascent - r.top;
        fits &= r.w <= plan.cellWidth && top >= 0 && top + r.h <= plan.cellHeight;
      }
      // Cells fill row by row: with 12 per row and 8 x 10 cells, glyph 13 goes to (8, 10). If the
      // size did not fit, the next round works these out again.
      for (size_t i = 0; i < rs.size(); ++i) {
        rs[i].u = static_cast<int>(i % perRow) * plan.cellWidth;
        rs[i].v = static_cast<int>(i / perRow) * plan.cellHeight;
      }
      if (fits) break;
    } else {
      FT_Face first = faces.First();
      // The descender is negative below the baseline, so subtracting it adds: 19 and -5 pixels
      // give 24, plus 1.
      lineHeight = static_cast<int>((first->size->metrics.ascender - first->size->metrics.descender) >> 6) + 1;
      int tallest = 0;
      // Measures from the line's top to the glyph's bottom. The plain height counts too, for
      // glyphs that rise above the ascent.
      for (const Raster& r : rs) tallest = std::max(tallest, std::max(r.h, ascent - r.top + r.h));
      lineHeight = std::max(lineHeight, tallest);
      if (Pack(rs, plan.pageWidth, plan.pageHeight, lineHeight)) break;
    }
  }

  FontDesc& f = *out;
  f = FontDesc{};
  std::copy(plan.magic, plan.magic + 4, f.magic);
  f.format = plan.format;
  f.wideRecords = plan.wideRecords;
  f.lineHeight1 = static_cast<uint8_t>(std::min(lineHeight, 255));
  f.lineHeight2 = 0;
  // One byte per texel at 8 bits, half at 4: 96 x 120 at 4 bits takes 5760 bytes.
  std::vector<uint8_t> page(static_cast<size_t>(plan.pageWidth) * plan.pageHeight * plan.bits / 8, 0);
  for (const Raster& r : rs) {
    FontGlyph g;
    g.code = static_cast<uint16_t>(r.code);
    g.u = static_cast<uint16_t>(r.u);
    g.v = static_cast<uint16_t>(r.v);
    if (plan.monoCells) {
      // Whole cells: the glyph's offsets are baked into the cell.
      g.width = static_cast<uint8_t>(plan.cellWidth);
      g.height = static_cast<uint8_t>(plan.cellHeight);
      g.advance = plan.cellWidth;
      // Centres the glyph in its cell: width 5 in a cell of 8 starts at 1. dy puts it on the
      // common baseline.
      const int dx = std::max(0, (plan.cellWidth - r.w) / 2), dy = ascent - r.top;
      for (int y = 0; y < r.h; ++y)
        for (int x = 0; x < r.w; ++x) {
          const int cx = dx + x, cy = dy + y;
          // Coverage becomes a palette index by scaling: 128 with 16 levels gives 128 * 15 / 255 =
          // 7.
          if (cx < plan.cellWidth && cy >= 0 && cy < plan.cellHeight)
            PutTexel(page, plan.pageWidth, plan.bits, r.u + cx, r.v + cy,
                     r.grey[static_cast<size_t>(y * r.w + x)] * (levels - 1) / 255);
        }
    } else {
      g.width = static_cast<uint8_t>(r.w);
      g.height = static_cast<uint8_t>(r.h);
      g.advance = r.advance;
      g.xOffset = static_cast<int8_t>(std::clamp(r.left, -128, 127));
      // Counted downwards from the line's top, unlike FreeType's top, which counts up from the
      // baseline.
      g.yOffset = static_cast<int8_t>(std::clamp(ascent - r.top, -128, 127));
      for (int y = 0; y < r.h; ++y)
        for (int x = 0; x < r.w; ++x)
          PutTexel(page, plan.pageWidth, plan.bits, r.u + x, r.v + y,
                   r.grey[static_cast<size_t>(y * r.w + x)] * (levels - 1) / 255);
    }
    f.glyphs.push_back(g);
  }
  // Fixed cells keep one advance for all glyphs, so they take no pairs.
  if (plan.kerning && !plan.monoCells) {
    FT_Face first = faces.First();
    if (FT_HAS_KERNING(first)) {
      for (const Raster& a : rs)
        for (const Raster& b : rs) {
          // The kerning data belongs to the first face, so both glyphs must come from it. Codes
          // above 0x7E are passed over.
          if (a.code > 0x7E || b.code > 0x7E || faces.For(a.code) != first || faces.For(b.code) != first) continue;
          FT_Vector k;
          if (FT_Get_Kerning(first, FT_Get_Char_Index(first, a.code), FT_Get_Char_Index(first, b.code),
                             FT_KERNING_DEFAULT, &k) != 0)
            continue;
          // Converts from 1/64 pixel: -64 becomes -1. Pairs that round to 0 are not stored.
          const int adjust = static_cast<int>(std::lround(k.x / 64.0));
          if (adjust != 0) f.kerning.push_back({static_cast<uint16_t>(a.code), static_cast<uint16_t>(b.code),
                                                static_cast<int8_t>(std::clamp(adjust, -128, 127))});
        }
    }
  }
  // Palette indices: white with the coverage as alpha (8-8 intensity-alpha entries).
  f.page.name = "font";
  f.page.type = plan.bits == 4 ? 0x18 : 0x19;
  f.page.width = static_cast<uint16_t>(plan.pageWidth);
  f.page.height = static_cast<uint16_t>(plan.pageHeight);
  f.page.pixels = std::move(page);
  f.page.hasPalette = true;
  f.page.paletteType = 0x30;
  f.page.paletteColours = static_cast<uint16_t>(levels);
  // Undoes the scaling used for the texels: with 16 levels, index 7 has alpha 7 * 255 / 15 = 119,
  // and the last index is fully opaque.
  for (int i = 0; i < levels; ++i) {
    f.page.paletteEntries.push_back(static_cast<uint8_t>(i * 255 / (levels - 1)));  // alpha
    f.page.paletteEntries.push_back(0xFF);                                           // intensity
  }
  return true;
}

}  // namespace brisko::tools
