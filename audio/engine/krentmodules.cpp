/*
 * Computes one step of each kind of event-sound module. An update function reads its inputs from
 * the words of its ModuleState, keeps its memory in those same words and returns a 32-bit result.
 * sndkrentfuncs selects the function by module kind, and player modules dispatch once more through
 * tables selected by the kind of the chosen sample. Functions that measure time share gPeriod and
 * count one period per call, so they must be called once per period. Counts read from a record are
 * clamped before use, so a bad count does not lead past its words or a local array.
 */
#include "audio/engine/krentmodules.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "audio/engine/krentinstance.h"
#include "audio/engine/krentplayerbank.h"
#include "audio/engine/sndmath.h"
#include "audio/engine/tivs.h"

namespace KrentDef {

// Float values share the integer words as raw bits; reading one with Get gives the bit pattern,
// not the number.
float ModuleState::GetF(int i) const { return std::bit_cast<float>(Get(i)); }
void ModuleState::SetF(int i, float v) { Set(i, std::bit_cast<int32_t>(v)); }

// Locates the variable parts of a player record. With 2 samples the entries fill words 1 to 6 and
// the fixed part starts at 7, followed by three words per option, two position words if present,
// and the extras. A record too short for this yields a layout that is not valid, which callers
// must check.
PlayerLayout PlayerLayoutOf(const ModuleState& s) {
  PlayerLayout l;
  // Held in 64 bits so that three times a huge count cannot overflow before the check against the
  // record's size.
  const int64_t samples = s.Get(0);
  if (samples < 0 || 1 + 3 * samples + kPlayerFixedWords > s.count) return l;
  l.samples = int(samples);
  l.entries = 1;
  l.fixed = 1 + 3 * l.samples;
  const int options = s.Get(l.fixed + kPlayerOptionCount) & 0xff;
  const bool position = (s.Get(l.fixed + kPlayerHasPosition) & 0xff) != 0;
  const int extras = s.Get(l.fixed + kPlayerExtraCount) & 0xff;
  l.options = l.fixed + kPlayerFixedWords;
  l.optionCount = options;
  int end = l.options + 3 * options;
  // Without the flag no words are reserved for the position, so the extras move up by two.
  if (position) {
    l.position = end;
    end += 2;
  }
  l.extras = end;
  if (end + extras > s.count) return PlayerLayout{};
  l.valid = true;
  return l;
}

}  // namespace KrentDef

