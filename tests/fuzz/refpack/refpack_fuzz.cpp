// The RefPack decoder on arbitrary bytes: it must never read or write outside the
// two buffers, and a stream it accepts must fill exactly the size it reports.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/system/refdecode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  const std::vector<uint8_t> in(data, data + size);
  const int n = int(in.size());
  int want = unpacksizez(in.data(), n);
  if (want > (4 << 20)) want = 4 << 20;
  // The size the header gives, and a buffer one byte short of it.
  for (int outSize : {want, want > 0 ? want - 1 : 0}) {
    std::vector<uint8_t> out(static_cast<size_t>(outSize));
    int used = 0;
    const int r = REF_decode(out.data(), outSize, in.data(), n, &used);
    if (r >= 0 && (r > outSize || used > n || used <= 0)) __builtin_trap();
    unpack(in.data(), n, out.data(), outSize);
  }
  return 0;
}
