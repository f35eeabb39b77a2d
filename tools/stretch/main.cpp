// stretch <description.txt> <out.tsa>: writes time-stretch analysis data.
#include <cstdio>
#include <fstream>
#include <sstream>

#include "tools/stretch/stretch.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: stretch <description.txt> <out.tsa>\n");
    // Status 2 marks wrong usage; 1 marks a file or description that failed.
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::fprintf(stderr, "stretch: cannot open %s\n", argv[1]);
    return 1;
  }
  std::stringstream text;
  text << in.rdbuf();
  std::vector<uint8_t> bytes;
  std::string error;
  // The output is opened only after the description has parsed, so a faulty one leaves an earlier
  // result as it was; the message puts the input's name before the error.
  if (!stretch::Parse(text.str(), &bytes, &error)) {
    std::fprintf(stderr, "stretch: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  std::ofstream out(argv[2], std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  if (!out) {
    std::fprintf(stderr, "stretch: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