namespace Snd {
namespace {

using KrentDef::ModuleState;

// Milliseconds that one update stands for.
float gPeriod = 10.0f;

int32_t Saturate(int64_t v) {
  return int32_t(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                     std::numeric_limits<int32_t>::max()));
}
// Halves away from zero; values outside 32 bits saturate, NaN gives 0.
int32_t Round(double v) {
  // NaN passes through a clamp, and converting it or an out-of-range double to an integer is
  // undefined, so both cases are settled before the cast.
  if (std::isnan(v)) return 0;
  v = std::clamp(v, -2147483648.0, 2147483647.0);
  return Saturate(int64_t(v >= 0 ? v + 0.5 : v - 0.5));
}
// Keeps the low 32 bits, so 2147483647 + 1 becomes -2147483648 without signed overflow.
int32_t Wrap(int64_t v) { return int32_t(uint32_t(uint64_t(v))); }
// A count word of a record: never more than the record can hold.
int Count(const ModuleState* s, int at, int perItem = 1) {
  // With 10 words and the count at word 0, at most 9 one-word items are accepted; a negative count
  // becomes 0.
  const int32_t n = s->Get(at);
  return std::clamp(n, 0, std::max(0, (s->count - at - 1) / perItem));
}
// Gives 0 to n - 1, and 0 for an empty range, which also avoids a modulo by zero.
int32_t RandomBelow(int32_t n) { return n > 0 ? int32_t(iSNDrandom() % uint32_t(n)) : 0; }

// Reading clears the word, so a destruction is reported by a single update.
int32_t UpdateClassDestructor(ModuleState* s) {
  const int32_t destroyed = s->Get(0);
  s->Set(0, 0);
  return destroyed;
}
int32_t UpdateClassData(ModuleState* s) { return Count(s, 0) > 0 ? s->Get(1) : 0; }
int32_t UpdateGlobalVariable(ModuleState* s) { return s->Get(1); }
// Works as a one-shot like the destructor: the word is handed out once and then cleared.
int32_t UpdateCreate(ModuleState* s) {
  const int32_t word = s->Get(0);
  s->Set(0, 0);
  return word;
}
int32_t UpdateDestroy(ModuleState* s) {
  // Only asks for the teardown, which happens after the current walk, so the modules still to be
  // updated keep their records.
  if (s->Get(0) != 0 && s->instance != nullptr) KrentDef::InstanceRequestTeardown(s->instance);
  return 0;
}

// Arguments of a call or a created class, each clamped to its pair when asked.
void Arguments(const ModuleState* s, int clampAt, int countAt, int firstPair, int firstArg,
               int32_t* out, int n) {
  const bool clamp = s->Get(clampAt) != 0;
  (void)countAt;
  for (int i = 0; i < n; ++i) {
    int32_t v = s->Get(firstArg + i);
    if (clamp) {
      const int32_t lo = s->Get(firstPair + 2 * i), hi = s->Get(firstPair + 2 * i + 1);
      // The lower bound wins if a pair is reversed, a case in which std::clamp would be undefined.
      v = std::max(lo, std::min(v, hi));
    }
    out[i] = v;
  }
}

constexpr int kMaxArguments = 16;

// import, clamp flag, count, pairs (when clamping), call input, arguments.
int32_t UpdateCallFunction(ModuleState* s) {
  const int n = std::clamp(s->Get(2), 0, kMaxArguments);
  const bool clamp = s->Get(1) != 0;
  // The pairs take up space only when clamping. With two arguments the call input is word 7 and
  // the arguments start at 8; without clamping they are at 3 and 4.
  const int call = 3 + (clamp ? 2 * n : 0);
  // The input is a level, not an edge: the function is called on every update while it is
  // non-zero.
  if (s->Get(call) == 0 || s->instance == nullptr) return 0;
  int32_t args[kMaxArguments] = {};
  Arguments(s, 1, 2, 3, call + 1, args, n);
  if (Tivs::FunctionHandle* h = KrentDef::InstanceFunction(s->instance, s->Get(0)))
    Tivs::Function::CallFast(h, args);
  return 0;
}

// minimum, maximum, current, step, clock, preset.
int32_t UpdateCounter(ModuleState* s) {
  // A preset within the limits overrides counting, so a preset outside them is what lets the
  // counter run.
  const int32_t lo = s->Get(0), hi = s->Get(1), preset = s->Get(5);
  if (preset >= lo && preset <= hi) {
    s->Set(2, preset);
    return preset;
  }
  int64_t current = s->Get(2);
  if (s->Get(4) > 0) {
    current += s->Get(3);
    // Passing a limit lands on the opposite limit and drops the excess: with limits 1 to 4, 3 plus
    // a step of 3 gives 1.
    if (current > hi) current = lo;
    else if (current < lo) current = hi;
    s->Set(2, int32_t(current));
  }
  return s->Get(2);
}

// minimum, range, last, trigger.
int32_t UpdateRandom(ModuleState* s) {
  // The range is a count, so minimum 5 and range 3 give 5, 6 or 7. Without a trigger the last pick
  // is held.
  if (s->Get(3) != 0) s->Set(2, Wrap(int64_t(s->Get(0)) + RandomBelow(s->Get(1))));
  return s->Get(2);
}

// trigger, new-round flag, base, count, position, last, values. The values before
// the position are this round's picks.
int32_t UpdateRandomShuffle(ModuleState* s) {
  // Shuffles in place, one pick per trigger: a random value from the part not yet used is swapped
  // to the current position, so nothing repeats until the round is over.
  if (s->Get(0) == 0) return s->Get(5);
  const int n = std::clamp(s->Get(3), 0, std::max(0, s->count - 6));
  if (n == 0) return s->Get(5);
  int32_t* values = s->words + 6;
  int pos = std::clamp(s->Get(4), 0, n);
  int end = n;
  if (pos >= n) {
    // A new round: the last pick may not come first again.
    pos = 0;
    s->Set(1, 1);
    // The stored pick includes the base while the values do not, so the base is taken off before
    // searching.
    const int32_t last = Wrap(int64_t(s->Get(5)) - s->Get(2));
    if (n > 1) {
      for (int i = 0; i < n; ++i)
        if (values[i] == last) {
          // With values 0, 1, 2, base 10 and last pick 12, the 2 moves to the end and the first
          // pick comes from the other two. From the second pick on it takes part again.
          std::swap(values[i], values[n - 1]);
          end = n - 1;
          break;
        }
    }
  } else {
    s->Set(1, 0);
  }
  const int pick = pos + RandomBelow(end - pos);
  std::swap(values[pick], values[pos]);
  s->Set(4, pos + 1);
  s->Set(5, Wrap(int64_t(values[pos]) + s->Get(2)));
  return s->Get(5);
}

// base, count, last, trigger, weights (percent).
int32_t UpdateRandomWeighted(ModuleState* s) {
  if (s->Get(3) == 0) return s->Get(2);
  const int n = std::clamp(s->Get(1), 0, std::max(0, s->count - 4));
  if (n == 0) return s->Get(2);
  const int32_t r = RandomBelow(100);
  // The last entry is the default, so it also receives whatever the weights leave short of 100.
  int index = n - 1;
  int64_t sum = 0;
  for (int i = 0; i < n; ++i) {
    sum += s->Get(4 + i);
    // With weights 20, 30 and 50, draws 0 to 19 pick index 0, 20 to 49 index 1 and the rest index
    // 2.
    if (sum > r) {
      index = i;
      break;
    }
  }
  s->Set(2, Wrap(int64_t(index) + s->Get(0)));
  return s->Get(2);
}

// on low, on high, reset low, reset high, armed, output, input.
int32_t UpdateRangeTrig(ModuleState* s) {
  // Fires once on entering the on range, then waits for the reset range before it can fire again.
  // With on 50 to 100 and reset 0 to 40, an input of 60 fires, 45 changes nothing and 30 arms it
  // again. Where the ranges overlap, the on range wins.
  const int32_t in = s->Get(6);
  const bool on = in >= s->Get(0) && in <= s->Get(1);
  const bool reset = in >= s->Get(2) && in <= s->Get(3);
  int32_t fire = 0;
  if (on && s->Get(4) != 0) {
    fire = 1;
    s->Set(4, 0);
  } else if (!on && reset) {
    s->Set(4, 1);
  }
  s->Set(5, fire);
  return fire;
}

// elapsed (float, -1 idle), output, input trigger, delay.
int32_t UpdateDelayTrig(ModuleState* s) {
  // Each trigger restarts the wait, so an input held non-zero keeps a positive delay from ever
  // running out.
  if (s->Get(2) != 0) s->SetF(0, 0.0f);
  int32_t fire = 0;
  const float elapsed = s->GetF(0);
  if (elapsed >= 0.0f) {
    // Tested before the period is added: with a 30 ms delay and 10 ms periods, the fourth update
    // fires, counting the triggering one as the first. A delay of 0 fires at once.
    if (elapsed >= float(s->Get(3))) {
      fire = 1;
      s->SetF(0, -1.0f);
    } else {
      s->SetF(0, elapsed + gPeriod);
    }
  }
  s->Set(1, fire);
  return fire;
}

// count, output, values, inputs.
int32_t UpdateStateGen(ModuleState* s) {
  // Each state takes two words, hence the division. With three states the values are words 2 to 4
  // and their inputs 5 to 7; the first active input wins, and with none active the previous output
  // stays.
  const int n = std::clamp(s->Get(0), 0, std::max(0, (s->count - 2) / 2));
  for (int i = 0; i < n; ++i)
    if (s->Get(2 + n + i) != 0) {
      s->Set(1, s->Get(2 + i));
      break;
    }
  return s->Get(1);
}

// Reports 1 if at least one input is non-zero, whatever its value.
int32_t UpdateMerge(ModuleState* s) {
  const int n = Count(s, 0);
  for (int i = 0; i < n; ++i)
    if (s->Get(1 + i) != 0) return 1;
  return 0;
}

// control, last control, index, time left, slope, level, segment count,
// release segment, start level, then (time, level) per segment.
int32_t UpdateEnvelope(ModuleState* s) {
  // Control 1 runs the segments, 2 freezes level and time, 3 runs on from the release segment, and
  // other values silence the output.
  enum { kControl, kLast, kIndex, kLeft, kSlope, kLevel, kCount, kRelease, kStart, kSegments };
  const int count = std::clamp(s->Get(kCount), 0, std::max(0, (s->count - kSegments) / 2));
  // Sets up a segment from the present level, so it joins on without a jump. Going from 0 to 100
  // in 200 ms with 10 ms periods gives a slope of 5 per update.
  const auto program = [&](int i) {
    const float time = s->GetF(kSegments + 2 * i);
    const float target = s->GetF(kSegments + 2 * i + 1);
    s->SetF(kLeft, time);
    s->SetF(kSlope, time > 0.0f ? (target - s->GetF(kLevel)) / time * gPeriod : 0.0f);
  };
  const int32_t control = s->Get(kControl), last = s->Get(kLast);
  int index = s->Get(kIndex);
  // Only a change from 0 to 1 restarts the envelope; coming back from 2 or 3 continues where it
  // was.
  if (control == 1 && last == 0) {
    s->SetF(kLevel, s->GetF(kStart));
    index = 0;
    if (count > 0) program(0);
  }
  const int release = s->Get(kRelease);
  // Release only jumps forward: if the envelope is already at or past that segment, it just
  // carries on.
  if (control == 3 && last != 3 && index < release && release >= 0 && release < count) {
    index = release;
    program(index);
  }
  if (control == 1 || control == 3) {
    if (index >= 0 && index < count) {
      const float left = s->GetF(kLeft) - gPeriod;
      s->SetF(kLeft, left);
      if (left <= 0.0f) {
        // Sets the exact target, so rounding errors of the steps do not carry into the next
        // segment. After the last segment the level drops to 0 in the same update.
        s->SetF(kLevel, s->GetF(kSegments + 2 * index + 1));
        ++index;
        if (index < count) program(index);
        else s->SetF(kLevel, 0.0f);
      } else {
        s->SetF(kLevel, s->GetF(kLevel) + s->GetF(kSlope));
      }
    }
  } else if (control != 2) {
    s->SetF(kLevel, 0.0f);
  }
  s->Set(kIndex, index);
  s->Set(kLast, control);
  return Round(s->GetF(kLevel));
}

// last input, output, input, then the table: width kind, count, input minimum and
// maximum, scale (float, elements per input unit), elements one a word.
int32_t UpdateTable(ModuleState* s) {
  const int32_t in = s->Get(2);
  // An unchanged input returns the stored output without another lookup.
  if (in == s->Get(0)) return s->Get(1);
  s->Set(0, in);
  const int n = std::clamp(s->Get(4), 0, std::max(0, s->count - 8));
  if (n == 0) {
    s->Set(1, 0);
    return 0;
  }
  const int width = s->Get(3);
  const auto element = [&](int64_t i) -> int32_t {
    const int32_t v = s->Get(8 + int(std::clamp<int64_t>(i, 0, n - 1)));
    // Narrow elements are sign-extended from their low byte or low 16 bits.
    return width == 1 ? int8_t(v) : width == 2 ? int16_t(v) : v;
  };
  // A maximum below the minimum is raised to it, as std::clamp needs ordered bounds.
  const int32_t lo = s->Get(5), hi = std::max(lo, s->Get(6));
  const int64_t x = int64_t(std::clamp(in, lo, hi)) - lo;
  const float scale = s->GetF(7);
  int32_t out;
  if (scale == 1.0f) {
    out = element(x);
  } else {
    const double p = double(x) * scale;
    // Rounding p - 0.5 gives the element below p. With scale 0.5 and x = 3, p is 1.5, so elements
    // 1 and 2 holding 10 and 20 give 15.
    const int64_t i = std::clamp<int64_t>(Round(p - 0.5), 0, n - 1);
    const int64_t j = std::min<int64_t>(i + 1, n - 1);
    out = Round(element(i) + (p - double(i)) * (double(element(j)) - element(i)));
  }
  s->Set(1, out);
  return out;
}

// length, write, read, last delay, value input, delay input, ring.
int32_t UpdateDelayLine(ModuleState* s) {
  const int length = std::clamp(s->Get(0), 0, std::max(0, s->count - 6));
  if (length == 0) return 0;
  int read = std::clamp(s->Get(2), 0, length - 1);
  int write = std::clamp(s->Get(1), 0, length - 1);
  const int32_t delay = std::max(0, s->Get(5));
  if (delay != s->Get(3)) {
    s->Set(3, delay);
    // Converts the delay to updates, at most length - 1: 30 ms at 10 ms periods puts the write
    // position three slots ahead of the read position, so a value comes out three updates later.
    const int steps = int(std::min<double>(double(delay) / gPeriod + 0.5, length - 1));
    write = (read + steps) % length;
  }
  // Written before the read, so with a delay of 0 the value passes through in the same update.
  s->Set(6 + write, s->Get(4));
  const int32_t out = s->Get(6 + read);
  s->Set(1, (write + 1) % length);
  s->Set(2, (read + 1) % length);
  return out;
}

// Selection counts from 1; 0 or a number past the inputs gives 0.
int32_t UpdateMux(ModuleState* s) {
  const int n = Count(s, 0);
  const int32_t select = s->Get(1);
  return select >= 1 && select <= n && select + 1 < s->count ? s->Get(1 + select) : 0;
}

// count, last selected, select, value, outputs.
int32_t UpdateDemux(ModuleState* s) {
  const int n = std::clamp(s->Get(0), 0, std::max(0, s->count - 4));
  const int32_t last = s->Get(1);
  // Clears the previous output first, so a changed selection does not leave the old value behind.
  // Output 2, for example, is word 5.
  if (last >= 1 && last <= n) s->Set(3 + last, 0);
  const int32_t select = s->Get(2);
  if (select >= 1 && select <= n) {
    s->Set(3 + select, s->Get(3));
    s->Set(1, select);
    return s->Get(3);
  }
  s->Set(1, 0);
  return 0;
}

// Reduces a list that follows its count word, starting from the first item, so no neutral start
// value is needed. An empty list gives 0.
template <typename Pick>
int32_t Fold(ModuleState* s, int at, Pick pick) {
  const int n = Count(s, at);
  if (n == 0) return 0;
  int32_t v = s->Get(at + 1);
  for (int i = 1; i < n; ++i) v = pick(v, s->Get(at + 1 + i));
  return v;
}
int32_t UpdateMin(ModuleState* s) {
  return Fold(s, 0, [](int32_t a, int32_t b) { return std::min(a, b); });
}
int32_t UpdateMax(ModuleState* s) {
  return Fold(s, 0, [](int32_t a, int32_t b) { return std::max(a, b); });
}
// count, scale, inputs.
int32_t UpdateScale(ModuleState* s) {
  const int n = std::clamp(s->Get(0), 0, std::max(0, s->count - 2));
  // With no inputs the result is the scale itself. Working in double lets a large product saturate
  // in Round instead of wrapping.
  double product = s->GetF(1);
  for (int i = 0; i < n; ++i) product *= s->Get(2 + i);
  return Round(product);
}
int32_t UpdateAdd(ModuleState* s) {
  const int n = Count(s, 0);
  int64_t sum = 0;
  for (int i = 0; i < n; ++i) sum += s->Get(1 + i);
  return Wrap(sum);
}
int32_t UpdateSubtract(ModuleState* s) { return Wrap(int64_t(s->Get(0)) - s->Get(1)); }
int32_t UpdateMultiply(ModuleState* s) { return Wrap(int64_t(s->Get(0)) * s->Get(1)); }
int32_t UpdateDivide(ModuleState* s) {
  // Dividing in 64 bits keeps -2147483648 / -1 from trapping; the result wraps back to
  // -2147483648.
  return s->Get(1) == 0 ? 0 : Wrap(int64_t(s->Get(0)) / s->Get(1));
}
int32_t UpdateModulo(ModuleState* s) {
  return s->Get(1) == 0 ? 0 : Wrap(int64_t(s->Get(0)) % s->Get(1));
}

// waveform, phase (float, cycles), period input, amplitude input.
int32_t UpdateOscillator(ModuleState* s) {
  const int32_t period = s->Get(2);
  if (period < 1) return 0;
  // A period of 200 ms with 10 ms updates advances the phase by 0.05, or 20 updates per cycle.
  float phase = s->GetF(1) + gPeriod / float(period);
  // Written as a negated test so that NaN is caught together with negative phases.
  if (!(phase >= 0.0f)) phase = 0.0f;
  phase -= std::floor(phase);
  s->SetF(1, phase);
  const double amplitude = s->Get(3);
  switch (s->Get(0)) {
    // The sine takes 1024 steps per cycle, so a phase of 0.25 passes 256; its result is scaled by
    // 65536.
    case 0: return Round(amplitude * iSNDsin(Round(phase * 1024.0)) / 65536.0);
    case 1: return phase < 0.5f ? 0 : Round(amplitude);
    case 2: return Round(amplitude * phase);
    case 3:
      return Round(phase < 0.5f ? amplitude * phase * 2.0 : amplitude * (1.0 - phase) * 2.0);
    default: return 0;
  }
}

// current (float), slope (float), last target, last time, time, speed, target.
int32_t UpdateRamp(ModuleState* s) {
  const int32_t time = s->Get(4), target = s->Get(6);
  float current = s->GetF(0);
  // The slope is worked out anew only when target or time changes, starting from wherever the ramp
  // is now.
  if (target != s->Get(2) || time != s->Get(3)) {
    s->Set(2, target);
    s->Set(3, time);
    if (time < 1) {
      current = float(target);
      s->SetF(1, 0.0f);
    } else {
      // A speed of 4096 means normal pace: from 0 to 100 in 200 ms with 10 ms periods, each update
      // adds 5, and a speed of 2048 halves that.
      s->SetF(1, (float(target) - current) * gPeriod / float(time) / 4096.0f);
    }
  }
  const float step = s->GetF(1) * float(s->Get(5));
  if (step != 0.0f) {
    current += step;
    // Stops at the target, as the slope stays set after arrival and would otherwise carry the
    // value past it.
    if ((step > 0.0f && current > float(target)) || (step < 0.0f && current < float(target)))
      current = float(target);
  }
  s->SetF(0, current);
  return Round(current);
}

int32_t UpdateAddMax(ModuleState* s) {
  const int n = std::clamp(s->Get(0), 0, std::max(0, s->count - 2));
  int64_t sum = 0;
  for (int i = 0; i < n; ++i) sum += s->Get(2 + i);
  // Unlike UpdateAdd, this saturates: the limit is applied to the 64-bit sum, so an overflow
  // cannot wrap round beneath it.
  return Saturate(std::min<int64_t>(sum, s->Get(1)));
}
int32_t UpdateSubtractMin(ModuleState* s) {
  return Saturate(std::max<int64_t>(int64_t(s->Get(1)) - s->Get(2), s->Get(0)));
}
int32_t UpdateMultiplyMax(ModuleState* s) {
  return Saturate(std::min<int64_t>(int64_t(s->Get(1)) * s->Get(2), s->Get(0)));
}
int32_t UpdateMin2(ModuleState* s) { return std::min(s->Get(0), s->Get(1)); }
int32_t UpdateMax2(ModuleState* s) { return std::max(s->Get(0), s->Get(1)); }
int32_t UpdateScale2(ModuleState* s) {
  return Round(double(s->GetF(0)) * s->Get(1) * double(s->Get(2)));
}
int32_t UpdateAdd2(ModuleState* s) { return Wrap(int64_t(s->Get(0)) + s->Get(1)); }

// import, argument count, called flag, arguments (written by the client).
int32_t UpdateFunction(ModuleState* s) {
  // Reports a call from the client for one update only.
  const int32_t called = s->Get(2);
  s->Set(2, 0);
  return called;
}

// import, clamp flag, count, pairs (when clamping), create, release, parameters.
int32_t UpdateControlClass(ModuleState* s) {
  if (s->instance == nullptr) return 0;
  const int n = std::clamp(s->Get(2), 0, kMaxArguments);
  // With two clamped parameters, create is word 7, release word 8 and the parameters start at 9.
  const int create = 3 + (s->Get(1) != 0 ? 2 * n : 0);
  Tivs::Class** held = KrentDef::InstanceControlled(s->instance, s->module);
  if (held == nullptr) return 0;
  int32_t params[kMaxArguments] = {};
  // Release is tested first, so it wins when both inputs are set.
  if (s->Get(create + 1) != 0) {
    if (*held != nullptr) {
      (*held)->ReleaseFast();
      *held = nullptr;
    }
  } else if (s->Get(create) != 0 && *held == nullptr) {
    Arguments(s, 1, 2, 3, create + 2, params, n);
    if (Tivs::ClassHandle* h = KrentDef::InstanceClass(s->instance, s->Get(0))) {
      Tivs::Class* created = nullptr;
      // The instance is kept only on success; after a failure the place stays null and a create
      // input still set tries again on the next update.
      if (Tivs::Class::CreateInstanceFast(h, params, &created) == Tivs::kOk) *held = created;
    }
  } else if (*held != nullptr) {
    // While an instance is held, each update without a release passes it the current parameters,
    // even if create is still set.
    Arguments(s, 1, 2, 3, create + 2, params, n);
    (*held)->SetMemberDataFast(params);
  }
  // The result is the reference count, or 0 when nothing is held.
  int refs = 0;
  if (*held != nullptr) (*held)->GetRefCount(&refs);
  return refs;
}

// import, minimum, maximum, last value, value input.
int32_t UpdateSetGlobalVariable(ModuleState* s) {
  const int32_t v = s->Get(4);
  // Writes only when the input changes, so a value set elsewhere is not overwritten on every
  // update. The comparison uses the value before clamping.
  if (v != s->Get(3)) {
    s->Set(3, v);
    const int32_t clamped = std::max(s->Get(1), std::min(v, s->Get(2)));
    if (s->instance != nullptr)
      if (Tivs::GlobalVariableHandle* h = KrentDef::InstanceGlobal(s->instance, s->Get(0)))
        Tivs::GlobalVariable::SetFast(h, &clamped);
  }
  return 0;
}

// Declared early because the function table below needs it, while its body uses the player tables
// defined after that.
int32_t UpdatePlayer(ModuleState* s);

}  // namespace

