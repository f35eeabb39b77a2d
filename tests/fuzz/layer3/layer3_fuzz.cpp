// The layer III packet decoder on arbitrary bytes: it must never read outside
// the fed data, and every sample it hands out is finite. The first byte picks
// the hand-out size and whether the sample count is bounded.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "audio/engine/codec/vornlayer3.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 16)) return 0;
  const int chunk = 1 + data[0] * 7;
  const bool bounded = (data[0] & 1) != 0;
  const std::vector<uint8_t> bytes(data + 1, data + size);  // exact-size copy for the sanitizers
  Snd::CVornLayer3DecF dec;
  dec.Reset();
  const int samples = bounded ? 5000 : -1;
  if (dec.Feed(bytes.data(), bytes.size(), samples) != 0) return 0;
  std::vector<float> a(static_cast<size_t>(chunk)), b(static_cast<size_t>(chunk));
  float* out[2] = {a.data(), b.data()};
  long total = 0;
  for (int n; (n = dec.Decode(out, chunk)) > 0;) {
    if (n > chunk) __builtin_trap();
    for (int c = 0; c < dec.Channels(); ++c)
      for (int i = 0; i < n; ++i)
        if (!std::isfinite(out[c][i])) __builtin_trap();
    total += n;
    if (total > 576L * long(bytes.size())) __builtin_trap();  // a packet takes at least a byte
  }
  if (bounded && total > samples) __builtin_trap();
  return 0;
}
