/*
 * Changes how long a sound lasts, as a stage in a filter chain, by dropping or repeating half a
 * period to a whole one at a time and blending the joins. On each call stretchframesneeded first
 * plays the coming decisions through on copies of the state to learn how much input they use; the
 * stage pulls that amount from the next node, and Stretch then makes the same decisions for real.
 * The two loops must therefore stay in step. Output not yet handed on and a period read ahead stay
 * in the state between calls.
 */
#include "audio/engine/timestretch.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "audio/engine/sndmem.h"
#include "audio/engine/sndpacket.h"

namespace Snd {
namespace {

// The mixer's scratch blocks are used from a 64-byte boundary: 414 floats of 1724 bytes.
constexpr int kStretchUsableScratch = 414;

struct Cursor {
  const uint8_t* at;
  const uint8_t* end;
  int Byte() const { return at < end ? *at : 0; }
  // The shift beyond the half period; file data may ask for more than the period holds.
  int Shift(int period) const { return std::min(Byte(), period - period / 2); }
};

// The decision for the next period: 0 pass, -s drop s samples, s repeat s samples.
int DetermineAction(int period, float ratio, Cursor* cursor, float* error) {
  // Between half a period and a whole one: with period 80, a byte of 5 gives 45, and a byte of 60
  // is capped at 40 and gives 80.
  const int s = period / 2 + cursor->Shift(period);
  const float p = float(period);
  // The error is samples put out minus samples wanted, the ratio being output per input. With
  // period 100, s 50, ratio 0.75 and no error so far, passing leaves 25 and dropping leaves 0, so
  // it drops.
  const float keep = *error + p - ratio * p;
  if (ratio < 1.0f) {
    const float drop = *error + (2.0f * p - float(s)) - 2.0f * ratio * p;
    if (std::fabs(keep) < std::fabs(drop)) {
      *error = keep;
      cursor->at += 1;
      return 0;
    }
    *error = drop;
    // A drop uses up two periods of input and so two shift bytes; the other outcomes use one.
    cursor->at += 2;
    return -s;
  }
  const float insert = *error + p + float(s) - ratio * p;
  cursor->at += 1;
  if (std::fabs(keep) >= std::fabs(insert)) {
    *error = insert;
    return s;
  }
  *error = keep;
  return 0;
}

// Blends the signal with itself n samples later, over one period; b must follow a in time. A drop
// fades from the earlier copy to the later, a repeat from the later back to the earlier, so both
// ends join their neighbours.
void Crossfade(const float* a, const float* b, float* out, int period, int shift) {
  const int n = std::abs(shift);
  const float step = 1.0f / float(period);
  float c = shift < 0 ? 0.0f : 1.0f;
  const float dc = shift < 0 ? step : -step;
  for (int i = n; i < period; ++i, c += dc) out[i - n] = c * a[i] + (1.0f - c) * a[i - n];
  for (int i = 0; i < n; ++i, c += dc) out[period - n + i] = c * b[i] + (1.0f - c) * a[period - n + i];
}

void Transfer(TIMESTRETCHSTATE* s, float* out, int* handed, int* wanted) {
  const int n = std::min(s->ready, *wanted);
  std::copy(s->output + s->readPos, s->output + s->readPos + n, out + *handed);
  s->ready -= n;
  s->readPos += n;
  *handed += n;
  *wanted -= n;
}

// The period loop over `input` (exactly the samples the need asked for).
int Stretch(TIMESTRETCHSTATE* s, int count, const float* input, float* out) {
  int handed = 0, wanted = count;
  Transfer(s, out, &handed, &wanted);
  if (wanted == 0) return handed;
  const int p = s->period;
  bool lastRepeat = false;
  Cursor cursor{s->cursor, s->cursorEnd};
  while (wanted > 0 && s->remaining >= p) {
    // A drop or repeat needs the following period as well, so the last whole one passes unchanged.
    const int action = s->remaining < 2 * p ? 0 : DetermineAction(p, s->ratio, &cursor, &s->error);
    const float* period = input;
    if (s->held > 0) {
      period = s->hold;
    } else {
      input += p;
    }
    if (action == 0) {
      std::copy(period, period + p, s->output);
      s->ready = p;
      s->remaining -= p;
    } else if (action > 0) {
      std::copy(period, period + action, s->output);
      // Here input is the following period, read but not used up; the next turn takes it as its
      // own.
      Crossfade(period, input, s->output + action, p, action);
      s->ready = p + action;
      s->remaining -= p;
    } else {
      const int n = -action;
      Crossfade(period, input, s->output, p, action);
      std::copy(input + n, input + p, s->output + p);
      s->ready = 2 * p - n;
      s->remaining -= 2 * p;
      input += p;
    }
    lastRepeat = action > 0;
    s->held = 0;
    s->readPos = 0;
    Transfer(s, out, &handed, &wanted);
  }
  s->cursor = cursor.at;
  // The period read ahead will not come from upstream again, so it is kept for the next call;
  // remaining still counts it.
  if (lastRepeat) {
    std::copy(input, input + p, s->hold);
    s->held = p;
    input += p;
  }
  // Less than a period is left, and it goes out unstretched.
  if (wanted > 0) {
    const int n = std::min(wanted, int(s->remaining));
    std::copy(input, input + n, out + handed);
    handed += n;
    s->remaining -= n;
  }
  return handed;
}

}  // namespace

int SFILTER_timestretch(SFILTERNODE* node, int count, float* in, float* out, int) {
  TIMESTRETCHSTATE* s = reinterpret_cast<TIMESTRETCHSTATE*>(node);
  if (s->remaining <= 0 || s->period <= 0) {
    // No analysis left: the upstream's samples pass unchanged.
    const int r = SFILTER_pull(node, 200, in, out);
    if (r > 0) std::copy(in, in + std::min(count, 200), out);
    return r;
  }
  const int need = stretchframesneeded(s, count);
  // Nothing in the state has changed yet, so after a 0 the same request can be made again.
  if (s->handle >= 0 && SNDPKTPLAY_framesoutstanding(s->handle) < need) return 0;
  // The crossfades read up to one period past what was pulled: room for it, zeroed.
  const int room = need + s->period;
  float* input = in;
  // Against the part of the scratch buffer a stage may use, not the whole block.
  if (room > kStretchUsableScratch) {
    if (room > s->inputCapacity) {
      // The old contents are not needed, since each call refills the buffer. A failed allocation
      // leaves capacity 0, so the next call tries again.
      SNDMEMI_free(s->input);
      s->input = static_cast<float*>(SNDMEMI_allocz(room * int(sizeof(float))));
      s->inputCapacity = s->input ? room : 0;
      if (s->input == nullptr) return 0;
    }
    input = s->input;
  }
  std::fill(input + need, input + room, 0.0f);
  if (need > 0 && node->next != nullptr) {
    // Upstream gets out as its working buffer and writes to input; Stretch overwrites out only
    // afterwards.
    const int r = node->next->process(node->next, need, out, input, node->arg);
    if (r <= 0) return r;
  }
  const int handed = Stretch(s, count, input, out);
  std::fill(out + handed, out + count, 0.0f);
  return count;
}

int stretchframesneeded(const TIMESTRETCHSTATE* s, int count) {
  if (s->ready >= count) return 0;
  // With period 100, ratio 1, no error and nothing ready or held, a count of 128 passes two
  // periods: 200 samples are needed and 72 stay ready for the next call.
  int w = count - s->ready;
  const int p = s->period;
  Cursor cursor{s->cursor, s->cursorEnd};
  float error = s->error;
  int32_t rem = s->remaining;
  int total = 0;
  bool lastRepeat = false;
  while (w > 0 && rem >= p && p > 0) {
    const int action = rem < 2 * p ? 0 : DetermineAction(p, s->ratio, &cursor, &error);
    int yield;
    if (action >= 0) {
      total += p;
      rem -= p;
      yield = p + action;
    } else {
      total += 2 * p;
      rem -= 2 * p;
      yield = 2 * p + action;
    }
    lastRepeat = action > 0;
    w = std::max(0, w - yield);
  }
  // The period that a final repeat blends with must be pulled too.
  if (lastRepeat) total += p;
  if (w > 0) total += std::min(w, int(rem));
  // The held period is part of the total but was pulled by an earlier call.
  return std::max(0, total - s->held);
}

// Data shorter than six bytes leaves period and remaining at 0, which makes the stage pass its
// input through. The input pointer is cleared without a free, so a used state must be released
// first.
void SFILTER_timestretchinit(TIMESTRETCHSTATE* s, const uint8_t* data, int size, int voice) {
  s->node.process = SFILTER_timestretch;
  s->node.release = SFILTER_timestretchrestore;
  s->handle = voice < 0 ? -1 : SNDPKTPLAYI_voicetopackethandle(voice);
  const bool whole = data != nullptr && size >= 6;
  s->cursor = whole ? data + 6 : nullptr;
  s->cursorEnd = whole ? data + size : nullptr;
  s->ratio = 1.0f;
  s->error = 0.0f;
  s->period = whole ? 2 * data[1] : 0;
  s->remaining = whole ? int32_t(uint32_t(data[2]) << 24 | uint32_t(data[3]) << 16 | uint32_t(data[4]) << 8 | data[5]) : 0;
  if (s->remaining < 0) s->remaining = 0;
  s->held = s->ready = s->readPos = 0;
  s->input = nullptr;
  s->inputCapacity = 0;
}

// 4096 is 1.0; 2048 gives 0.5, half as many samples out as in.
void SFILTER_timestretchsetratio(TIMESTRETCHSTATE* s, int ratio) { s->ratio = float(ratio) / 4096.0f; }

void SFILTER_timestretchrestore(SFILTERNODE* node) {
  TIMESTRETCHSTATE* s = reinterpret_cast<TIMESTRETCHSTATE*>(node);
  SNDMEMI_free(s->input);
  // Cleared together with the capacity, so a later call allocates anew instead of writing to the
  // freed block.
  s->input = nullptr;
  s->inputCapacity = 0;
}

}  // namespace Snd
