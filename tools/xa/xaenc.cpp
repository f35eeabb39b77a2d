/*
 * Finds each block by trial: 4 filters with 13 shifts give 52 candidates, decoded with the
 * decoder's own tables, and the least squared error wins. The last two decoded samples carry over
 * in s1 (the newest) and s2, so the blocks depend on their order.
 */
#include "tools/xa/xaenc.h"

#include <algorithm>
#include <cmath>

#include "audio/engine/codec/xadec.h"

namespace Tools::Xa {

std::vector<uint8_t> Encode(const std::vector<int16_t>& pcm, int rawEvery) {
  std::vector<uint8_t> out;
  float s1 = 0.0f, s2 = 0.0f;
  // Rounds up: 29 samples give 2 blocks, the second with 27 zeros.
  const size_t blocks = (pcm.size() + 27) / 28;
  for (size_t b = 0; b < blocks; ++b) {
    float target[28];
    for (int i = 0; i < 28; ++i) {
      const size_t at = b * 28 + size_t(i);
      target[i] = at < pcm.size() ? float(pcm[at]) : 0.0f;
    }
    // With rawEvery 3, blocks 2, 5 and 8 are raw, counting from 0.
    if (rawEvery > 0 && b % size_t(rawEvery) == size_t(rawEvery - 1)) {
      const int16_t h1 = int16_t(std::lround(std::clamp(s1, -32768.0f, 32767.0f)));
      const int16_t h2 = int16_t(std::lround(std::clamp(s2, -32768.0f, 32767.0f)));
      // Marks a raw block of 61 bytes. A coded block's first byte is at most 0x3C, so the two
      // cannot be confused.
      out.push_back(0xEE);
      for (int16_t v : {h1, h2}) {
        out.push_back(uint8_t(uint16_t(v) >> 8));
        out.push_back(uint8_t(v));
      }
      for (float t : target) {
        const int16_t v = int16_t(t);
        out.push_back(uint8_t(uint16_t(v) >> 8));
        out.push_back(uint8_t(v));
      }
      // The next block predicts from the rounded history just written, not from the raw samples.
      s1 = float(h1);
      s2 = float(h2);
      continue;
    }
    double best = 1e300;
    uint8_t bestBlock[15] = {};
    float bestS1 = 0.0f, bestS2 = 0.0f;
    for (int filter = 0; filter < 4; ++filter)
      for (int shift = 0; shift <= 12; ++shift) {
        const float f0 = Snd::xafilterf[filter][0], f1 = Snd::xafilterf[filter][1];
        float a = s1, c = s2;
        double err = 0.0;
        uint8_t block[15] = {uint8_t(filter << 4 | shift)};
        for (int i = 0; i < 28; ++i) {
          const float pred = f0 * a + f1 * c;
          const float step = 4096.0f / float(1 << shift);
          // Four signed bits hold -8 to 7. At shift 12 the step is 1, at shift 0 it is 4096.
          const int q = std::clamp(int(std::lround((target[i] - pred) / step)), -8, 7);
          const float s = Snd::xatablef[shift][q & 15] + pred;
          err += double(s - target[i]) * double(s - target[i]);
          // Even samples take the high half of a byte and odd ones the low half; -3 is stored as
          // 13.
          block[1 + i / 2] |= uint8_t((i & 1) ? (q & 15) : (q & 15) << 4);
          c = a;
          a = s;
        }
        // On a tie the earlier filter and shift stay.
        if (err < best) {
          best = err;
          std::copy(block, block + 15, bestBlock);
          bestS1 = a;
          bestS2 = c;
        }
      }
    out.insert(out.end(), bestBlock, bestBlock + 15);
    s1 = bestS1;
    s2 = bestS2;
  }
  return out;
}

}  // namespace Tools::Xa