float SNDKRENTI_period() { return gPeriod; }
void SNDKRENT_setperiod(float milliseconds) {
  // Zero, negative and NaN periods fall back to 10, since UpdateDelayLine divides by the period.
  gPeriod = milliseconds > 0.0f ? milliseconds : 10.0f;
}

// The position in this table is the module kind, so a function added or moved here must match the
// kind numbers.
const KrentDef::UpdateFn sndkrentfuncs[KrentDef::kModuleKinds] = {
    UpdateClassDestructor, UpdateClassData,    UpdateGlobalVariable, UpdateCreate,
    UpdateDestroy,         UpdateCallFunction, UpdateCounter,        UpdateRandom,
    UpdateRandomShuffle,   UpdateRandomWeighted, UpdateRangeTrig,    UpdateDelayTrig,
    UpdateStateGen,        UpdateMerge,        UpdateEnvelope,       UpdateTable,
    UpdateDelayLine,       UpdateMux,          UpdateDemux,          UpdateMin,
    UpdateMax,             UpdateScale,        UpdateAdd,            UpdateSubtract,
    UpdateMultiply,        UpdateDivide,       UpdateModulo,         UpdatePlayer,
    UpdateOscillator,      UpdateRamp,         UpdateAddMax,         UpdateSubtractMin,
    UpdateMultiplyMax,     UpdateMin2,         UpdateMax2,           UpdateScale2,
    UpdateAdd2,            UpdateFunction,     UpdateControlClass,   UpdateSetGlobalVariable,
};

