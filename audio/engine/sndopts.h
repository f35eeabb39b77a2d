// The engine's option record: what the platform can do (filled by the platform,
// never written back), the settable block the game may change before start-up,
// and the trailing words with the abort handler. The first read puts the
// defaults in place and asks the platform for its capabilities; writing checks
// the settings against the platform and keeps an applied copy, which is what
// stays in force once the engine runs.
#pragma once

#include <cstdint>

#include "audio/engine/snddriver.h"

namespace Snd {

enum OutputMode : int { kOutputMono = 0, kOutputStereo = 1, kOutputSurround = 8 };

constexpr uint16_t kVoiceKindHardwareCaps = 0x220;
constexpr uint16_t kVoiceKindSoftwareCaps = 0x24;

// Filled by the platform.
struct SNDSYSCAPS {
  uint16_t minRate = 0, maxRate = 0;
  uint8_t minChannels = 0, maxChannels = 0;  // output channels the hardware offers
  uint8_t maxSoftwareVoices = 0, maxHardwareVoices = 0;
  uint8_t kindCount = 0;
  uint16_t kinds[2] = {};
};

// The settable block. Copied by its own (memberwise) assignment.
struct SNDSYSSET {
  uint32_t word0 = 0;
  uint32_t seed = 0;  // the random generator's seed
  uint16_t maxBanks = 0, outputRate = 0, rate2 = 0;
  uint8_t voicesDevice0 = 0;  // software-mixer voices
  uint8_t voicesDevice2 = 0;  // hardware voices
  uint8_t flag = 0;
  uint8_t bytes[3] = {};
  float timerPeriod = 0.0f;  // the variable timer's period in ms; -1: the platform's
  uint8_t stealEqualPriority = 0;
  uint8_t resampleQuality = 0;  // percent
  uint8_t streams = 0;
  uint8_t mainChannels = 0;
  uint8_t extraChannels = 0;
  uint8_t afterExtra = 0;
  uint8_t heapThreshold = 0;  // percent
  uint8_t moreBytes[11] = {};
  uint16_t kinds[2] = {};
  uint16_t halves[4] = {};
  void* heapDevice2 = nullptr;
  uint32_t heapSizeDevice2 = 0;
  uint32_t words[7] = {};
  uint16_t azimuths[36] = {};  // default channel azimuths per output layout
};

struct SNDSYSOPTS {
  SNDSYSCAPS caps;
  SNDSYSSET set;
  uint32_t words[4] = {};
  void (*abort)(const char* message) = nullptr;
};

// 0 always; the first call sets the defaults and the platform's capabilities.
int SNDSYS_getopts(SNDSYSOPTS* opts);
// Takes the settable block and the trailing words, then lets the platform check
// them; 0.
int SNDSYS_setopts(const SNDSYSOPTS* opts);
// The voice count the platform settled on (software plus hardware).
int SNDSYS_optvoices();
// The current options as the driver's start-up settings.
SndPlatformSettings SNDSYS_platformsettings();

int SNDPLATFORM_outputcaps();
int SNDPLATFORM_outputset();
int SNDPLATFORM_ModeSetUp(SNDSYSOPTS* opts, OutputMode mode);

}  // namespace Snd
