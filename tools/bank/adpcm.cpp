/*
 * Turns PCM16 samples into 8-byte ADPCM frames by exhaustive search, and turns such frames back
 * into samples. For each block of 14 samples the encoder tries the eight coefficient pairs with
 * twelve scales and keeps the choice with the least squared error. Both directions compute samples
 * with the same Decode step, so the encoder predicts from the values a decoder will hold, not from
 * the input. That two-sample history starts at zero and runs across frames, so frames must be
 * coded and decoded in order from the first.
 */
#include "tools/bank/adpcm.h"

#include <algorithm>
#include <cmath>

namespace bank {

const int16_t kAdpcmCoefs[8][2] = {{0, 0},       {2048, 0},     {4096, -2048}, {3584, -1536},
                                   {3072, -1024}, {1024, 0},    {2560, -512},  {3968, -1984}};

namespace {

// The sum carries 11 fraction bits; 1024 is half a unit, so the shift rounds. With nibble 3, scale
// 4, pair 1 and yn1 = 100: (48 * 2048 + 1024 + 2048 * 100) >> 11 = 148.
int16_t Decode(int nibble, int pred, int scale, int16_t yn1, int16_t yn2) {
  const int64_t v = ((int64_t(nibble) << scale) * 2048 + 1024 + int64_t(kAdpcmCoefs[pred][0]) * yn1 +
                     int64_t(kAdpcmCoefs[pred][1]) * yn2) >> 11;
  return int16_t(std::clamp<int64_t>(v, -32768, 32767));
}

// Encodes one frame with a pair and scale; the squared error, and the nibbles.
double Try(const int16_t* x, int n, int pred, int scale, int16_t yn1, int16_t yn2, int* nibbles) {
  double error = 0.0;
  for (int i = 0; i < 14; ++i) {
    // Places past the end of a short last frame are coded as silence, and their error counts too.
    const double target = i < n ? x[i] : 0.0;
    const double predicted = (double(kAdpcmCoefs[pred][0]) * yn1 + double(kAdpcmCoefs[pred][1]) * yn2 + 1024.0) / 2048.0;
    const int nib = int(std::clamp(std::lround((target - predicted) / double(1 << scale)), -8L, 7L));
    const int16_t y = Decode(nib, pred, scale, yn1, yn2);
    error += (target - y) * (target - y);
    nibbles[i] = nib;
    // The history takes the decoded value, so the error of one nibble is seen and corrected by the
    // next.
    yn2 = yn1;
    yn1 = y;
  }
  return error;
}

void Put16(std::vector<uint8_t>& out, int v) {
  out.push_back(uint8_t(uint16_t(v) >> 8));
  out.push_back(uint8_t(v));
}

}  // namespace

std::vector<uint8_t> EncodeAdpcm(const std::vector<int16_t>& samples, std::vector<uint8_t>* setup) {
  std::vector<uint8_t> out;
  int16_t yn1 = 0, yn2 = 0;
  uint8_t firstPs = 0;
  for (size_t at = 0; at < samples.size(); at += 14) {
    const int n = int(std::min<size_t>(14, samples.size() - at));
    int best[14] = {}, bestPred = 0, bestScale = 0;
    // A negative error marks that nothing has been tried yet. Ties keep the earlier candidate, so
    // a silent frame after silence gets pair 0, scale 0.
    double bestError = -1.0;
    for (int pred = 0; pred < 8; ++pred) {
      for (int scale = 0; scale < 12; ++scale) {
        int nib[14];
        const double e = Try(samples.data() + at, n, pred, scale, yn1, yn2, nib);
        if (bestError < 0.0 || e < bestError) {
          bestError = e;
          bestPred = pred;
          bestScale = scale;
          std::copy(nib, nib + 14, best);
        }
      }
    }
    const uint8_t ps = uint8_t(bestPred << 4 | bestScale);
    if (at == 0) firstPs = ps;
    out.push_back(ps);
    for (int i = 0; i < 14; i += 2) out.push_back(uint8_t((best[i] & 15) << 4 | (best[i + 1] & 15)));
    // Try works on copies of the history, so the winning nibbles are decoded again to carry the
    // state into the next frame.
    for (int i = 0; i < 14; ++i) {
      const int16_t y = Decode(best[i], bestPred, bestScale, yn1, yn2);
      yn2 = yn1;
      yn1 = y;
    }
  }
  if (setup) {
    // 16 coefficients and 7 further values of two bytes each make the 46 bytes. With no samples
    // firstPs stays 0.
    setup->clear();
    for (const auto& pair : kAdpcmCoefs) {
      Put16(*setup, pair[0]);
      Put16(*setup, pair[1]);
    }
    Put16(*setup, 0);        // gain
    Put16(*setup, firstPs);  // initial predictor/scale
    Put16(*setup, 0);        // history
    Put16(*setup, 0);
    Put16(*setup, firstPs);  // loop context: the writer's loops start at sample 0
    Put16(*setup, 0);
    Put16(*setup, 0);
  }
  return out;
}

std::vector<int16_t> DecodeAdpcm(const std::vector<uint8_t>& frames, int count) {
  std::vector<int16_t> out;
  int16_t yn1 = 0, yn2 = 0;
  for (size_t f = 0; f + 8 <= frames.size() && int(out.size()) < count; f += 8) {
    const int pred = (frames[f] >> 4) & 7, scale = frames[f] & 15;
    for (int i = 0; i < 14 && int(out.size()) < count; ++i) {
      const uint8_t byte = frames[f + 1 + size_t(i / 2)];
      // The nibble is moved to the top of a signed byte and shifted back to extend its sign: byte
      // 0x3E gives 3, then -2.
      const int nib = int8_t(uint8_t((i % 2 ? byte << 4 : byte) & 0xF0)) >> 4;
      const int16_t y = Decode(nib, pred, scale, yn1, yn2);
      out.push_back(y);
      yn2 = yn1;
      yn1 = y;
    }
  }
  return out;
}

}  // namespace bank
