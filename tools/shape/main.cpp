// shapetool: builds a shape file from raw image data.
//
//   shapetool OUT.gsh IMAGE...
//   IMAGE = name=NAME,type=0x19,w=64,h=32[,mips=N][,data=FILE][,long=LONGNAME]
//           [,paltype=0x31,colours=256,pal=FILE]
// Pixel data must already be in the texture layout the type names.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "tools/shape/shapewriter.h"

namespace {

// Replaces whatever *out held. Only a failed open returns false; an empty file succeeds and leaves
// *out empty.
bool ReadAll(const std::string& path, std::vector<uint8_t>* out) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  out->assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  return true;
}

// Splits the argument at commas and each piece at its first '=', so a value may contain '=' but
// not a comma. Keys come in any order and a repeated key overwrites the earlier one. An unknown
// key, a piece without '=' or a file that does not open rejects the whole image.
bool ParseImage(const std::string& plan, brisko::tools::ShapeImage* im) {
  std::stringstream ss(plan);
  std::string item;
  while (std::getline(ss, item, ',')) {
    const size_t eq = item.find('=');
    if (eq == std::string::npos) return false;
    const std::string k = item.substr(0, eq), v = item.substr(eq + 1);
    // Base 0 takes 0x19 and 25 alike and reads a leading 0 as octal. Text that is no number gives
    // 0, so a mistyped width or height is caught by the test at the end.
    const unsigned long n = std::strtoul(v.c_str(), nullptr, 0);
    if (k == "name") im->name = v;
    else if (k == "long") im->longName = v;
    else if (k == "type") im->type = static_cast<uint8_t>(n);
    else if (k == "w") im->width = static_cast<uint16_t>(n);
    else if (k == "h") im->height = static_cast<uint16_t>(n);
    else if (k == "mips") im->mips = static_cast<int>(n);
    else if (k == "data") { if (!ReadAll(v, &im->pixels)) return false; }
    else if (k == "paltype") { im->hasPalette = true; im->paletteType = static_cast<uint8_t>(n); }
    else if (k == "colours") { im->hasPalette = true; im->paletteColours = static_cast<uint16_t>(n); }
    else if (k == "pal") { im->hasPalette = true; if (!ReadAll(v, &im->paletteEntries)) return false; }
    else return false;
  }
  // The other keys may be left out: the fields keep their defaults, and WriteShapeChain fills
  // absent pixel data with zeros.
  return !im->name.empty() && im->width != 0 && im->height != 0;
}

}  // namespace

// Every description is parsed before the output is opened, so a mistake in one leaves an existing
// file untouched. Returns 2 for bad arguments and 1 when writing fails.
int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: shapetool OUT.gsh name=NAME,type=T,w=W,h=H[,mips=N][,data=F][,long=L][,paltype=T,colours=N,pal=F]...\n");
    return 2;
  }
  std::vector<brisko::tools::ShapeImage> images;
  for (int i = 2; i < argc; ++i) {
    brisko::tools::ShapeImage im;
    if (!ParseImage(argv[i], &im)) {
      std::fprintf(stderr, "shapetool: bad image description '%s'\n", argv[i]);
      return 2;
    }
    images.push_back(im);
  }
  const std::vector<uint8_t> file = brisko::tools::WriteShapeFile(images);
  std::ofstream out(argv[1], std::ios::binary);
  out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  // A failed open leaves the stream in a failed state too, so this test also covers a path that
  // cannot be opened.
  if (!out) {
    std::fprintf(stderr, "shapetool: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
