/*
 * Keeps the engine's one option record and holds its settings within the platform's limits. The
 * first read fills in defaults and then the platform's capabilities and voice counts; a write lays
 * the caller's settings over those and has them checked. A second copy of the settings, taken
 * after that check, is what a write made while the engine runs falls back to.
 */
#include "audio/engine/sndopts.h"

#include <algorithm>
#include <iterator>

#include "audio/engine/sndsys.h"

namespace Snd {
namespace {

struct Options {
  bool read = false;
  SNDSYSOPTS current;
  SNDSYSSET applied;
  uint16_t voices = 0;
};
Options& O() {
  static Options options;
  return options;
}

}  // namespace

int SNDSYS_getopts(SNDSYSOPTS* opts) {
  Options& o = O();
  if (!o.read) {
    o.read = true;
    o.current = SNDSYSOPTS{};
    SNDSYSSET& s = o.current.set;
    s.maxBanks = 16;
    s.stealEqualPriority = 1;
    s.heapThreshold = 90;
    s.flag = 0;
    s.timerPeriod = -1.0f;
    o.applied = s;
    SNDPLATFORM_outputcaps();
  }
  if (opts) *opts = o.current;
  return 0;
}

int SNDSYS_setopts(const SNDSYSOPTS* opts) {
  Options& o = O();
  // The defaults must be in place before the caller's block goes over them, or a later first read
  // would wipe it.
  if (!o.read) SNDSYS_getopts(nullptr);
  if (opts) {
    o.current.set = opts->set;
    std::copy(std::begin(opts->words), std::end(opts->words), o.current.words);
    o.current.abort = opts->abort;
  }
  // The check comes before the copy so that `applied` holds the clamped values. While the engine
  // runs, the check has just put `applied` back, so the copy changes nothing.
  SNDPLATFORM_outputset();
  o.applied = o.current.set;
  return 0;
}

int SNDSYS_optvoices() { return O().voices; }

SndPlatformSettings SNDSYS_platformsettings() {
  SNDSYS_getopts(nullptr);
  const SNDSYSSET& s = O().current.set;
  SndPlatformSettings p;
  p.hardwareVoices = s.voicesDevice2;
  p.softwareVoices = s.voicesDevice0;
  p.outputChannels = s.mainChannels;
  p.variableTimerMs = s.timerPeriod;
  return p;
}

int SNDPLATFORM_outputcaps() {
  SNDSYSOPTS& opts = O().current;
  SNDSYSCAPS& c = opts.caps;
  c.minRate = c.maxRate = kOutputRate;
  c.minChannels = 1;
  c.maxChannels = 4;
  c.maxSoftwareVoices = kMaxSoftwareVoices;
  c.maxHardwareVoices = kMaxHardwareVoices;
  c.kindCount = 2;
  c.kinds[0] = kVoiceKindHardwareCaps;
  c.kinds[1] = kVoiceKindSoftwareCaps;
  SNDSYSSET& s = opts.set;
  s.outputRate = kOutputRate;
  s.voicesDevice0 = 8;
  s.voicesDevice2 = kMaxHardwareVoices;
  s.streams = 8;
  s.mainChannels = 2;
  s.afterExtra = 1;
  s.kinds[0] = kVoiceKindHardwareCaps;
  s.kinds[1] = kVoiceKindSoftwareCaps;
  s.heapDevice2 = nullptr;
  s.heapSizeDevice2 = 1280;
  return 0;
}

int SNDPLATFORM_outputset() {
  Options& o = O();
  SNDSYSSET s = o.current.set;
  if (SNDSYS_inited()) {
    // Settings cannot change while the engine runs.
    o.current.set = o.applied;
    return 0;
  }
  s.outputRate = kOutputRate;
  s.mainChannels = std::clamp<uint8_t>(s.mainChannels, 1, 4);
  s.voicesDevice0 = std::min<uint8_t>(s.voicesDevice0, kMaxSoftwareVoices);
  s.voicesDevice2 = std::min<uint8_t>(s.voicesDevice2, kMaxHardwareVoices);
  s.streams = std::min<uint8_t>(s.streams, 16);  // a request id keeps its channel in 4 bits
  // Stays 0 until a write has run, as reading the options does not compute it.
  o.voices = uint16_t(s.voicesDevice0 + s.voicesDevice2);
  o.current.set = s;
  return 0;
}

// Changes the caller's record alone; the new count takes effect once that record is passed to
// SNDSYS_setopts. Another mode leaves the count as it was.
int SNDPLATFORM_ModeSetUp(SNDSYSOPTS* opts, OutputMode mode) {
  if (!opts) return 0;
  switch (mode) {
    case kOutputMono: opts->set.mainChannels = 1; break;
    case kOutputStereo: opts->set.mainChannels = 2; break;
    case kOutputSurround: opts->set.mainChannels = 4; break;
    default: break;
  }
  return 0;
}

}  // namespace Snd
