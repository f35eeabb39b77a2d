/*
 * Drives player modules that sound from a sample bank. Playing turns the module's option inputs
 * into play options through SNDKRENToptfn, starts a patch and marks each option as applied. Every
 * later update compares an option's value with its last applied word and sends a change to the
 * living sound through playerinterfacefn. Both tables are indexed by the same option number, so
 * their entries must stay in step. The sound's handle and the applied values live in the module's
 * state record, and nothing is kept here between calls.
 */
#include "audio/engine/krentplayerbank.h"

#include <algorithm>

#include "audio/engine/krentinstance.h"
#include "audio/engine/sndbank.h"
#include "audio/engine/sndcontrol.h"
#include "audio/engine/snddriver.h"
#include "audio/engine/sndvoice.h"

namespace Snd {
namespace {

using KrentDef::ModuleState;

int32_t Clip(int32_t v, int32_t hi) { return std::clamp(v, 0, hi); }

void OptPitch(SNDPLAYOPTS* o, int32_t v) { o->pitchMultiplier = uint16_t(Clip(v, 65535)); }
void OptTime(SNDPLAYOPTS* o, int32_t v) { o->timeMultiplier = uint16_t(std::clamp(v, 2048, 8192)); }
// Fifteen bits come down to seven: 32767 gives 127, and anything below 256 gives 0.
void OptVolume(SNDPLAYOPTS* o, int32_t v) { o->volume = uint8_t(Clip(v, 32767) >> 8); }
// An angle wraps instead of clipping: -16384 becomes 49152.
void OptAzimuth(SNDPLAYOPTS* o, int32_t v) { o->azimuth = uint16_t(v); }
void OptNone(SNDPLAYOPTS*, int32_t) {}
void OptSend(SNDPLAYOPTS* o, int32_t v) { o->effectSend = uint8_t(Clip(v, 32767) >> 8); }
void OptLowPass(SNDPLAYOPTS* o, int32_t v) { o->lowPass = uint16_t(Clip(v, 65535)); }
void OptHighPass(SNDPLAYOPTS* o, int32_t v) { o->highPass = uint16_t(Clip(v, 65535)); }
void OptDry(SNDPLAYOPTS* o, int32_t v) { o->dryLevel = uint8_t(Clip(v, 32767) >> 8); }

void LivePitch(int h, int32_t v) { SNDpitchmult(h, Clip(v, 65535)); }
void LiveTime(int h, int32_t v) { SNDCTRL_timemult(h, std::clamp(v, 2048, 8192)); }
void LiveVolume(int h, int32_t v) { SNDvol(h, Clip(v, 32767) >> 8); }
// Single-channel sounds only follow an azimuth.
void LiveAzimuth(int h, int32_t v) {
  const int voice = SNDVOICEI_get(h);
  if (voice < 0) return;
  CHANPUB& c = sndvoices().voices[voice];
  if (c.memberCount > 1) return;
  c.azimuth = uint16_t(v);
  // SetPan is given only the voice, so the azimuth has to be stored before this call.
  Hal::SetPan(voice);
}
void LiveNone(int, int32_t) {}
void LiveSend(int h, int32_t v) { SNDfxlevel(h, 0, Clip(v, 32767) >> 8); }
void LiveLowPass(int h, int32_t v) {
  const int voice = SNDVOICEI_get(h);
  if (voice >= 0) SNDPLATFORM_lowpass(voice, Clip(v, 65535));
}
void LiveHighPass(int h, int32_t v) {
  const int voice = SNDVOICEI_get(h);
  if (voice >= 0) SNDPLATFORM_highpass(voice, Clip(v, 65535));
}
void LiveDry(int h, int32_t v) { SNDCTRL_drylevel(h, Clip(v, 32767) >> 8); }

// Calls fn with the option number and the index of its three words: at is the number, at + 1 the
// last applied value, at + 2 the current one. An invalid layout yields no calls.
template <typename Fn>
void ForEachOption(ModuleState* s, Fn fn) {
  const KrentDef::PlayerLayout l = KrentDef::PlayerLayoutOf(*s);
  if (!l.valid) return;
  for (int i = 0; i < l.optionCount; ++i) {
    const int at = l.options + 3 * i;
    fn(s->Get(at) & 0xff, at);
  }
}

int Handle(const ModuleState* s) {
  const KrentDef::PlayerLayout l = KrentDef::PlayerLayoutOf(*s);
  return l.valid ? s->Get(l.fixed + KrentDef::kPlayerHandle) : -1;
}

// When an option number occurs twice, the later entry wins.
int32_t OptionOr(ModuleState* s, int number, int32_t fallback) {
  int32_t v = fallback;
  ForEachOption(s, [&](int n, int at) {
    if (n == number) v = s->Get(at + 2);
  });
  return v;
}

}  // namespace

// Unused numbers point at OptNone, so callers need only a range check and no null check.
const KrentOptFn SNDKRENToptfn[kKrentOptions] = {OptPitch, OptTime,  OptVolume,   OptAzimuth,
                                                 OptNone,  OptSend,  OptLowPass,  OptHighPass,
                                                 OptDry,   OptNone,  OptNone,     OptNone};
const KrentInputFn playerinterfacefn[kKrentOptions] = {
    LivePitch, LiveTime,     LiveVolume,   LiveAzimuth, LiveNone, LiveSend,
    LiveLowPass, LiveHighPass, LiveDry,    LiveNone,    LiveNone, LiveNone};

int SNDKRENTI_playerplaybank(ModuleState* s, const int32_t* entry) {
  SNDPLAYOPTS o;
  SNDplaysetdef(&o);
  o.effectSend = 0;
  ForEachOption(s, [&](int n, int at) {
    // The number is a byte from the record and can reach 255, past the end of the table.
    if (n >= kKrentOptions) return;
    SNDKRENToptfn[n](&o, s->Get(at + 2));
    // Marked as applied, so the first update does not send the same value again.
    s->Set(at + 1, s->Get(at + 2));
  });
  const int slot = KrentDef::InstanceSampleSlot(s->instance, entry[2] == 1 ? 1 : 0);
  if (slot < 0) return kErrBadSlot;
  return SNDBANK_play(slot, entry[1], &o);
}

void SNDKRENTI_playerstopbank(ModuleState* s) { SNDstop(Handle(s)); }

// Pausing silences the sound and leaves the applied words alone, so option changes made meanwhile
// are still seen as pending afterwards.
void SNDKRENTI_playerpausebank(ModuleState* s) {
  SNDvol(Handle(s), 0);
  SNDpitchmult(Handle(s), 0);
}

void SNDKRENTI_playerunpausebank(ModuleState* s) {
  // The fallbacks serve a player without a pitch or volume input.
  LivePitch(Handle(s), OptionOr(s, 0, 4096));
  LiveVolume(Handle(s), OptionOr(s, 2, 32767));
}

namespace {
constexpr int kPatchLayers = 16;  // the timbres one patch may start

// Whether the voice plays a looping timbre of its patch (the timbre of its
// length, else the patch's first).
bool Looping(const CHANPUB& c) {
  const BANKVER5* image = c.bank >= 0 ? SNDBANKI_image(c.bank) : nullptr;
  const uint8_t* patch = image != nullptr ? SNDBANKI_getppatch(image, c.patch) : nullptr;
  if (patch == nullptr) return false;
  const uint8_t* start = reinterpret_cast<const uint8_t*>(image);
  const uint8_t* end = start + SNDBANKI_headersize(image);
  const uint8_t* timbre = SNDI_firsttimbre(patch, end);
  bool first = true, loop = false;
  SNDIPATCHHEADER h;
  for (int more = 1, n = 0; timbre != nullptr && more == 1 && n < kPatchLayers; ++n) {
    more = SNDI_parsetimbre(timbre, start, end, &h);
    if (more < 0) break;
    // A timbre with the voice's own sample count settles the answer; otherwise the first timbre's
    // loop does.
    if (h.sampleCount == c.sampleCount) return h.loopLength >= 0;
    if (first) loop = h.loopLength >= 0;
    first = false;
    timbre = h.next;
  }
  return loop;
}
}  // namespace

int SNDKRENTI_playerupdatebank(ModuleState* s) {
  const int handle = Handle(s);
  if (SNDover(handle) != 0) {
    SNDKRENTI_playerresetoutputs(s);
    return 0;
  }
  const KrentDef::PlayerLayout l = KrentDef::PlayerLayoutOf(*s);
  // State 2 is paused. Sending a pitch or volume now would undo the pause.
  const bool paused = s->Get(l.fixed + KrentDef::kPlayerState) == 2;
  ForEachOption(s, [&](int n, int at) {
    if (n >= kKrentOptions || paused || s->Get(at + 1) == s->Get(at + 2)) return;
    s->Set(at + 1, s->Get(at + 2));
    playerinterfacefn[n](handle, s->Get(at + 2));
  });
  if (l.position >= 0) {
    const int voice = SNDVOICEI_get(handle);
    const CHANPUB& c = sndvoices().voices[voice];
    const int frame = std::max(0, SNDPLATFORM_getcurframe(voice));
    // The fallback rate also keeps the divisions below from dividing by zero.
    const double rate = c.sampleRate > 0 ? c.sampleRate : 32000;
    // Rounded to the nearest millisecond: frame 48000 at 32000 Hz gives 1500.
    s->Set(l.position, int32_t(frame * 1000.0 / rate + 0.5));
    // A looping sound has no end to count down to.
    s->Set(l.position + 1, Looping(c) ? 0 : int32_t(std::max(0, c.sampleCount - frame) * 1000.0 / rate + 0.5));
  }
  return 1;
}

}  // namespace Snd