// Indexed by the low byte of a sample entry's first word. Slots without an initialiser are null,
// so callers test the pointer before calling.
PlayerPlayFn SNDKRENTplayerplayfn[kPlayerKinds] = {SNDKRENTI_playerplaybank};
PlayerFn SNDKRENTplayerstopfn[kPlayerKinds] = {SNDKRENTI_playerstopbank};
PlayerFn SNDKRENTplayerpausefn[kPlayerKinds] = {SNDKRENTI_playerpausebank};
PlayerFn SNDKRENTplayerunpausefn[kPlayerKinds] = {SNDKRENTI_playerunpausebank};
PlayerUpdateFn SNDKRENTplayerupdatefn[kPlayerKinds] = {SNDKRENTI_playerupdatebank};

void SNDKRENTI_playerresetoutputs(KrentDef::ModuleState* s) {
  const KrentDef::PlayerLayout l = KrentDef::PlayerLayoutOf(*s);
  if (!l.valid) return;
  // An active kind of -1 marks the player as silent, and UpdatePlayer relies on it to tell whether
  // a sound exists.
  s->Set(l.fixed + KrentDef::kPlayerActiveKind, -1);
  s->Set(l.fixed + KrentDef::kPlayerHandle, 0);
  if (l.position >= 0) {
    s->Set(l.position, 0);
    s->Set(l.position + 1, 0);
  }
  const int extras = s->Get(l.fixed + KrentDef::kPlayerExtraCount) & 0xff;
  for (int i = 0; i < extras; ++i) s->Set(l.extras + i, 0);
}

