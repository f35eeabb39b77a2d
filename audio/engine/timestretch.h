// Time stretch: changes a voice's speed without its pitch, period by period, on
// analysis data made offline (one action byte per period): each period is passed,
// partly dropped or partly repeated, whichever keeps the timing error smallest,
// the pieces joined by linear crossfades.
//
// Stretch data: byte 1 the half period (the period is twice it, at most 510
// samples), bytes 2-5 the sample's length (big-endian), then one byte per period:
// the extra shift, added to the half period, of the piece to drop or repeat.
#pragma once

#include <cstdint>

#include "audio/engine/sfilter.h"

namespace Snd {

constexpr int kStretchMaxPeriod = 510;

struct TIMESTRETCHSTATE {
  SFILTERNODE node;
  const uint8_t* cursor = nullptr;
  const uint8_t* cursorEnd = nullptr;  // past the last action byte
  int handle = -1;                      // packet player, -1 for memory voices
  float ratio = 1.0f;                   // output length over input length
  float error = 0.0f;
  int period = 0;
  int32_t remaining = 0;  // input samples still to come
  int held = 0, ready = 0, readPos = 0;
  float hold[kStretchMaxPeriod] = {};
  float output[2 * kStretchMaxPeriod] = {};
  float* input = nullptr;  // grown when a need passes the scratch size
  int inputCapacity = 0;
};

// `size` bounds the data: action bytes past it read as 0.
void SFILTER_timestretchinit(TIMESTRETCHSTATE* s, const uint8_t* data, int size, int voice);
void SFILTER_timestretchsetratio(TIMESTRETCHSTATE* s, int ratio);
void SFILTER_timestretchrestore(SFILTERNODE* node);
// The stage's process function, placed directly behind the source: pulls what
// the stretch needs and hands out `count` samples (zeros past a short source);
// 0, silent and keeping its place, while a packet voice's data is not there.
int SFILTER_timestretch(SFILTERNODE* node, int count, float* in, float* out, int arg);
// Input samples the stage needs to hand out `count`.
int stretchframesneeded(const TIMESTRETCHSTATE* s, int count);

}  // namespace Snd
