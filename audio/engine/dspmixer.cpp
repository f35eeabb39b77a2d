/*
 * Keeps a record of current and target levels for each hardware voice and turns it into the start
 * values and per-sample steps of the voice's mix block. The setters only change targets and raise
 * a "changed" flag; SNDDRV_DSPMixerUpdate, called once per ramp length, does the writing. A change
 * takes two updates: the first writes the ramp, the second writes the exact target with a zero
 * step, which stops it. The controller speakers follow the same scheme with their own records and
 * flags. Both sets of records are indexed by the voice's index, and SNDDRV_DSPMixerInitChannel
 * must attach a voice before its setters do anything.
 */
#include "audio/engine/dspmixer.h"

#include <array>
#include <cmath>

#include "sdk/ax/ax.h"

namespace Snd {
namespace {

constexpr double kPi = 3.14159265358979323846;

// One speaker pair's sweep over 64 rows: 0 at the first speaker, 90 degrees at
// the second, 45 halfway, moving fastest at the ends of the sweep.
double Sweep(int step) { return 45.0 + 45.0 * std::tan((step / 64.0 - 0.5) * kPi / 2.0); }

// Each row is built at constant power, as the cosine and sine of one angle. Row 0 is step 32 of
// the first sweep, so Sweep gives 45 degrees and both front gains come to 23170.
std::array<SndBalance, 256> BuildBalances() {
  std::array<SndBalance, 256> t{};
  constexpr double kFull = 32767.0;
  // The rear positions feed both surround channels, the nearer one more.
  const double alpha = std::atan2(7131.0, 12681.0);
  auto at = [](double v) { return static_cast<uint16_t>(std::lround(v)); };
  for (int row = 0; row < 256; ++row) {
    // Four sweeps: left to right across the front (rows 224 to 32), right to
    // right rear, right rear to left rear, left rear to left.
    const int from = (row + 32) & 0xff;  // 0 at left
    const int sweep = from / 64, step = from % 64;
    const double a = Sweep(step) * kPi / 180.0;
    const double first = kFull * std::cos(a), second = kFull * std::sin(a);
    SndBalance& b = t[static_cast<size_t>(row)];
    switch (sweep) {
      case 0: b = {at(first), at(second), 0, 0}; break;
      case 1: b = {0, at(first), at(second * std::sin(alpha)), at(second * std::cos(alpha))}; break;
      case 2: {
        // The angle runs from alpha to 90 degrees less alpha, so this sweep meets its neighbours:
        // 16061 and 28561 at row 96, the two swapped at row 160.
        const double g = alpha + (kPi / 2.0 - 2.0 * alpha) * Sweep(step) / 90.0;
        b = {0, 0, at(kFull * std::sin(g)), at(kFull * std::cos(g))};
        break;
      }
      default: b = {at(second), 0, at(first * std::cos(alpha)), at(first * std::sin(alpha))}; break;
    }
  }
  // The rows the mixes were balanced against.
  t[0] = {23170, 23170, 0, 0};
  // The fixed rows replace computed ones that may differ by a unit or two, as here, where the
  // sweep rounds to slightly other values.
  t[16] = {14549, 29360, 0, 0};
  t[32] = {0, 32767, 0, 0};
  t[48] = {0, 29360, 7131, 12681};
  t[64] = {0, 23170, 11357, 20196};
  t[96] = {0, 0, 16061, 28561};
  t[128] = {0, 0, 23170, 23170};
  t[160] = {0, 0, 28561, 16061};
  t[192] = {23170, 0, 20196, 11357};
  t[224] = {32768, 0, 0, 0};
  t[240] = {29360, 14549, 0, 0};
  t[255] = {23612, 22719, 0, 0};
  return t;
}

struct Mixer {
  SNDDRVMIXCHANNEL channels[AX_MAX_VOICES];
  SNDDRVRMTCHANNEL remotes[AX_MAX_VOICES];
  int outputChannels = 2;
};
Mixer& M() {
  static Mixer mixer;
  return mixer;
}

// Null for a voice that was never attached or has been released, which turns the setters into
// no-ops for it.
SNDDRVMIXCHANNEL* Find(const AXVPB* voice) {
  if (!voice || voice->index >= uint32_t(AX_MAX_VOICES)) return nullptr;
  SNDDRVMIXCHANNEL& c = M().channels[voice->index];
  return c.voice ? &c : nullptr;
}

// The four speaker gains scale with the volume; the sends do not.
bool Speaker(int g) { return g == kGainL || g == kGainR || g == kGainS || g == kGainAuxCL; }

// With four output channels the surround pair needs sends as well: kGainAuxAS for the left and
// kGainAuxCR for the right, whose speaker gain SetPan keeps in kGainAuxCL.
void SetAuxA(SNDDRVMIXCHANNEL& c, uint16_t value) {
  c.target[kGainAuxAL] = c.target[kGainAuxAR] = value;
  if (M().outputChannels == 4) c.target[kGainAuxAS] = c.target[kGainAuxCR] = value;
  c.mode |= kMixGainsChanged;
}

// Four output channels take the gains from the azimuth's high byte and never read `gains`;
// otherwise only `gains` counts, with the right gain first and the left second.
void SetPan(SNDDRVMIXCHANNEL& c, const float* gains, uint16_t azimuth, int silent) {
  if (M().outputChannels == 4) {
    const SndBalance b = silent ? SndBalance{0, 0, 0, 0} : SNDDRV_dolbypl2balance(azimuth >> 8);
    c.target[kGainL] = b.l;
    c.target[kGainR] = b.r;
    c.target[kGainS] = b.ls;
    c.target[kGainAuxCL] = b.rs;
  } else {
    c.target[kGainR] = static_cast<uint16_t>(gains[0] * 32767.0f);
    c.target[kGainL] = static_cast<uint16_t>(gains[1] * 32767.0f);
  }
  c.mode |= kMixGainsChanged;
}

// The mix block's gain and delta fields in gain order.
uint16_t* MixField(AXPBMIX& m, int g, bool delta) {
  uint16_t* const fields[kGainCount] = {&m.vL,    &m.vR,    &m.vS,    &m.vAuxAL, &m.vAuxAR, &m.vAuxAS,
                                        &m.vAuxBL, &m.vAuxBR, &m.vAuxBS, &m.vAuxCL, &m.vAuxCR, &m.vAuxCS};
  // Relies on each step lying directly behind its gain in AXPBMIX.
  return fields[g] + (delta ? 1 : 0);
}

// For the speakers the ramp runs between the products of gain and volume, so a change of both is
// still one line. With gain 23170 and volume going from 0 to kMixUnity, the start is 0 and the
// step 23170 / 288 = 80, which reaches 23040; the following update writes the full 23170. A
// difference below 288 gives a step of 0 and arrives only with that second write.
void WriteMix(const SNDDRVMIXCHANNEL& c) {
  AXPBMIX mix{};
  const double vc = double(c.volume) / kMixUnity, vt = double(c.targetVolume) / kMixUnity;
  for (int g = 0; g < kGainCount; ++g) {
    int gain, delta;
    if (Speaker(g)) {
      gain = static_cast<int>(c.gain[g] * vc);
      delta = static_cast<int>((c.target[g] * vt - c.gain[g] * vc) / kMixRampSamples);
    } else {
      gain = c.gain[g];
      delta = (int(c.target[g]) - int(c.gain[g])) / kMixRampSamples;
    }
    *MixField(mix, g, false) = static_cast<uint16_t>(gain);
    *MixField(mix, g, true) = static_cast<uint16_t>(static_cast<int16_t>(delta));
  }
  AXSetVoiceMix(c.voice, &mix);
}

}  // namespace

const SndBalance& SNDDRV_dolbypl2balance(int row) {
  static const std::array<SndBalance, 256> table = BuildBalances();
  return table[static_cast<size_t>(row & 0xff)];
}

void SNDDRV_DSPMixerInit(int outputChannels) {
  M().outputChannels = outputChannels;
  for (SNDDRVMIXCHANNEL& c : M().channels) {
    // The reset keeps the voice pointer, so it has to be cleared separately here.
    SNDDRV_DSPMixerResetChannel(&c);
    c.voice = nullptr;
  }
  for (long i = 0; i < AX_MAX_VOICES; ++i) SNDDRV_DSPMixerRmtResetChannel(i);
}

SNDDRVRMTCHANNEL* SNDDRV_DSPMixerRmtChannel(int index) {
  return index >= 0 && index < AX_MAX_VOICES ? &M().remotes[index] : nullptr;
}

void SNDDRV_DSPMixerRmtResetChannel(long index) {
  if (index >= 0 && index < AX_MAX_VOICES) M().remotes[index] = SNDDRVRMTCHANNEL{};
}

void SNDDRV_DSPMixerRmtUpdate(long index, AXVPB* voice) {
  if (index < 0 || index >= AX_MAX_VOICES || !voice) return;
  SNDDRVRMTCHANNEL& r = M().remotes[index];
  if (!(r.flags & (kRmtChanged | kRmtRamp))) return;
  // The old ramp is settled before a new one is flagged. The other way round, the flag just raised
  // would be taken for a finished ramp and the gains would jump to their targets.
  if (r.flags & kRmtRamp) {
    for (int k = 0; k < kRmtControllers; ++k) {
      r.main[k] = r.mainTarget[k];
      r.aux[k] = r.auxTarget[k];
    }
    r.flags &= ~kRmtRamp;
  }
  if (r.flags & kRmtChanged) r.flags = (r.flags & ~kRmtChanged) | kRmtRamp;
  AXPBRMTMIX mix{};
  uint32_t ctrl = 0;
  for (int k = 0; k < kRmtControllers; ++k) {
    AXPBRMTCHAN& c = mix.ch[k];
    const int mainDelta = (int(r.mainTarget[k]) - int(r.main[k])) / kRmtRampSamples;
    const int auxDelta = (int(r.auxTarget[k]) - int(r.aux[k])) / kRmtRampSamples;
    c.vMain = r.main[k];
    c.vDeltaMain = uint16_t(int16_t(mainDelta));
    c.vAux = r.aux[k];
    c.vDeltaAux = uint16_t(int16_t(auxDelta));
    const uint16_t fields[4] = {c.vMain, c.vDeltaMain, c.vAux, c.vDeltaAux};
    // Four bits per controller, set only for fields in use: controller 1 going from 0 to 5400 has
    // main 0 and step 100, so just bit 5 is set; once settled, just bit 4.
    for (int f = 0; f < 4; ++f)
      if (fields[f] != 0) ctrl |= 1u << (4 * k + f);
  }
  AXSetVoiceRmtMix(voice, &mix);
  AXSetVoiceRmtMixerCtrl(voice, ctrl);
}

SNDDRVMIXCHANNEL* SNDDRV_DSPMixerChannel(int index) {
  return index >= 0 && index < AX_MAX_VOICES ? &M().channels[index] : nullptr;
}

void SNDDRV_DSPMixerResetChannel(SNDDRVMIXCHANNEL* c) {
  AXVPB* voice = c->voice;
  *c = SNDDRVMIXCHANNEL{};
  c->voice = voice;
  c->mode = kMixVolumeChanged | kMixGainsChanged;
}

// Attaches the voice and starts it at its full levels. Current gains are set equal to the targets,
// so the first block carries no steps, and any controller gains of the voice's previous use are
// wiped in both the record and the hardware.
void SNDDRV_DSPMixerInitChannel(AXVPB* voice, uint32_t mode, int volume, uint16_t auxA,
                                const float* gains, uint16_t azimuth, int silent) {
  if (!voice || voice->index >= uint32_t(AX_MAX_VOICES)) return;
  SNDDRVMIXCHANNEL& c = M().channels[voice->index];
  c.voice = voice;
  c.mode = mode & kMixSilentInput;
  c.volume = c.targetVolume = volume;
  SetAuxA(c, auxA);
  SetPan(c, gains, azimuth, silent);
  for (int g = 0; g < kGainCount; ++g) c.gain[g] = c.target[g];
  c.inputLevel = (mode & kMixSilentInput) ? 0 : kMixUnity;
  SNDDRV_DSPMixerRmtResetChannel(long(voice->index));
  const AXPBRMTMIX silentRemotes{};
  AXSetVoiceRmtMix(voice, &silentRemotes);
  AXSetVoiceRmtMixerCtrl(voice, 0);
  const AXPBVE ve{c.inputLevel, 0};
  AXSetVoiceVe(voice, &ve);
  SNDDRVMIXCHANNEL primed = c;  // no ramp: the gains start where they stand
  primed.targetVolume = primed.volume;
  WriteMix(primed);
}

void SNDDRV_DSPMixerReleaseChannel(AXVPB* voice) {
  // Dropping the pointer is enough: Find and the update loop skip the record, whose levels stay as
  // they are until the next init.
  if (SNDDRVMIXCHANNEL* c = Find(voice)) c->voice = nullptr;
}

void SNDDRV_DSPMixerSetVol(AXVPB* voice, int volume) {
  SNDDRVMIXCHANNEL* c = Find(voice);
  if (!c) return;
  if (c->volume != c->targetVolume) {  // a ramp still pending starts from its target
    c->volume = c->targetVolume;
    c->mode &= ~kMixVolumeRamp;
  }
  c->targetVolume = volume;
  // Setting the volume it already has raises no flag and causes no write.
  if (c->targetVolume != c->volume) c->mode |= kMixVolumeChanged;
}

void SNDDRV_DSPMixerSetPan(AXVPB* voice, const float* gains, uint16_t azimuth, int silent) {
  if (SNDDRVMIXCHANNEL* c = Find(voice)) SetPan(*c, gains, azimuth, silent);
}

void SNDDRV_DSPMixerSetAuxBus(AXVPB* voice, uint16_t value, int kind) {
  SNDDRVMIXCHANNEL* c = Find(voice);
  if (!c) return;
  // Kinds outside 0 to 3 and 16 are ignored.
  if (kind == 16) {
    SetAuxA(*c, value);
  } else if (kind >= 0 && kind < kRmtControllers) {
    SNDDRVRMTCHANNEL& r = M().remotes[voice->index];
    r.mainTarget[kind] = value;
    r.flags |= kRmtChanged;
  }
}

// A volume set from 0 to 32766 is written as a ramp by the first update and as a steady level by
// the second; the third finds no flag and writes nothing. In both pairs of tests below, the
// finished ramp is handled before the new change, so that a change gets its full interval.
void SNDDRV_DSPMixerUpdate() {
  for (SNDDRVMIXCHANNEL& c : M().channels) {
    if (!c.voice) continue;
    bool change = false;
    if (c.mode & kMixVolumeRamp) {
      c.volume = c.targetVolume;
      c.mode &= ~kMixVolumeRamp;
      change = true;
    }
    if (c.mode & kMixVolumeChanged) {
      c.mode = (c.mode & ~kMixVolumeChanged) | kMixVolumeRamp;
      change = true;
    }
    if (c.mode & kMixGainRamp) {
      for (int g = 0; g < kGainCount; ++g) c.gain[g] = c.target[g];
      c.mode &= ~kMixGainRamp;
      change = true;
    }
    if (c.mode & kMixGainsChanged) {
      c.mode = (c.mode & ~kMixGainsChanged) | kMixGainRamp;
      change = true;
    }
    if (change) WriteMix(c);
    SNDDRV_DSPMixerRmtUpdate(long(c.voice->index), c.voice);
  }
}

}  // namespace Snd
