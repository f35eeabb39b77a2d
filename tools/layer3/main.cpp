// layer3pack wav OUT.wav RATE CHANNELS SECONDS | layer3pack pack IN.mp3 OUT.l3
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "tools/layer3/layer3pack.h"

namespace {
// Returns false if the path cannot be opened too, because writing to a failed stream leaves it
// failed.
bool Write(const char* path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return bool(out);
}
}  // namespace

int main(int argc, char** argv) {
  const std::string verb = argc > 1 ? argv[1] : "";
  if (verb == "wav" && argc == 6) {
    const auto wav = Tools::Layer3::MakeTestWav(std::atoi(argv[3]), std::atoi(argv[4]), std::atof(argv[5]));
    return Write(argv[2], wav) ? 0 : 1;
  }
  if (verb == "pack" && argc == 4) {
    std::ifstream in(argv[2], std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration. An unreadable file gives an empty vector, which Packetise reports as having no
    // audio frames.
    const std::vector<uint8_t> mp3((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<uint8_t> packets;
    std::string error;
    // The output is opened only after this succeeds, so a refused input leaves an existing OUT
    // file as it was.
    if (!Tools::Layer3::Packetise(mp3, &packets, &error)) {
      std::fprintf(stderr, "layer3pack: %s: %s\n", argv[2], error.c_str());
      return 1;
    }
    return Write(argv[3], packets) ? 0 : 1;
  }
  std::fprintf(stderr, "usage: layer3pack wav OUT RATE CHANNELS SECONDS | layer3pack pack IN.mp3 OUT\n");
  return 2;
}
