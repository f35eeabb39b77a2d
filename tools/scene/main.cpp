// scenetool: writes the files a scene text describes under a disc folder.
//   scenetool SOURCE.txt DISC_DIR
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tools/scene/scenewriter.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: scenetool SOURCE.txt DISC_DIR\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "scenetool: cannot read %s\n", argv[1]);
    return 1;
  }
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::filesystem::path source(argv[1]);
  std::map<std::string, std::vector<uint8_t>> files;
  std::string error;
  // The whole text is built in memory first, so an error in it leaves the disc folder untouched.
  if (!brisko::tools::scene::BuildScene(text, source.parent_path().string(), &files, &error)) {
    std::fprintf(stderr, "scenetool: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  // Files go out in path order. A failure stops the loop at once and leaves the files already
  // written in place.
  for (const auto& [path, bytes] : files) {
    const std::filesystem::path out = std::filesystem::path(argv[2]) / path;
    // Paths in the scene text may name folders that do not exist yet, and opening an ofstream does
    // not create them.
    std::filesystem::create_directories(out.parent_path());
    std::ofstream f(out, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!f) {
      std::fprintf(stderr, "scenetool: cannot write %s\n", out.string().c_str());
      return 1;
    }
  }
  return 0;
}
