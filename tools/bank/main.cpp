// bank <description.txt> <out.bnk>: writes a sample bank.
#include <cstdio>
#include <fstream>
#include <sstream>

#include "tools/bank/bank.h"

// Returns 2 for a wrong argument count and 1 for a file or parse error. The output is opened only
// after parsing succeeds, so a bad description leaves an existing bank as it was.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: bank <description.txt> <out.bnk>\n");
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::fprintf(stderr, "bank: cannot open %s\n", argv[1]);
    return 1;
  }
  std::stringstream text;
  // An empty description gives a bank without patches, written as the bare 20-byte header.
  text << in.rdbuf();
  bank::Bank d;
  std::string error;
  if (!bank::Parse(text.str(), &d, &error)) {
    std::fprintf(stderr, "bank: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  const auto bytes = bank::Write(d);
  std::ofstream out(argv[2], std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  if (!out) {
    std::fprintf(stderr, "bank: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