void SNDKRENTI_playerstop(KrentDef::ModuleState* s) {
  const KrentDef::PlayerLayout l = KrentDef::PlayerLayoutOf(*s);
  if (!l.valid) return;
  const int kind = s->Get(l.fixed + KrentDef::kPlayerActiveKind);
  // Stopping comes before the reset, which wipes the handle and kind of the playing sound.
  if (kind >= 0 && kind < kPlayerKinds && SNDKRENTplayerstopfn[kind] != nullptr)
    SNDKRENTplayerstopfn[kind](s);
  SNDKRENTI_playerresetoutputs(s);
}

namespace {

int32_t UpdatePlayer(ModuleState* s) {
  using namespace KrentDef;
  const PlayerLayout l = PlayerLayoutOf(*s);
  if (!l.valid) return 0;
  const int f = l.fixed;
  const auto kindFn = [&](auto& table) {
    const int kind = s->Get(f + kPlayerActiveKind);
    return kind >= 0 && kind < kPlayerKinds ? table[kind] : nullptr;
  };
  // State 0 stops, 1 plays and 2 pauses.
  const int32_t state = std::clamp(s->Get(f + kPlayerStateInput), 0, 2);
  const int32_t current = s->Get(f + kPlayerState);
  // Acts on changes only, so a sound that ends while the input stays at 1 is not started again.
  if (state != current) {
    const bool active = s->Get(f + kPlayerActiveKind) >= 0;
    if (state == 0) {
      SNDKRENTI_playerstop(s);
    } else if (state == 1) {
      // An active sound is resumed. If it ended during a pause that followed playing, going back
      // to 1 starts nothing; 0, 2, 1 does start it, because the state before the pause was not 1.
      if (active) {
        if (auto fn = kindFn(SNDKRENTplayerunpausefn)) fn(s);
      } else if (!(current == 2 && s->Get(f + kPlayerPrevState) == 1) && l.samples > 0) {
        const int index = std::clamp(s->Get(f + kPlayerSampleInput), 0, l.samples - 1);
        // Entries are three words each, so index 2 begins at word 7.
        const int32_t* entry = s->words + l.entries + 3 * index;
        const int kind = entry[0] & 0xff;
        const PlayerPlayFn play = kind < kPlayerKinds ? SNDKRENTplayerplayfn[kind] : nullptr;
        const int handle = play != nullptr ? play(s, entry) : -1;
        // The new state is stored below even when the start fails, so another attempt needs a
        // further change of the input.
        if (handle < 0) {
          SNDKRENTI_playerresetoutputs(s);
        } else {
          s->Set(f + kPlayerHandle, handle);
          s->Set(f + kPlayerActiveKind, kind);
        }
      }
    } else if (active) {
      if (auto fn = kindFn(SNDKRENTplayerpausefn)) fn(s);
    }
    s->Set(f + kPlayerPrevState, current);
    s->Set(f + kPlayerState, state);
  }
  if (s->Get(f + kPlayerActiveKind) < 0) return 0;
  const PlayerUpdateFn update = kindFn(SNDKRENTplayerupdatefn);
  const int32_t alive = update != nullptr ? update(s) : 0;
  // A sound that has ended clears its outputs at once, so the handle does not outlive it.
  if (alive == 0) SNDKRENTI_playerresetoutputs(s);
  return alive;
}

}  // namespace
}  // namespace Snd
