// physc: writes a physics scene file from its text description.
//   physc OUT.phys SOURCE.txt
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "tools/physscene/physscene.h"

int main(int argc, char** argv) {
  using namespace brisko::tools::physscene;
  if (argc != 3) {
    std::fprintf(stderr, "usage: physc OUT.phys SOURCE.txt\n");
    // Status 2 marks wrong usage; 1 marks a file or parse failure.
    return 2;
  }
  std::ifstream in(argv[2], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "physc: cannot read %s\n", argv[2]);
    return 1;
  }
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  SceneDescription scene;
  std::string error;
  // Parsing finishes before OUT is opened, because opening truncates it: a description with an
  // error leaves an existing scene file as it was. The parser's message already starts with the
  // line number, so only the path is added here.
  if (!ParseSceneText(text, &scene, &error)) {
    std::fprintf(stderr, "physc: %s: %s\n", argv[2], error.c_str());
    return 1;
  }
  const std::vector<uint8_t> bytes = WriteScene(scene);
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  if (!out) {
    std::fprintf(stderr, "physc: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
