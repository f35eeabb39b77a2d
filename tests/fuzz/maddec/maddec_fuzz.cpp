// The MAD picture decoder on arbitrary bit streams. Input: one byte of set-up
// (bit 0 predicted, bits 1-2 width in macroblocks - 1, bits 3-4 height, the
// rest the quantiser), then the stream. Every macroblock decodes or is
// refused; nothing is read or written outside the planes and the stream.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "movie/maddec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 16)) return 0;
  const bool predicted = (data[0] & 1) != 0;
  const int w = 16 * (1 + ((data[0] >> 1) & 3)), h = 16 * (1 + ((data[0] >> 3) & 3));
  const int q = int8_t(data[0]) >> 5;
  // Exactly sized buffers, so a stray access leaves them.
  const std::vector<uint8_t> stream(data + 1, data + size);
  std::vector<uint8_t> refY(size_t(w * h), 90), refU(size_t(w * h / 4), 120), refV(size_t(w * h / 4), 140);
  std::vector<uint8_t> y(size_t(w * h)), u(size_t(w * h / 4)), v(size_t(w * h / 4));
  MAD_initdecode(stream.data(), int(stream.size()), predicted, q);
  for (int my = 0; my < h; my += 16)
    for (int mx = 0; mx < w; mx += 16)
      if (!MAD_decodemacroblock(refY.data(), refU.data(), refV.data(), y.data(), u.data(), v.data(), w, h, mx, my))
        return 0;
  return 0;
}
