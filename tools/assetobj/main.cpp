// assetobj: builds an asset object file from its readable description.
//
//   assetobj IN.txt OUT.o
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/assetobj/assetobj.h"

// Holds the whole description in memory and opens OUT only after AssetObjectFromText has
// succeeded, so a parse error leaves an existing output file untouched. Exit code 2 means a wrong
// argument count, 1 an input that cannot be opened, a parse error or a failed write.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: assetobj IN.txt OUT.o\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "assetobj: cannot read %s\n", argv[1]);
    return 1;
  }
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<uint8_t> bytes;
  std::string error;
  if (!brisko::tools::AssetObjectFromText(text, &bytes, &error)) {
    std::fprintf(stderr, "assetobj: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  std::ofstream out(argv[2], std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    std::fprintf(stderr, "assetobj: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
