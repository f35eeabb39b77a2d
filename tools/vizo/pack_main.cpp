// vizopack: writes a UI movie archive.
//   vizopack OUT.big BASE MOVIE.txt [ASSETS.txt] [--compress]
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/vizo/pack.h"

namespace {

// Reads the whole file as bytes, with line ends unchanged. False means it could not be opened; an
// empty file gives an empty text.
bool ReadText(const char* path, std::string* out) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  std::ostringstream s;
  s << f.rdbuf();
  *out = s.str();
  return true;
}

}  // namespace

// Returns 2 for wrong usage and 1 for a failure. The output is opened only after the archive has
// been built, so bad input leaves an existing file untouched.
int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: vizopack OUT.big BASE MOVIE.txt [ASSETS.txt] [--compress]\n");
    return 2;
  }
  brisko::tools::VizoPackSource source;
  brisko::tools::VizoPackOptions options;
  if (!ReadText(argv[3], &source.movieText)) {
    std::fprintf(stderr, "vizopack: cannot read %s\n", argv[3]);
    return 1;
  }
  // Arguments after the movie may come in any order, and each one other than the option is an
  // asset text. Several of them add up in the same source.
  for (int i = 4; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--compress") {
      options.compress = true;
      continue;
    }
    std::string text, error;
    if (!ReadText(argv[i], &text)) {
      std::fprintf(stderr, "vizopack: cannot read %s\n", argv[i]);
      return 1;
    }
    if (!brisko::tools::VizoParsePackText(text, &source, &error)) {
      std::fprintf(stderr, "vizopack: %s: %s\n", argv[i], error.c_str());
      return 1;
    }
  }
  std::string error;
  const std::vector<uint8_t> archive = brisko::tools::VizoPackArchive(source, argv[2], options, &error);
  if (archive.empty()) {
    std::fprintf(stderr, "vizopack: %s\n", error.c_str());
    return 1;
  }
  std::ofstream out(argv[1], std::ios::binary);
  out.write(reinterpret_cast<const char*>(archive.data()), static_cast<std::streamsize>(archive.size()));
  return out ? 0 : 1;
}
