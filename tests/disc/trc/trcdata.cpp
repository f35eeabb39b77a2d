// Writes the requirement library's images and the name keyboard's files for
// the test disc:
//   brisko_disc_trcdata ICON BANNER LAYOUT FONT CURSORPIXELS
// The two save images: a head of 0x40 bytes ("BKIM", then width, height and
// format as big-endian 16-bit words) and the picture (RGB5A3 in 4 x 4 tiles:
// the icon 48 x 48, the banner 192 x 64). The keyboard's layout and 5 x 7
// font in its own formats (sdk/swkbd/swkbd.h), and the raw RGB5A3 texels of
// a 32 x 32 pointer arrow for shapetool.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

void Be16(std::vector<uint8_t>& b, unsigned v) {
  b.push_back(uint8_t(v >> 8));
  b.push_back(uint8_t(v));
}

bool Write(const char* path, const std::vector<uint8_t>& b) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
  return bool(f);
}

// RGB5A3 texels of a w x h picture in 4 x 4 tiles, from a colour function.
template <typename F>
std::vector<uint8_t> Tiled(int w, int h, F colour) {
  std::vector<uint8_t> b;
  for (int ty = 0; ty < h; ty += 4)
    for (int tx = 0; tx < w; tx += 4)
      for (int y = ty; y < ty + 4; ++y)
        for (int x = tx; x < tx + 4; ++x) Be16(b, colour(x, y));
  return b;
}

std::vector<uint8_t> SaveImage(int w, int h, unsigned seed) {
  std::vector<uint8_t> b = {'B', 'K', 'I', 'M'};
  Be16(b, unsigned(w));
  Be16(b, unsigned(h));
  Be16(b, 5);  // RGB5A3
  b.resize(0x40, 0);
  const std::vector<uint8_t> texels = Tiled(w, h, [&](int x, int y) {
    // Opaque (top bit set), a diagonal band over a ground.
    const bool band = ((x + y) / 8 + seed) % 2 == 0;
    return 0x8000u | (band ? 0x7C00u | (unsigned(y) & 31) : 0x001Fu | ((unsigned(x) & 31) << 5));
  });
  b.insert(b.end(), texels.begin(), texels.end());
  return b;
}

struct Glyph {
  char16_t code;
  const char* rows[7];
};

