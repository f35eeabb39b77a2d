// Turns the readable strap-warning picture (strapwarn.txt) into the raw pixel
// and palette data shapetool packs: 8-bit colour indices in the graphics
// processor's 8-by-4 texel tiles, and a big-endian RGB565 palette of 16 entries.
//
//   strapimage SOURCE.txt PIXELS.bin PALETTE.bin
//
// Source: "size W H", then "colour C RRGGBB" lines naming one character per
// colour, then H rows of W characters; lines starting with '#' are comments.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: strapimage SOURCE.txt PIXELS.bin PALETTE.bin\n");
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::fprintf(stderr, "strapimage: cannot read %s\n", argv[1]);
    return 1;
  }
  int width = 0, height = 0;
  std::map<char, int> index;
  std::vector<uint16_t> palette;
  std::vector<std::string> rows;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream ss(line);
    std::string word;
    ss >> word;
    if (word == "size") {
      ss >> width >> height;
    } else if (word == "colour") {
      std::string c, rgb;
      ss >> c >> rgb;
      const unsigned long v = std::strtoul(rgb.c_str(), nullptr, 16);
      const unsigned r = (v >> 16) & 0xFF, g = (v >> 8) & 0xFF, b = v & 0xFF;
      index[c[0]] = static_cast<int>(palette.size());
      palette.push_back(static_cast<uint16_t>((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3)));
    } else {
      rows.push_back(line);
    }
  }
  if (width <= 0 || height <= 0 || width % 8 != 0 || height % 4 != 0 || static_cast<int>(rows.size()) != height) {
    std::fprintf(stderr, "strapimage: %s: need size W H (multiples of 8 and 4) and H rows\n", argv[1]);
    return 1;
  }
  // The palette is stored in whole blocks of 16 entries.
  while (palette.size() % 16 != 0) palette.push_back(0);
  std::vector<uint8_t> pixels;
  for (int by = 0; by < height; by += 4)
    for (int bx = 0; bx < width; bx += 8)
      for (int y = by; y < by + 4; ++y)
        for (int x = bx; x < bx + 8; ++x) {
          const std::string& row = rows[static_cast<size_t>(y)];
          const char c = x < static_cast<int>(row.size()) ? row[static_cast<size_t>(x)] : ' ';
          const auto it = index.find(c);
          if (it == index.end()) {
            std::fprintf(stderr, "strapimage: %s: row %d uses an unnamed colour '%c'\n", argv[1], y, c);
            return 1;
          }
          pixels.push_back(static_cast<uint8_t>(it->second));
        }
  std::ofstream px(argv[2], std::ios::binary), pal(argv[3], std::ios::binary);
  px.write(reinterpret_cast<const char*>(pixels.data()), static_cast<std::streamsize>(pixels.size()));
  for (uint16_t e : palette) {
    const char be[2] = {static_cast<char>(e >> 8), static_cast<char>(e & 0xFF)};
    pal.write(be, 2);
  }
  return px && pal ? 0 : 1;
}
