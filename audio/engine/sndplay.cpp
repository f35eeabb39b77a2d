// Playing a bank's patch: each timbre whose key and velocity ranges hold the play
// options' note and velocity starts one sound, all of them joined in one group.
#include <algorithm>

#include "audio/engine/sndbank.h"
#include "audio/engine/sndcritical.h"
#include "audio/engine/snddriver.h"
#include "audio/engine/sndmath.h"
#include "audio/engine/snduserdata.h"
#include "audio/engine/sndvoice.h"

namespace Snd {
namespace {

constexpr int kMaxLayers = 16;

const uint8_t* BankBytes(const BANKVER5* image) { return reinterpret_cast<const uint8_t*>(image); }

// The output's voice kinds the timbre's render modes allow, hardware first.
int RenderKinds(const SNDIPATCHHEADER& h, int* kinds) {
  static constexpr uint16_t kOutputModes[2] = {0x220, 0x24};
  int n = 0;
  // Flags of 0x204 match 0x200 of the first mode and 0x4 of the second, giving both kinds; 0x4
  // alone gives only the second.
  for (const uint16_t mode : kOutputModes)
    if ((h.flags & 0x70c) & (mode & 0x70c)) kinds[n++] = mode & (kKindHardware | kKindSoftware);
  return n;
}

// Starts one layer and returns its handle. An empty voice range, no free voice or a refusal by the
// driver moves on to the next kind, while another allocation error ends the attempt at once.
int PlayTimbre(const SNDIPATCHHEADER& h, const uint8_t* base, int slot, int patch, const SNDPLAYOPTS& o,
               int sharedDetune) {
  // Only sample data inside the bank can be played from memory.
  if (h.flags != 0 && (h.flags & 0x4) == 0) return kErrNoVoice;
  int kinds[2];
  const int modes = RenderKinds(h, kinds);
  SndVoices& s = sndvoices();
  for (int k = 0; k < modes; ++k) {
    int first = 0, end = 0;
    SNDPLATFORM_getvoicerange(kinds[k], &first, &end);
    if (end <= first) continue;
    int handle = -1;
    const int master = SNDVOICEI_alloc(h.channels, h.priority, &handle, first, end);
    if (master == kErrNoVoice) continue;
    if (master < 0) return master;
    CHANPUB& m = s.voices[master];
    const int pan = std::clamp(h.pan + (h.panRange ? randrange(h.panRange) : 0), 0, 127);
    const uint16_t panAzimuth = SNDI_pantoazimuth(pan);
    // A root note of 60 played at 62 gives -(60 - 62) * 100 = 200 cents up, before the detunes are
    // added.
    m.pitchCents = int16_t(h.pitchCents - (h.rootNote - o.note) * 100 + sharedDetune +
                           (h.detuneRange ? randrange(h.detuneRange) : 0));
    m.pitchModDepth = int16_t(h.pitchModDepth * 100);
    const int volume = std::clamp(h.volume + (h.volumeRange ? randrange(h.volumeRange) : 0), 0, 127);
    // Volume 100 at velocity 64 gives 6400 / 127 = 50.
    const int patchVolume = volume * o.velocity / 127;
    m.pitchMultiplier = o.pitchMultiplier;
    m.timeMultiplier = o.timeMultiplier;
    m.cachedPitch = 0;
    m.modulation = o.controller;
    // The envelope in host order (the bank holds it big-endian), kept on the master.
    int32_t* env = m.envCopy;
    // The limit keeps the pairs written below inside the master's envelope array.
    const int segments = std::min<int>(h.envCount, kMaxEnvSegments);
    for (int i = 0; i < segments; ++i) h.Segment(i, &env[2 * i], &env[2 * i + 1]);
    // A sound without a member list is served by its master alone, hence at least one turn.
    for (int c = 0; c < std::max<int>(m.memberCount, 1); ++c) {
      const int v = m.memberCount ? m.members[c] : master;
      CHANPUB& cv = s.voices[v];
      cv.kind = uint16_t(kinds[k]);
      cv.renderMode = h.flags;
      cv.codec = h.codec;
      cv.bank = int16_t(slot);
      cv.patch = int16_t(patch);
      cv.patchVolume = int8_t(patchVolume);
      cv.dryLevel = o.dryLevel;
      cv.fadeLevel = cv.fadeTarget = float(o.volume) / 127.0f;
      cv.fadeStep = 0.0f;
      cv.volumeCurve = reinterpret_cast<const int8_t*>(h.volumeCurve);
      cv.tremolo = reinterpret_cast<const int8_t*>(h.tremolo);
      cv.tremoloLength = h.tremolo ? h.tremoloLength : 0;
      // With a start of 10 and a length of 4, a random 27 gives 7 and then 3. A zero start or
      // length skips both remainders, which would otherwise divide by zero. The cast keeps a
      // negative random number from giving a negative position.
      cv.tremoloPos = uint8_t(h.tremoloStart && cv.tremoloLength ? uint32_t(iSNDrandom()) % h.tremoloStart % cv.tremoloLength : 0);
      // Vibrato goes on the master alone, where the sound's pitch is worked out as well.
      if (v == master) {
        cv.vibrato = reinterpret_cast<const int8_t*>(h.vibrato);
        cv.vibratoLength = h.vibrato ? h.vibratoLength : 0;
        cv.vibratoDepth = h.vibratoDepth;
        cv.vibratoPos = uint8_t(h.vibratoRandom && cv.vibratoLength ? iSNDrandom() % cv.vibratoLength : 0);
      }
      // The sum wraps at 65536, so 0xC000 plus 0x8000 gives 0x4000. The options' own azimuth is
      // added just for a mono sound; wider ones keep their channel layout and follow the pan.
      uint16_t azimuth = uint16_t(h.azimuth[c] + panAzimuth);
      if (h.channels == 1) azimuth = uint16_t(azimuth + o.azimuth);
      cv.azimuth = azimuth;
      for (float& f : cv.fxLevel) f = float(o.effectSend) / 127.0f;
      cv.extraChannel = c == 5;
      cv.envLevel = h.envStart << 16;
      SNDVOICEI_setenvelope(v, env, segments);
      iSNDcalcvol(v);
    }
    iSNDcalcpitch(master);
    if (SNDPLATFORM_playtimbre(&h, base, master, o.timeMultiplier, o.lowPass, o.highPass) == 0) return handle;
    // Gives the voices back before the next kind is tried, so a refused start leaves none of them
    // in use.
    SNDVOICEI_stopsound(master);
  }
  return kErrNoVoice;
}

}  // namespace

// Walks the patch's timbres and starts those that match. A parse error ends the walk but keeps the
// layers already started, whereas a layer that fails to start stops the earlier ones and returns
// its error.
int SNDBANKI_playpatch(const BANKVER5* image, const uint8_t* patchAt, int slot, int patch, const SNDPLAYOPTS& o) {
  const uint8_t* start = BankBytes(image);
  const uint8_t* end = start + SNDBANKI_headersize(image);
  const uint8_t* timbre = SNDI_firsttimbre(patchAt, end);
  if (timbre == nullptr) return kErrBadSlot;
  const uint8_t key = SNDBANKI_findfreekey();
  int handles[kMaxLayers];
  int started = 0, last = kErrNoVoice, shared = 0;
  SNDIPATCHHEADER h;
  for (int more = 1, index = 0; more == 1 && started < kMaxLayers; ++index) {
    more = SNDI_parsetimbre(timbre, start, end, &h);
    if (more < 0) break;
    timbre = h.next;
    // Drawn once, from the first timbre, and before the range test, so all layers share one detune
    // even when that timbre itself is not played.
    if (index == 0 && h.patchPitchRange) shared = randrange(h.patchPitchRange);
    // The walk has already moved to the next timbre here, so skipping one cannot stall the loop.
    if (o.velocity < h.minVelocity || o.velocity > h.maxVelocity || o.note < h.minNote || o.note > h.maxNote)
      continue;
    last = PlayTimbre(h, patchAt, slot, patch, o, shared);
    if (last < 0) {
      for (int i = 0; i < started; ++i) {
        const int v = SNDVOICEI_get(handles[i]);
        if (v >= 0) SNDI_stopvoice(v);
      }
      return last;
    }
    handles[started++] = last;
    SNDI_calluserdata(kUserDataPlayed, h, last);
  }
  // When no timbre matched, this is reached with no handles and kErrNoVoice as the last result.
  return SNDBANKI_groupsounds(handles, started, key, last);
}

int SNDBANK_play(int slot, int patch, SNDPLAYOPTS* options) {
  // The audio thread serves the same voices: a caller that did not enter the
  // critical section is kept safe all the same (it nests).
  SndCriticalScope critical;
  SNDI_checkplayopts(options);
  const BANKVER5* image = SNDBANKI_image(slot);
  // An empty slot, an unknown patch and a patch without a first timbre all come back as
  // kErrBadSlot, so the caller cannot tell them apart.
  if (image == nullptr) return kErrBadSlot;
  const uint8_t* at = SNDBANKI_getppatch(image, patch);
  if (at == nullptr) return kErrBadSlot;
  return SNDBANKI_playpatch(image, at, slot, patch, *options);
}

}  // namespace Snd
