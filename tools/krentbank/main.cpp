// krentbank <description.txt> <out.abk> [first sample bank] [second sample bank]
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

#include "tools/krentbank/krentbank.h"

int main(int argc, char** argv) {
  if (argc < 3 || argc > 5) {
    std::fprintf(stderr, "usage: krentbank <description.txt> <out.abk> [samples.bnk] [samples.bnk]\n");
    return 2;
  }
  std::ifstream in(argv[1]);
  std::stringstream text;
  text << in.rdbuf();
  krentbank::Bank bank;
  std::string error;
  // Parse runs only if the file opened, so an unreadable file leaves error empty and the message
  // falls back to "cannot read".
  if (!in || !krentbank::Parse(text.str(), &bank, &error)) {
    std::fprintf(stderr, "krentbank: %s: %s\n", argv[1], error.empty() ? "cannot read" : error.c_str());
    return 1;
  }
  // With argc 5, b takes 0 and 1, so argv[3] and argv[4] fill samples[0] and samples[1]; the argc
  // check above keeps b from going higher.
  for (int b = 0; b + 3 < argc; ++b) {
    std::ifstream s(argv[3 + b], std::ios::binary);
    bank.samples[b].assign(std::istreambuf_iterator<char>(s), std::istreambuf_iterator<char>());
    // The buffer iterators do not touch the stream state, so a failed state here comes from
    // opening. An empty file that opens is accepted.
    if (!s && bank.samples[b].empty()) {
      std::fprintf(stderr, "krentbank: cannot read %s\n", argv[3 + b]);
      return 1;
    }
  }
  const std::vector<uint8_t> bytes = krentbank::Write(bank);
  std::ofstream o(argv[2], std::ios::binary);
  o.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return o ? 0 : 1;
}
