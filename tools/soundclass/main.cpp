// soundclass <description.txt> <out.csi>: writes a sound-class description block.
#include <cstdio>
#include <fstream>
#include <sstream>

#include "tools/soundclass/soundclass.h"

// The output is opened only after the text has parsed, so a bad description leaves an existing
// file as it was. Returns 2 for wrong usage and 1 for a failed read, parse or write.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: soundclass <description.txt> <out.csi>\n");
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::fprintf(stderr, "soundclass: cannot open %s\n", argv[1]);
    return 1;
  }
  std::stringstream text;
  text << in.rdbuf();
  soundclass::Description d;
  std::string error;
  // An empty text parses too and gives a block with empty tables.
  if (!soundclass::Parse(text.str(), &d, &error)) {
    std::fprintf(stderr, "soundclass: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  const auto bytes = soundclass::Write(d);
  std::ofstream out(argv[2], std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  if (!out) {
    std::fprintf(stderr, "soundclass: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
