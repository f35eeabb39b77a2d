// xaenc OUT SAMPLES RAW-EVERY: encodes two mixed tones of SAMPLES samples.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "tools/xa/xaenc.h"

// Synthesises a two-tone test signal, encodes it and writes the blocks to a file, returning 1 if
// the stream has failed.
int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: xaenc OUT SAMPLES RAW-EVERY\n");
    return 2;
  }
  std::vector<int16_t> pcm(size_t(std::atoi(argv[2])));
  // The amplitudes add up to at most 13000, so the sum fits in 16 bits.
  for (size_t i = 0; i < pcm.size(); ++i)
    pcm[i] = int16_t(9000.0 * std::sin(0.031 * double(i)) + 4000.0 * std::sin(0.17 * double(i)));
  const auto data = Tools::Xa::Encode(pcm, std::atoi(argv[3]));
  std::ofstream out(argv[1], std::ios::binary);
  out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
  return out ? 0 : 1;
}
