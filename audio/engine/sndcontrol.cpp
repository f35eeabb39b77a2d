/*
 * Steers every voice of the sound a handle names. Each control takes the critical section, turns
 * the handle into a master voice and walks the masters that share its group key with iSNDpatchkey.
 * Settings held per channel voice go through EachChannel; pitch and the filter cut-offs are handed
 * over once per master, because the platform spreads them over the channels itself. Volume, pitch,
 * dry level and effect sends are written to the voice record first, and the platform call then
 * works from that record.
 */
#include "audio/engine/sndcontrol.h"

#include <algorithm>

#include "audio/engine/sndcritical.h"
#include "audio/engine/snddriver.h"
#include "audio/engine/sndmath.h"
#include "audio/engine/sndvoice.h"

namespace Snd {
namespace {

// Calls fn(channelVoice) for every channel voice of every master of the group.
template <typename Fn>
void EachChannel(int master, Fn fn) {
  SndVoices& s = sndvoices();
  for (int m = iSNDpatchkey(master, -1); m >= 0; m = iSNDpatchkey(master, m)) {
    const CHANPUB& c = s.voices[m];
    // A master without a member list is its own channel voice.
    if (c.memberCount == 0) fn(m);
    for (int i = 0; i < c.memberCount; ++i) fn(int(c.members[i]));
  }
}

}  // namespace

// With key 5 on masters 2 and 7, a cursor of -1 gives 2, then 2 gives 7 and 7 gives -1. The key is
// read again from voice on each call, so that voice has to keep it for the whole walk.
int iSNDpatchkey(int voice, int cursor) {
  const SndVoices& s = sndvoices();
  const uint8_t key = s.voices[voice].groupKey;
  if (key == 0) return cursor < 0 ? voice : -1;
  for (int v = cursor + 1; v < s.count; ++v) {
    const CHANPUB& c = s.voices[v];
    if (c.groupKey == key && c.state == kVoicePlaying && c.handle >= 0) return v;
  }
  return -1;
}

int SNDstop(int handle) {
  SndCriticalScope critical;
  const int master = SNDVOICEI_get(handle);
  if (master < 0) return master;
  int masters[256];
  int n = 0;
  // Gathered before anything is stopped, because the walk depends on keys and states that stopping
  // can change.
  for (int m = iSNDpatchkey(master, -1); m >= 0 && n < 256; m = iSNDpatchkey(master, m)) masters[n++] = m;
  // The owner goes first: freed last it would stay kept for a partner already gone.
  std::stable_partition(masters, masters + n, [](int m) { return sndvoices().voices[m].owner != 0; });
  for (int i = 0; i < n; ++i) SNDI_stopvoice(masters[i]);
  return master;
}

int SNDvol(int handle, int volume) {
  SndCriticalScope critical;
  const int master = SNDVOICEI_get(handle);
  if (master < 0) return master;
  const float level = float(std::clamp(volume, 0, 127)) / 127.0f;
  EachChannel(master, [&](int v) {
    CHANPUB& c = sndvoices().voices[v];
    // Done even when the level is unchanged, so a running fade stops in either case.
    c.fadeStep = 0.0f;
    if (c.fadeLevel != level) {
      c.fadeLevel = level;
      c.fadeTarget = level;
      iSNDcalcvol(v);
      Hal::SetVol(v);
    }
  });
  return master;
}

int SNDpitchmult(int handle, int multiplier) {
  SndCriticalScope critical;
  const int master = SNDVOICEI_get(handle);
  if (master < 0) return master;
  SndVoices& s = sndvoices();
  for (int m = iSNDpatchkey(master, -1); m >= 0; m = iSNDpatchkey(master, m)) {
    CHANPUB& c = s.voices[m];
    if (c.pitchMultiplier == uint16_t(multiplier)) return 0;
    c.pitchMultiplier = uint16_t(multiplier);
    iSNDcalcpitch(m);
    SNDPLATFORM_setpitch(m);
  }
  return master;
}

int SNDCTRL_timemult(int handle, int multiplier) {
  SndCriticalScope critical;
  const int master = SNDVOICEI_get(handle);
  if (master < 0) return 0;
  // 2048 is half speed and 8192 double, so a request for 10000 becomes 8192.
  const uint16_t clamped = uint16_t(std::clamp(multiplier, 2048, 8192));
  EachChannel(master, [&](int v) { sndvoices().voices[v].timeMultiplier = clamped; });
  for (int m = iSNDpatchkey(master, -1); m >= 0; m = iSNDpatchkey(master, m)) SNDPLATFORM_timemult(m, clamped);
  return master;
}

int SNDCTRL_drylevel(int handle, int level) {
  SndCriticalScope critical;
  const int master = SNDVOICEI_get(handle);
  if (master < 0) return master;
  EachChannel(master, [&](int v) {
    sndvoices().voices[v].dryLevel = uint8_t(level);
    // The dry level is a factor of the voice's volume, so this reapplies the volume.
    Hal::SetDry(v);
  });
  return master;
}

int SNDCTRL_filteradd(int handle, const SNDFILTERDEF* definition) {
  SndCriticalScope critical;
  const int master = SNDVOICEI_get(handle);
  if (master < 0) return master;
  int result = master;
  EachChannel(master, [&](int v) {
    const int r = SNDPLATFORM_filteradd(v, definition);
    // One refusal does not end the walk: the other voices still get the stage, and the last error
    // is returned.
    if (r < 0) result = r;
  });
  return result;
}

int SNDfxlevel(int handle, int bus, int level) {
  SndCriticalScope critical;
  const int master = SNDVOICEI_get(handle);
  if (master < 0) return master;
  // A bus out of range changes nothing and still returns the master.
  if (bus < 0 || bus >= kMaxFxBuses) return master;
  const float send = float(std::clamp(level, 0, 127)) / 127.0f;
  EachChannel(master, [&](int v) {
    sndvoices().voices[v].fxLevel[bus] = send;
    SNDPLATFORM_setfxlevel(v, bus);
  });
  return master;
}

int SNDCTRL_lowpass(int handle, int cutoff) {
  SndCriticalScope critical;
  const int master = SNDVOICEI_get(handle);
  if (master < 0) return master;
  for (int m = iSNDpatchkey(master, -1); m >= 0; m = iSNDpatchkey(master, m)) SNDPLATFORM_lowpass(m, cutoff);
  return master;
}

int SNDCTRL_highpass(int handle, int cutoff) {
  SndCriticalScope critical;
  const int master = SNDVOICEI_get(handle);
  if (master < 0) return master;
  for (int m = iSNDpatchkey(master, -1); m >= 0; m = iSNDpatchkey(master, m)) SNDPLATFORM_highpass(m, cutoff);
  return master;
}

int SNDCTRL_getprogvol(int handle) {
  SndCriticalScope critical;
  const int master = SNDVOICEI_get(handle);
  if (master < 0) return master;
  // Undoes the scaling of SNDvol: 64 is kept as 64 / 127 and comes back as 64.
  return SNDI_ftoiround(127.0f * sndvoices().voices[master].fadeLevel);
}

}  // namespace Snd
