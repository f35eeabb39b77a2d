// The XA ADPCM decoder on arbitrary bytes: the first two bytes give the sample
// count and the hand-out size; it must never read outside the data and hands
// out exactly the count.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "audio/engine/codec/xadec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > (1u << 16)) return 0;
  const int samples = data[0] * 37;
  const int chunk = 1 + data[1];
  const std::vector<uint8_t> bytes(data + 2, data + size);  // exact-size copy for the sanitizers
  Snd::CVornXABLKDecf dec;
  if (dec.Feed(bytes.empty() ? data : bytes.data(), bytes.size(), samples) != 0) return 0;
  std::vector<float> out(static_cast<size_t>(chunk));
  int total = 0;
  for (int n; (n = dec.Decode(out.data(), chunk)) > 0;) {
    if (n > chunk) __builtin_trap();
    total += n;
  }
  if (total != samples) __builtin_trap();
  return 0;
}
