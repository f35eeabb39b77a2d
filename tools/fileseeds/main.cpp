// fileseeds: writes the seed corpora of the fuzz targets with the disc writers,
// one folder per target.
//
//   fileseeds OUTDIR
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tools/big/big.h"
#include "tools/font/fontwriter.h"
#include "tools/fileseeds/chunkstream.h"
#include "tools/loc/locwriter.h"
#include "tools/markers/markers.h"
#include "tools/shape/shapewriter.h"

namespace {

namespace fs = std::filesystem;
namespace tl = brisko::tools;
using Bytes = std::vector<uint8_t>;

// Put resolves every path against this folder, so main sets it before writing the first seed.
fs::path gOut;

// Creates the target's folder on first use and replaces a seed of the same name. The stream is a
// temporary, so the file is closed by the end of the statement.
void Put(const std::string& target, const std::string& name, const Bytes& bytes) {
  fs::create_directories(gOut / target);
  std::ofstream(gOut / target / name, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}
void PutText(const std::string& target, const std::string& name, const std::string& text) {
  Put(target, name, Bytes(text.begin(), text.end()));
}

// The pixel buffer is sized by ShapePixelBytes from the same type, size and mip count that the
// image carries, so the fields and the data agree.
tl::ShapeImage Image(const std::string& name, uint8_t type, uint16_t w, uint16_t h, int mips = 0) {
  tl::ShapeImage im;
  im.name = name;
  im.type = type;
  im.width = w;
  im.height = h;
  im.mips = mips;
  im.pixels.resize(tl::ShapePixelBytes(type, w, h, mips));
  // A repeatable pattern instead of zeros: byte 36 is 252 and byte 37 wraps to 3. As 7 is odd, it
  // repeats only after 256 bytes.
  for (size_t i = 0; i < im.pixels.size(); ++i) im.pixels[i] = uint8_t(i * 7);
  return im;
}
tl::ShapeImage Paletted(const std::string& name, uint8_t type, uint16_t w, uint16_t h, uint8_t paletteType) {
  tl::ShapeImage im = Image(name, type, w, h);
  im.hasPalette = true;
  im.paletteType = paletteType;
  // The palette length follows the image type: 16 colours for 0x18, 256 for any other type passed
  // in.
  im.paletteColours = type == 0x18 ? 16 : 256;
  // Entries take 4 bytes for palette type 0x33 and 2 otherwise, so 256 colours of type 0x31 fill
  // 512 bytes.
  im.paletteEntries.resize(size_t(im.paletteColours) * (paletteType == 0x33 ? 4 : 2), 0x5A);
  return im;
}

// Puts the optional parts into one file: a palette, long name and comment on the first image, mips
// and extra data on the second, and two plain images after them.
Bytes ShapeFile() {
  tl::ShapeImage a = Paletted("batt", 0x19, 16, 8, 0x31);
  a.longName = "batteryIcon";
  a.hasComment = true;
  a.comment = {'h', 'i'};
  tl::ShapeImage b = Image("grey", 0x11, 8, 8, 3);
  b.hasExtra = true;
  b.extra = {1, 2, 3, 4};
  return tl::WriteShapeFile({a, b, Image("cmpr", 0x1E, 8, 8), Image("rgba", 0x16, 4, 4)});
}

tl::FontDesc Font(bool wide) {
  tl::FontDesc f;
  f.wideRecords = wide;
  f.lineHeight1 = 6;
  f.lineHeight2 = 4;
  // Sixteen glyphs fill a grid four cells wide with 8-texel steps: code 0x25 is number 5, which
  // gives u = 8 and v = 8.
  for (int c = 0x20; c < 0x30; ++c) {
    tl::FontGlyph g;
    g.code = uint16_t(c);
    g.width = 6;
    g.height = 8;
    g.u = uint16_t((c - 0x20) % 4 * 8);
    g.v = uint16_t((c - 0x20) / 4 * 8);
    g.advance = 7;
    f.glyphs.push_back(g);
  }
  // These two reuse cells of the grid above, (0,0) and (8,8). The first also carries a negative y
  // offset.
  f.glyphs.push_back({0x41, 6, 8, 0, 0, 7, 1, -1});
  f.glyphs.push_back({0x7F, 4, 4, 8, 8, 5, 0, 0});
  // Code 0x41 stands once as the previous and once as the following glyph, with adjustments of
  // both signs.
  f.kerning = {{0x41, 0x21, -1}, {0x20, 0x41, 2}};
  f.page = Paletted("page", 0x18, 32, 32, 0x32);
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fileseeds OUTDIR\n");
    return 2;
  }
  gOut = argv[1];

  const Bytes shapes = ShapeFile();
  Put("shape", "four.gsh", shapes);
  Put("shape", "one.gsh", tl::WriteShapeFile({Paletted("ci8", 0x19, 8, 4, 0x30)}));

  Put("font", "narrow.gfn", tl::WriteFont(Font(false)));
  Put("font", "wide.gfn", tl::WriteFont(Font(true)));
  // A font whose page has no palette and whose kerning table is empty.
  tl::FontDesc direct = Font(false);
  direct.page = Image("page", 0x10, 32, 32);
  direct.kerning.clear();
  Put("font", "direct.gfn", tl::WriteFont(direct));

  // Archives for the asset manager and for mounting.
  tl::markers::Marker m;
  m.kind = 3;
  m.value1 = 7;
  const Bytes markers = tl::markers::WriteMarkerSet({m, m});
  tl::markers::CheckpointSet cs;
  cs.records.resize(1);
  cs.lists.push_back({0, {{1, 2, 3}, {4, 5, 6}}});
  const Bytes checkpoints = tl::markers::WriteCheckpointSet(cs);
  const std::string csv = "NAME,VALUE\nfirst,1\nsecond,2.5\n";
  // The archive holds the shape, marker and checkpoint bytes built above, so its entries are
  // well-formed files and not filler.
  const std::vector<tl::BigEntry> assets = {{"icons.gsh", shapes},
                                           {"track.mkr", markers},
                                           {"track.cpt", checkpoints},
                                           {"table.csv", Bytes(csv.begin(), csv.end())},
                                           {"readme.txt", Bytes{'h', 'i'}}};
  Put("assetmgr", "assets.big", tl::BigWrite(assets));
  tl::BigWriteOptions kind1;
  kind1.kind = 1;
  Put("assetmgr", "kind1.big", tl::BigWrite(assets, kind1));
  // An archive without entries.
  Put("assetmgr", "empty.big", tl::BigWrite({}));

  Put("bigmount", "assets.big", tl::BigWrite(assets));
  tl::BigWriteOptions kind3;
  kind3.kind = 3;
  kind3.offsetWidth = 5;
  kind3.trailer = true;
  Put("bigmount", "kind3.big", tl::BigWrite({{"a.bin", Bytes(100, 1)}, {"B.bin", Bytes(3, 2)}}, kind3));
  Put("bigmount", "kind1.big", tl::BigWrite({{"x", Bytes(40, 9)}}, kind1));

  // Chunk streams end with "END " (the fuzz target's end tag).
  const uint32_t end = 0x20444E45u, vid = 0x44495656u, aud = 0x44554141u;
  // The 3-byte chunk gets no padding: the chunks take 32, 108 and 11 bytes, so the end header
  // starts at offset 151, off any 4-byte boundary.
  Put("stream", "three.str",
      tl::WriteChunkStream({{vid, Bytes(24, 1)}, {aud, Bytes(100, 2)}, {vid, Bytes(3, 3)}, {end, {}}}));
  std::vector<tl::Chunk> many;
  // Every third chunk is vid, the rest aud. Data grows from 200 to 1643 bytes in steps of 37,
  // which gives odd and even sizes.
  for (int i = 0; i < 40; ++i) many.push_back({i % 3 ? aud : vid, Bytes(size_t(200 + 37 * i), uint8_t(i))});
  many.push_back({end, {}});
  many.push_back({vid, Bytes(16, 0xEE)});  // past the end: never handed out
  Put("stream", "wraps.str", tl::WriteChunkStream(many));

  // String tables: a 32-bit little-endian table length, the table, the index.
  auto locSeed = [](const Bytes& table, const Bytes& index) {
    Bytes b = {uint8_t(table.size()), uint8_t(table.size() >> 8), uint8_t(table.size() >> 16),
               uint8_t(table.size() >> 24)};
    b.insert(b.end(), table.begin(), table.end());
    b.insert(b.end(), index.begin(), index.end());
    return b;
  };
  const Bytes idx = tl::WriteStringIdx({{"T_Loading", 0}, {"T_Yes", 1}, {"T_No", 2}});
  Put("loc", "one.bin", locSeed(tl::WriteLocFile({{u"Loading", u"Yes", u"No"}}), idx));
  Put("loc", "two.bin",
      locSeed(tl::WriteLocFile({{u"Loading", u"Yes", u"No"}, {u"Chargement", u"Oui", u"Non"}}, 1), idx));
  // The second numbers run 2, 0, 1, so they do not simply rise along with the first ones.
  const std::vector<std::pair<uint16_t, uint16_t>> ids = {{10, 2}, {20, 0}, {30, 1}};
  Put("loc", "idmap.bin", locSeed(tl::WriteLocFile({{u"a", u"b", u"c"}}, 0, &ids), idx));

  PutText("ini", "disc.ini", "; boot options\nregion=us\nproductcode=RSKE00\nparentallock=1\n");
  // Mixes line ends, spaces inside brackets, both comment signs, an unclosed section, a line
  // without a key and a last line without a newline.
  PutText("ini", "sections.ini",
          "[ main ]\r\nkey = value ; note\r\n# comment\r\n[other]\nkey=second\n[broken\nkey=lost\n=empty\nlast=x");

  // Has a comment line, a blank line, padded fields and a negative number.
  PutText("csv", "controls.csv",
          "ACTION_EVENT,CONTROLLER_STATE,MOD1,BUTTON\n// comment line\nJUMP,1,0,A\n\nRUN, 2 ,-7,B\n");
  // The first value exceeds 32 bits, the scales include an exponent and a negative fraction, and
  // the last row has one field of three.
  PutText("csv", "numbers.csv", "NAME,VALUE,SCALE\nbig,99999999999,1e3\nneg,-5,-0.25\nshort\n");
  return 0;
}
