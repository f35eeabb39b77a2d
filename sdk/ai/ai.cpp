#include "sdk/ai/ai.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "sdk/host/audio/audiodevice.h"
#include "sdk/host/audio/wavfile.h"
#include "sdk/host/options/options.h"
#include "sdk/os/clock.h"
#include "sdk/os/os.h"
#include "sdk/wpad/wpad.h"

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
  OSTime next = 0;  // when the block after the one being made is due
  HostWavFile wav;
};

Ai& TheAi() {
  static Ai* ai = new Ai;  // exit handlers still close the WAV after static destructors
  return *ai;
}

// What the controllers' speakers play, mixed into the host's output at a quarter
// of full level (a player hears the remote's sound from the TV's speakers): 18
// speaker samples at 6000 Hz span one block, each held for its share of frames.
void MixSpeakers(int16_t* block) {
  constexpr int32_t kSpeakerFrames = WPAD_SPEAKER_SAMPLE_RATE * int32_t(kAIHostBlockFrames) / int32_t(kAIHostRate);
  for (int32_t chan = 0; chan < 4; ++chan) {
    int16_t heard[kSpeakerFrames];
    const int32_t n = WPADHostReadSpeaker(chan, heard, kSpeakerFrames);
    for (int32_t i = 0; i < n; ++i) {
      const uint32_t from = uint32_t(i) * kAIHostBlockFrames / kSpeakerFrames;
      const uint32_t to = uint32_t(i + 1) * kAIHostBlockFrames / kSpeakerFrames;
      for (uint32_t f = from; f < to; ++f) {
        for (int side = 0; side < 2; ++side) {
          const int32_t v = block[2 * f + uint32_t(side)] + heard[i] / 4;
          block[2 * f + uint32_t(side)] = int16_t(v < -32768 ? -32768 : v > 32767 ? 32767 : v);
        }
      }
    }
  }
}

// At most this many blocks (150 ms) are made at once to catch up with the
// clock; after a longer stall the missed time is given up.
constexpr int kMaxCatchUpBlocks = 50;

void MakeBlock() {
  Ai& ai = TheAi();
  ai.submitted = false;
  if (ai.dma != nullptr) ai.dma();
  if (!ai.submitted) std::memset(ai.block, 0, sizeof ai.block);
  MixSpeakers(ai.block);
  ++ai.blocks;
  if (ai.wav.IsOpen()) ai.wav.Write(ai.block, kAIHostBlockFrames);
  if (ai.device) HostAudioDevicePush(ai.block);
}

// The periodic alarm skips the periods it was late for; on the real clock a
// late alarm (a busy machine) makes the blocks it missed, so the output keeps
// the clock's time and the device is never fed less than it plays.
void OnBlock(OSAlarm*, OSContext*) {
  Ai& ai = TheAi();
  int made = 0;
  do {
    MakeBlock();
    ai.next += kBlockTicks;
  } while (OSHostGetClock() != OSHostClock::Virtual && ai.next <= OSGetTime() && ++made < kMaxCatchUpBlocks);
  if (ai.next <= OSGetTime()) ai.next = OSGetTime() + kBlockTicks;
}

void ReportDevice() {
  if (!HostGetOptions().verbose) return;
  const HostAudioDeviceCounts c = HostAudioDeviceGetCounts();
  std::fprintf(stderr,
               "brisko: sound device: %llu blocks played from a buffer of %u frames, %llu underruns, "
               "%llu blocks out of order, %llu dropped as too late\n",
               static_cast<unsigned long long>(c.blocks), c.bufferFrames,
               static_cast<unsigned long long>(c.underruns), static_cast<unsigned long long>(c.outOfOrder), static_cast<unsigned long long>(c.dropped));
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
    ai.device = HostAudioDeviceOpen(kAIHostRate, 2, kAIHostBlockFrames, !o.verbose, &why);
    if (!ai.device) std::fprintf(stderr, "brisko: warning: no sound device: %s\n", why.c_str());
    static bool reporting = false;
    if (ai.device && !reporting) {
      reporting = true;
      OSHostAtExit(&ReportDevice);
    }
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
  ai.next = first;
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
