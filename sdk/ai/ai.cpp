#include "sdk/ai/ai.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "sdk/host/audio/audiodevice.h"
#include "sdk/host/audio/wavfile.h"
#include "sdk/host/options/options.h"
#include "sdk/os/clock.h"
#include "sdk/os/os.h"

namespace {

// 96 frames at 32000 Hz in time-base ticks: exactly 3 ms.
constexpr OSTime kBlockTicks = OSTime(OS_TIMER_CLOCK) * kAIHostBlockFrames / kAIHostRate;
static_assert(OSTime(OS_TIMER_CLOCK) * kAIHostBlockFrames % kAIHostRate == 0,
              "a block is a whole number of ticks");

// Everything changes under the interrupt lock.
struct Ai {
  bool initialised = false;
  bool device = false;
  AIDCallback dma = nullptr;
  OSAlarm alarm{};
  int16_t block[kAIHostBlockFrames * 2] = {};
  bool submitted = false;
  uint64_t blocks = 0;
  HostWavFile wav;
};

Ai& TheAi() {
  static Ai* ai = new Ai;  // exit handlers still close the WAV after static destructors
  return *ai;
}

void OnBlock(OSAlarm*, OSContext*) {
  Ai& ai = TheAi();
  ai.submitted = false;
  if (ai.dma != nullptr) ai.dma();
  if (!ai.submitted) std::memset(ai.block, 0, sizeof ai.block);
  ++ai.blocks;
  if (ai.wav.IsOpen()) ai.wav.Write(ai.block, kAIHostBlockFrames);
  if (ai.device) HostAudioDevicePush(ai.block, kAIHostBlockFrames);
}

void CloseWav() {
  const BOOL level = OSDisableInterrupts();
  TheAi().wav.Close();
  OSRestoreInterrupts(level);
}

}  // namespace

void AIInit(uint8_t*) {
  Ai& ai = TheAi();
  const BOOL level = OSDisableInterrupts();
  if (ai.initialised) {
    OSRestoreInterrupts(level);
    return;
  }
  ai.initialised = true;
  ai.blocks = 0;
  const HostOptions& o = HostGetOptions();
  if (!o.wavFile.empty()) {
    std::string why;
    if (ai.wav.Open(o.wavFile, kAIHostRate, 2, &why)) {
      static bool registered = false;
      if (!registered) {
        registered = true;
        OSHostAtExit(&CloseWav);
      }
    } else {
      std::fprintf(stderr, "brisko: cannot write the WAV file %s: %s\n", o.wavFile.c_str(),
                   why.c_str());
    }
  }
  if (!o.headless) {
    std::string why;
    ai.device = HostAudioDeviceOpen(kAIHostRate, 2, &why);
    if (!ai.device) std::fprintf(stderr, "brisko: warning: no sound device: %s\n", why.c_str());
  }
  // Headless, time 0 is the program's start: the sound before the output started
  // is silence, so the WAV lasts as long as the run.
  OSTime first = OSGetTime() + kBlockTicks;
  if (OSHostGetClock() == OSHostClock::Virtual) {
    const OSTime before = OSGetTime() / kBlockTicks;
    static const int16_t kSilence[kAIHostBlockFrames * 2] = {};
    for (OSTime b = 0; b < before && ai.wav.IsOpen(); ++b) ai.wav.Write(kSilence, kAIHostBlockFrames);
    ai.blocks = uint64_t(before);
    first = (before + 1) * kBlockTicks;
  }
  OSCreateAlarm(&ai.alarm);
  OSSetPeriodicAlarm(&ai.alarm, first, kBlockTicks, &OnBlock);
  OSRestoreInterrupts(level);
}

void AIReset() {
  Ai& ai = TheAi();
  const BOOL level = OSDisableInterrupts();
  if (ai.initialised) {
    OSCancelAlarm(&ai.alarm);
    ai.wav.Close();
    if (ai.device) HostAudioDeviceClose();
    ai.device = false;
    ai.dma = nullptr;
    ai.initialised = false;
  }
  OSRestoreInterrupts(level);
}

bool AICheckInit() { return TheAi().initialised; }

AIDCallback AIRegisterDMACallback(AIDCallback callback) {
  const BOOL level = OSDisableInterrupts();
  const AIDCallback old = TheAi().dma;
  TheAi().dma = callback;
  OSRestoreInterrupts(level);
  return old;
}

uint32_t AIGetDSPSampleRate() { return kAIHostRate; }

void AIHostSubmitBlock(const int16_t* stereo) {
  Ai& ai = TheAi();
  std::memcpy(ai.block, stereo, sizeof ai.block);
  ai.submitted = true;
}

uint64_t AIHostBlockCount() { return TheAi().blocks; }
