/*
 * Converts 16-bit samples to 4-bit codes and back by tracking a prediction and an adaptive step.
 * Both directions load the state from the caller's block, pass each nibble through Advance, and
 * store the state at the end. The encoder moves by the quantised nibble, not the true sample, so
 * its prediction follows what a decoder fed the same nibbles computes.
 */
#include "sdk/wpad/wenc.h"

#include <cstring>

namespace {

// The speaker's ADPCM: a sign bit and three magnitude bits scale an adaptive step.
constexpr int kDiff[16] = {1, 3, 5, 7, 9, 11, 13, 15, -1, -3, -5, -7, -9, -11, -13, -15};
// Factors in 1/256: magnitudes 0 to 3 shrink the step to about 0.9 of itself, and magnitude 7
// grows it about 2.4 times.
constexpr int kStepScale[16] = {230, 230, 230, 230, 307, 409, 512, 614,
                                230, 230, 230, 230, 307, 409, 512, 614};
constexpr int kStepMin = 127;
constexpr int kStepMax = 24576;

struct State {
  int32_t predictor;
  int32_t step;
};
static_assert(sizeof(State) <= sizeof(WENCInfo));

State Load(const WENCInfo* info, uint32_t flag) {
  State s;
  if ((flag & WENC_FLAG_CONT) == 0) {
    s.predictor = 0;
    s.step = kStepMin;
  } else {
    std::memcpy(&s, info->data, sizeof s);
    // Keeps a step of zero, as in a cleared block, from reaching the division in EncodeOne.
    if (s.step < kStepMin || s.step > kStepMax) s.step = kStepMin;
  }
  return s;
}

void Store(WENCInfo* info, const State& s) {
  std::memset(info->data, 0, sizeof info->data);
  std::memcpy(info->data, &s, sizeof s);
}

// Both sides move the state the same way from the nibble alone.
void Advance(State& s, int nibble) {
  int p = s.predictor + (s.step * kDiff[nibble]) / 8;
  if (p > 32767) p = 32767;
  if (p < -32768) p = -32768;
  s.predictor = p;
  int step = (s.step * kStepScale[nibble]) >> 8;
  if (step < kStepMin) step = kStepMin;
  if (step > kStepMax) step = kStepMax;
  s.step = step;
}

// With predictor 0, step 127 and sample 1000, 4000 / 127 is 31, capped to nibble 7; Advance then
// moves the predictor to 238 and the step to 304.
int EncodeOne(State& s, int sample) {
  int delta = sample - s.predictor;
  int nibble = 0;
  if (delta < 0) {
    nibble = 8;
    delta = -delta;
  }
  int magnitude = (delta * 4) / s.step;
  if (magnitude > 7) magnitude = 7;
  nibble |= magnitude;
  Advance(s, nibble);
  return nibble;
}

}  // namespace

int32_t WENCGetEncodeData(WENCInfo* info, uint32_t flag, const int16_t* pcm, int32_t samples,
                          uint8_t* out) {
  if (info == nullptr || pcm == nullptr || out == nullptr || samples <= 0) return 0;
  State s = Load(info, flag);
  int32_t bytes = 0;
  for (int32_t i = 0; i < samples; i += 2) {
    const int hi = EncodeOne(s, pcm[i]);
    const int lo = i + 1 < samples ? EncodeOne(s, pcm[i + 1]) : 0;
    out[bytes++] = uint8_t((hi << 4) | lo);
  }
  Store(info, s);
  return bytes;
}

int32_t WENCHostDecode(WENCInfo* info, uint32_t flag, const uint8_t* in, int32_t bytes,
                       int16_t* out) {
  if (info == nullptr || in == nullptr || out == nullptr || bytes <= 0) return 0;
  State s = Load(info, flag);
  int32_t n = 0;
  for (int32_t i = 0; i < bytes; ++i) {
    Advance(s, in[i] >> 4);
    out[n++] = int16_t(s.predictor);
    Advance(s, in[i] & 0xF);
    out[n++] = int16_t(s.predictor);
  }
  Store(info, s);
  return n;
}