// A 5 x 7 font of the keys' characters; '#' is ink.
const Glyph kGlyphs[] = {
    {u'A', {" ### ", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
    {u'B', {"#### ", "#   #", "#   #", "#### ", "#   #", "#   #", "#### "}},
    {u'C', {" ### ", "#   #", "#    ", "#    ", "#    ", "#   #", " ### "}},
    {u'D', {"#### ", "#   #", "#   #", "#   #", "#   #", "#   #", "#### "}},
    {u'E', {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#####"}},
    {u'F', {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#    "}},
    {u'G', {" ### ", "#   #", "#    ", "# ###", "#   #", "#   #", " ####"}},
    {u'H', {"#   #", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
    {u'I', {" ### ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "}},
    {u'J', {"  ###", "   # ", "   # ", "   # ", "   # ", "#  # ", " ##  "}},
    {u'K', {"#   #", "#  # ", "# #  ", "##   ", "# #  ", "#  # ", "#   #"}},
    {u'L', {"#    ", "#    ", "#    ", "#    ", "#    ", "#    ", "#####"}},
    {u'M', {"#   #", "## ##", "# # #", "# # #", "#   #", "#   #", "#   #"}},
    {u'N', {"#   #", "#   #", "##  #", "# # #", "#  ##", "#   #", "#   #"}},
    {u'O', {" ### ", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}},
    {u'P', {"#### ", "#   #", "#   #", "#### ", "#    ", "#    ", "#    "}},
    {u'Q', {" ### ", "#   #", "#   #", "#   #", "# # #", "#  # ", " ## #"}},
    {u'R', {"#### ", "#   #", "#   #", "#### ", "# #  ", "#  # ", "#   #"}},
    {u'S', {" ####", "#    ", "#    ", " ### ", "    #", "    #", "#### "}},
    {u'T', {"#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  "}},
    {u'U', {"#   #", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}},
    {u'V', {"#   #", "#   #", "#   #", "#   #", "#   #", " # # ", "  #  "}},
    {u'W', {"#   #", "#   #", "#   #", "# # #", "# # #", "# # #", " # # "}},
    {u'X', {"#   #", "#   #", " # # ", "  #  ", " # # ", "#   #", "#   #"}},
    {u'Y', {"#   #", "#   #", " # # ", "  #  ", "  #  ", "  #  ", "  #  "}},
    {u'Z', {"#####", "    #", "   # ", "  #  ", " #   ", "#    ", "#####"}},
    {u'0', {" ### ", "#   #", "#  ##", "# # #", "##  #", "#   #", " ### "}},
    {u'1', {"  #  ", " ##  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "}},
    {u'2', {" ### ", "#   #", "    #", "   # ", "  #  ", " #   ", "#####"}},
    {u'3', {"#####", "   # ", "  #  ", "   # ", "    #", "#   #", " ### "}},
    {u'4', {"   # ", "  ## ", " # # ", "#  # ", "#####", "   # ", "   # "}},
    {u'5', {"#####", "#    ", "#### ", "    #", "    #", "#   #", " ### "}},
    {u'6', {"  ## ", " #   ", "#    ", "#### ", "#   #", "#   #", " ### "}},
    {u'7', {"#####", "    #", "   # ", "  #  ", " #   ", " #   ", " #   "}},
    {u'8', {" ### ", "#   #", "#   #", " ### ", "#   #", "#   #", " ### "}},
    {u'9', {" ### ", "#   #", "#   #", " ####", "    #", "   # ", " ##  "}},
    {u'-', {"     ", "     ", "     ", "#####", "     ", "     ", "     "}},
    {u'.', {"     ", "     ", "     ", "     ", "     ", " ##  ", " ##  "}},
    {0xE000, {"    #", "   # ", "#  # ", " # # ", "  #  ", "     ", "     "}},  // OK: a tick
    {0xE001, {"#   #", " # # ", "  #  ", " # # ", "#   #", "     ", "     "}},  // cancel: a cross
    {0xE002, {"  #  ", " ##  ", "#####", " ##  ", "  #  ", "     ", "     "}},  // back: an arrow
};

std::vector<uint8_t> Font() {
  std::vector<uint8_t> b = {'S', 'K', 'B', 'F', 5, 7};
  Be16(b, unsigned(sizeof kGlyphs / sizeof kGlyphs[0]));
  for (const Glyph& g : kGlyphs) {
    Be16(b, g.code);
    for (const char* row : g.rows) {
      uint8_t bits = 0;
      for (int x = 0; x < 5; ++x)
        if (row[x] == '#') bits |= uint8_t(0x80 >> x);
      b.push_back(bits);
    }
  }
  return b;
}

std::vector<uint8_t> Layout() {
  const std::u16string rows[] = {u"ABCDEFGHIJ", u"KLMNOPQRST", u"UVWXYZ-.", u"0123456789",
                                 {char16_t(0xE002), char16_t(0xE001), char16_t(0xE000)}};
  std::vector<uint8_t> b = {'S', 'K', 'B', 'D'};
  Be16(b, 1);
  Be16(b, unsigned(sizeof rows / sizeof rows[0]));
  for (const std::u16string& row : rows) {
    Be16(b, unsigned(row.size()));
    for (char16_t c : row) Be16(b, c);
  }
  return b;
}

std::vector<uint8_t> Cursor() {
  // A white arrow with a dark edge on transparent ground, tip at the top left.
  return Tiled(32, 32, [](int x, int y) -> unsigned {
    if (x > y || y > 24 || x > 16) return 0x0000;  // transparent (alpha 0)
    if (x == 0 || x == y || y == 24) return 0x8000;
    return 0xFFFF;
  });
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: brisko_disc_trcdata ICON BANNER LAYOUT FONT CURSORPIXELS\n");
    return 2;
  }
  const bool ok = Write(argv[1], SaveImage(48, 48, 0)) && Write(argv[2], SaveImage(192, 64, 1)) &&
                  Write(argv[3], Layout()) && Write(argv[4], Font()) && Write(argv[5], Cursor());
  return ok ? 0 : 1;
}
