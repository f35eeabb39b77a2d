/*
 * Hands out voices to sounds and moves them on tick by tick. SNDVOICEI_alloc fills one or more
 * table entries and gives a handle, through which SNDVOICEI_get finds the master voice until it is
 * freed or taken. The timer service runs the 100 Hz server, which steps vibrato, tremolo, fade and
 * envelope of the playing voices and passes changed pitch and volume to the platform. All of it
 * works on the one table in sndvoices(), so SNDVOICEI_init has to succeed before a voice can be
 * allocated.
 */
#include "audio/engine/sndvoice.h"

#include <algorithm>
#include <climits>
#include <new>

#include "audio/engine/snddriver.h"
#include "audio/engine/sndmath.h"
#include "audio/engine/sndmem.h"

namespace Snd {

SndVoices& sndvoices() {
  static SndVoices state;
  return state;
}

bool SNDVOICEI_init(int count) {
  SndVoices& s = sndvoices();
  void* p = count > 0 ? SNDMEMI_allocz(count * static_cast<int>(sizeof(CHANPUB))) : nullptr;
  if (!p) return false;
  // Constructed in place so that the member defaults apply; zeroed memory alone would leave
  // handles and master indexes at 0 instead of -1.
  s.voices = new (p) CHANPUB[static_cast<size_t>(count)];
  s.count = count;
  return true;
}

void SNDVOICEI_restore() {
  SndVoices& s = sndvoices();
  SNDMEMI_free(s.voices);
  s.voices = nullptr;
  s.count = 0;
}

namespace {

bool Chosen(const int* chosen, int n, int v) { return std::find(chosen, chosen + n, v) != chosen + n; }

// Handle, priority and member list stay as they were; the state alone marks the voice as free. The
// timestamp lets allocation reuse the voice that has been free longest.
void Release(CHANPUB& v) {
  v.state = kVoiceFree;
  v.groupKey = 0;
  v.owner = 0;
  v.timestamp = sndvoices().ticks;
}

}  // namespace

// Picks all its voices before it changes any, so a call that finds too few leaves the playing
// sounds alone.
int SNDVOICEI_alloc(int count, int priority, int* handle, int first, int end) {
  SndVoices& s = sndvoices();
  first = std::max(first, 0);
  end = std::min(end, s.count);
  if (count < 1 || count > kMaxSoundVoices) return kErrNoVoice;
  // Steps of 256 keep the low 8 bits clear for the voice index: serial 512 with master 5 gives
  // handle 517, and 517 & 0xff is 5 again.
  s.serial += 256;
  if (s.serial < 0) s.serial = 0;

  int chosen[kMaxSoundVoices];
  int found = 0;
  // Free voices first, the one freed longest ago each time.
  while (found < count) {
    int best = -1;
    for (int v = first; v < end; ++v) {
      if (s.voices[v].state != kVoiceFree || Chosen(chosen, found, v)) continue;
      if (best < 0 || s.voices[v].timestamp < s.voices[best].timestamp) best = v;
    }
    if (best < 0) break;
    chosen[found++] = best;
  }
  // Then the lowest priority the sound may take, the oldest of equals.
  const int threshold = s.stealEqualPriority ? priority : priority - 1;
  while (found < count) {
    int best = -1;
    for (int v = first; v < end; ++v) {
      const CHANPUB& c = s.voices[v];
      // Free voices in the range are all chosen by now, so this weighs only voices in use. For
      // priority 50 the threshold is 50 when equals may be taken and 49 otherwise.
      if (Chosen(chosen, found, v) || c.priority > kNeverStolen || c.priority > threshold) continue;
      if (best < 0 || c.priority < s.voices[best].priority ||
          (c.priority == s.voices[best].priority && c.timestamp < s.voices[best].timestamp))
        best = v;
    }
    if (best < 0) break;
    chosen[found++] = best;
  }
  if (found < count) return kErrNoVoice;

  // Sorting makes the lowest index the master: 7, 2, 5 gives master 2 with members 2, 5, 7.
  std::sort(chosen, chosen + count);
  const int master = chosen[0];
  for (int i = 0; i < count; ++i)
    if (s.voices[chosen[i]].state != kVoiceFree) SNDI_stopvoice(chosen[i]);
  for (int i = 0; i < count; ++i) {
    CHANPUB& c = s.voices[chosen[i]];
    c = CHANPUB{};  // nothing of the last sound carries over
    c.state = kVoicePlaying;
    c.timestamp = s.ticks;
    c.priority = static_cast<uint8_t>(std::clamp(priority, 0, 255));
    c.handle = i == 0 ? (s.serial | master) : -1;
    c.masterIndex = static_cast<int16_t>(i == 0 ? -1 : master);
    c.memberCount = 0;
  }
  CHANPUB& m = s.voices[master];
  for (int i = 0; i < count; ++i) m.members[i] = static_cast<int16_t>(chosen[i]);
  m.memberCount = static_cast<uint8_t>(count);
  if (handle) *handle = m.handle;
  return master;
}

// In a group the owner waits for its partner. Say voices 3 and 4 share a key and 4 is the owner:
// freeing 4 first only marks it kept; freeing 3 then finds two sharing and a kept owner, and
// releases both.
void SNDVOICEI_free(int voice) {
  SndVoices& s = sndvoices();
  if (voice < 0 || voice >= s.count) return;
  CHANPUB& v = s.voices[voice];
  if (!v.groupKey) {
    Release(v);
    return;
  }
  int sharing = 0, owner = -1;
  for (int i = 0; i < s.count; ++i) {
    const CHANPUB& c = s.voices[i];
    // Member voices carry handle -1 and drop out here, so this counts sounds and not voices.
    if (c.state == kVoiceFree || c.groupKey != v.groupKey || SNDVOICEI_get(c.handle) < 0) continue;
    ++sharing;
    if (c.owner) owner = i;
  }
  if (sharing == 2 && owner >= 0 && owner != voice && s.voices[owner].state == kVoiceKept) {
    Release(s.voices[owner]);
    Release(v);
  } else if (owner == voice && v.state == kVoicePlaying && sharing > 1) {
    v.state = kVoiceKept;  // stays for its partner
  } else {
    Release(v);
  }
}

int SNDVOICEI_get(int handle) {
  const SndVoices& s = sndvoices();
  if (handle < 0) return kErrBadHandle;
  const int v = handle & 0xff;
  // A released voice still holds its old handle, so the state has to be tested as well.
  if (v >= s.count || s.voices[v].handle != handle || s.voices[v].state == kVoiceFree)
    return kErrBadHandle;
  return v;
}

void SNDVOICEI_stopsound(int voice) {
  SndVoices& s = sndvoices();
  if (voice < 0 || voice >= s.count) return;
  const int master = s.voices[voice].masterIndex >= 0 ? s.voices[voice].masterIndex : voice;
  const CHANPUB& m = s.voices[master];
  int members[kMaxSoundVoices];
  const int n = m.memberCount;
  std::copy(m.members, m.members + n, members);
  for (int i = 0; i < n; ++i) SNDVOICEI_free(members[i]);
  if (n == 0) SNDVOICEI_free(voice);
}

int SNDover(int handle) { return SNDVOICEI_get(handle) < 0 ? -1 : 0; }

void SNDSYSI_timerservice(int rate) {
  SndVoices& s = sndvoices();
  if (rate != s.timerRate) {
    s.timerRate = rate;
    s.ticks = 0;
    s.timerCalls = 0;
  }
  ++s.timerCalls;
  // At 60 calls a second the first call gives target 1 and runs two ticks, the second gives 3 and
  // runs two more. Rate 0 gives -1, which runs none.
  const int64_t target = rate ? int64_t{s.timerCalls} * 100 / rate : -1;
  while (target >= int64_t{s.ticks}) SNDSYSI_100hzserver();
}

namespace {

// Enters segment `index`: a zero duration counts as one tick, so the slope is
// always a real division.
void EnterSegment(CHANPUB& c, int index) {
  c.envIndex = static_cast<uint8_t>(index);
  const int32_t duration = c.envSegments[2 * index];
  c.envTicks = duration < 0 ? INT32_MAX : std::max(duration, 1);
  // From 127 to 0 in 100 ticks the slope is -8323072 / 100 = -83230. What the division drops does
  // not add up, since the next segment starts from the level really reached. A negative duration
  // divides by INT32_MAX, which gives slope 0.
  const int64_t target = int64_t{c.envSegments[2 * index + 1]} * 65536;
  c.envSlope = static_cast<int32_t>((target - c.envLevel) / c.envTicks);
}

// One tick of a playing voice; false when its sound ended.
bool ServeVoice(int v) {
  CHANPUB& c = sndvoices().voices[v];
  bool volumeChanged = false;
  if (c.handle >= 0 && c.vibrato && c.vibratoLength) {
    c.vibratoPos = static_cast<uint8_t>((c.vibratoPos + 1) % c.vibratoLength);
    c.cachedPitch = 0;
    iSNDcalcpitch(v);
    SNDPLATFORM_setpitch(v);
  }
  if (c.tremolo && c.tremoloLength) {
    c.tremoloPos = static_cast<uint8_t>((c.tremoloPos + 1) % c.tremoloLength);
    volumeChanged = true;
  }
  if (c.fadeStep != 0.0f) {
    c.fadeLevel += c.fadeStep;
    if ((c.fadeStep < 0.0f && c.fadeLevel <= c.fadeTarget) ||
        (c.fadeStep > 0.0f && c.fadeLevel >= c.fadeTarget)) {
      c.fadeLevel = c.fadeTarget;
      c.fadeStep = 0.0f;
    }
    // A fade to 0 is clamped at 0 and plays on in silence; it takes a target below 0 to end the
    // voice.
    if (c.fadeLevel < 0.0f) {
      SNDI_stopvoice(v);
      return false;
    }
    volumeChanged = true;
  }
  if (c.envSegments) {
    --c.envTicks;
    if (c.envSlope != 0) {
      c.envLevel += c.envSlope;
      volumeChanged = true;
    }
    if (c.envTicks == 0) {
      // The end of the last segment ends the voice, so a sound that is to hold needs a negative
      // duration there.
      if (c.envIndex + 1 >= c.envCount) {
        SNDI_stopvoice(v);
        return false;
      }
      EnterSegment(c, c.envIndex + 1);
    }
  }
  if (volumeChanged) {
    iSNDcalcvol(v);
    Hal::SetVol(v);
  }
  return true;
}

}  // namespace

void SNDVOICEI_setenvelope(int voice, const int32_t* segments, int count) {
  CHANPUB& c = sndvoices().voices[voice];
  // Keeps the pointer and copies nothing: the segments must live as long as the voice uses them.
  c.envSegments = count > 0 ? segments : nullptr;
  c.envCount = static_cast<uint8_t>(std::clamp(count, 0, 255));
  if (c.envSegments) EnterSegment(c, 0);
}

int iSNDcalcpitch(int voice) {
  CHANPUB& c = sndvoices().voices[voice];
  // Since 0 means recompute, the result is clamped to at least 1. Code that changes cents, depth
  // or modulation must clear the cache. Modulation 96 at depth 200 adds 200 * 32 / 64 = 100 cents.
  if (!c.cachedPitch) {
    int cents = c.pitchCents + c.pitchModDepth * (c.modulation - 64) / 64;
    if (c.vibrato && c.vibratoLength) cents += c.vibratoDepth * (c.vibrato[c.vibratoPos] - 64) / 64;
    c.cachedPitch = static_cast<uint16_t>(std::clamp(iSNDdetunetolinear(cents), 1, 0xffff));
  }
  c.finalPitch = static_cast<uint16_t>(std::min<int64_t>(int64_t(c.cachedPitch) * c.pitchMultiplier / 4096, 0xffff));
  return c.finalPitch;
}

float iSNDcalcvol(int voice) {
  CHANPUB& c = sndvoices().voices[voice];
  // 16129 is 127 * 127, so full patch volume, envelope and fade give 1.0.
  float level = float(c.patchVolume) * float(c.envLevel >> 16) * c.fadeLevel / 16129.0f;
  if (c.tremolo && c.tremoloLength) level = level * float(c.tremolo[c.tremoloPos]) / 127.0f;
  if (c.volumeCurve) level = float(c.volumeCurve[std::clamp(SNDI_ftoiround(127.0f * level), 0, 127)]) / 127.0f;
  // Applied after the curve, so the master volume does not move the point read from it.
  c.volume = level * sndvoices().masterVolume;
  return c.volume;
}

void SNDSYSI_100hzserver() {
  SndVoices& s = sndvoices();
  // The clock moves first, so clients and voices see the new tick. Kept voices are not served.
  ++s.ticks;
  iSNDserve();
  s.serverClients.CallAll();
  for (int v = 0; v < s.count; ++v)
    if (s.voices[v].state == kVoicePlaying) ServeVoice(v);
}

int SNDSYS_add100hzclient(void (*fn)()) { return sndvoices().serverClients.Add(fn); }
void SNDSYS_remove100hzclient(void (*fn)()) { sndvoices().serverClients.Remove(fn); }

}  // namespace Snd
