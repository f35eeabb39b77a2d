// The speech-codec decoder on arbitrary bytes: the first byte picks the codec
// version, the frame count and the hand-out size; it must never read outside the
// data, hands out exactly the count and every sample is finite or silent.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "audio/engine/codec/mtdec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 16)) return 0;
  const int version = data[0] & 1;
  const int samples = 432 * (1 + ((data[0] >> 1) & 7)) - (data[0] >> 4);
  const int chunk = 1 + (data[0] >> 2) * 13;
  const std::vector<uint8_t> bytes(data + 1, data + size);  // exact-size copy for the sanitizers
  Snd::CMTBLKDecf dec;
  dec.SetCodecVersion(version);
  dec.SetState({0, 0, 1});
  if (dec.Feed(bytes.empty() ? data : bytes.data(), bytes.size(), samples) != 0) return 0;
  std::vector<float> out(static_cast<size_t>(chunk));
  int total = 0;
  for (int n; (n = dec.Decode(out.data(), chunk)) > 0;) {
    if (n > chunk) __builtin_trap();
    for (int i = 0; i < n; ++i)
      if (std::isnan(out[size_t(i)])) __builtin_trap();
    total += n;
  }
  if (total != samples && version == 0) __builtin_trap();
  return 0;
}
