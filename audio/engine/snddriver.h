// The platform driver: the lowest layer of the sound engine. It owns the console's
// hardware voices (engine voices 0 up to the hardware count) and hands the voices
// after them to the software mixer, starts each played sample on one of them,
// applies pitch, volume, pan and sends, and runs the audio thread that mixes the
// software voices and drives the engine's timers once every third output frame.
//
// The loop tag of a timbre (0x87) is taken as the last sample of the loop, on
// hardware and software voices alike (-1: no loop), with the loop beginning at
// tag 0x86 (0 when absent): both voice kinds need an end position, and one
// meaning for both keeps a bank sounding the same whichever kind plays it.
//
// An ADPCM channel's set-up block (tags 0x98...) holds, big-endian, the 16
// coefficients, the gain, the initial predictor/scale, two history samples and
// the loop context (predictor/scale, two history samples): 46 bytes. A shorter
// block is refused.
#pragma once

#include <cstdint>

#include "sdk/os/os.h"

struct AXVPB;

namespace Snd {

struct SNDIPATCHHEADER;

constexpr int kErrUnsupported = -15;
constexpr int kErrNoFilter = -7;
constexpr uint16_t kKindHardware = 0x200;
constexpr uint16_t kKindSoftware = 0x4;
constexpr int kMaxHardwareVoices = 96;
constexpr int kMaxSoftwareVoices = 32;
constexpr int kOutputRate = 32000;
constexpr int kFrameSamples = 96;

// What the engine asks of the platform when it starts.
struct SndPlatformSettings {
  int hardwareVoices = 48;
  int softwareVoices = 32;
  int outputChannels = 2;        // 1 to 4; more than 2 selects the surround mode
  float variableTimerMs = -1.0f;  // -1: 20 ms; else clamped to 10..100
  bool startThread = true;       // tests drive SNDDRV_threadpass themselves
};

struct SNDDRVVOICE {
  float gains[6] = {};
  int32_t start = -1;  // the first sample's platform address (its 32 bits); -1 free
  uint8_t freePending = 0;
  uint8_t playing = 0;
  uint8_t released = 1;
  AXVPB* voice = nullptr;
};

// The routing of one effect bus.
struct SNDBUSREC {
  uint32_t mask = 0;  // controllers it reaches; 0: the TV
  uint16_t flags = 0;
  int8_t remoteChannel = -1;
};

struct SndDriver {
  SNDDRVVOICE voices[kMaxHardwareVoices];
  SndPlatformSettings settings;
  float variableStep = 0.5f;
  bool started = false;
  bool mixerRunning = false;
  uint8_t freePendingCount = 0;
  uint16_t remoteFlags = 0;
  int mixerChannels = 2;
  int32_t* outputs[6] = {};  // the software mixer's last frame, one buffer per channel
  uint8_t* outputRaw[6] = {};
  float mixGains[kMaxSoftwareVoices][6] = {};  // speaker gains of the mixer's voices
  SNDBUSREC** buses = nullptr;
  OSMutex mutex{};  // the engine's lock; all zero is an unlocked console mutex
  bool mutexInited = false;
};
SndDriver& snddrv();

// The engine mutex over the console's re-entrant mutex. Allocation initialises it
// once (never while someone may hold it); freeing has nothing to give back.
void SNDI_mutexalloc();
void SNDI_mutexfree();
void SNDI_mutexlock();
void SNDI_mutexunlock();

// The engine's voice counts.
int SNDPLATFORM_hardwarevoices();
int SNDPLATFORM_totalvoices();

void SNDPLATFORM_getvoicerange(int kinds, int* first, int* end);
int SNDPLATFORM_init(const SndPlatformSettings& settings);
int SNDPLATFORM_restore();
// `base` is where the timbre's data offsets count from (its patch).
int SNDPLATFORM_playtimbre(const SNDIPATCHHEADER* patch, const uint8_t* base, int voice, int timemult,
                           int lowpass, int highpass);
int SNDPLATFORM_stop(int voice);
int SNDPLATFORM_setpitch(int voice);
void SNDPLATFORM_timemult(int voice, int mult);
void SNDPLATFORM_lowpass(int voice, int cutoff);
struct SNDFILTERDEF;
// Adds a user stage to one voice's chain: -7 on a hardware voice.
int SNDPLATFORM_filteradd(int voice, const SNDFILTERDEF* definition);
void SNDPLATFORM_highpass(int voice, int value);
int SNDPLATFORM_setfxlevel(int voice, int bus);
int SNDPLATFORM_getcurframe(int voice);
int SNDPLATFORM_outputlatency();
// A packet player's own state on this platform: none, so no bytes, and
// creating and destroying it always succeed (0).
int SNDPLATFORM_packetoverhead();
int SNDPLATFORM_packetplaycreate(int player, void* memory);
int SNDPLATFORM_packetplaydestroy(int player);
struct SNDSAMPLEFORMAT;
struct SNDSAMPLEATTR;
// Starts a voice fed by packet player `player`; -15 for a voice not in the mixer.
int SNDPLATFORM_packetplay(int player, int voice, int timemult, int lowpass, int highpass,
                           const SNDSAMPLEFORMAT* format, const SNDSAMPLEATTR* attr);

namespace Hal {
void SetVolInternal(int voice);
// The computed volume, then the effect sends.
void SetVol(int voice);
void SetDry(int voice);
void SetPan(int voice);
}  // namespace Hal

int SNDDRV_getmastervoice(int mixvoice);
int SNDDRV_getsamplechan(int mixvoice);
void SNDDRV_mixvoicefree(int mixvoice);
// Platform priority for an engine priority: 101 gives 31, else p * 0.3 rounded, at least 1.
uint32_t SNDDRV_axpriority(int priority);

// The hardware service of the 100 Hz server: ends finished one-shot voices and
// gives back platform voices whose free is pending.
void iSNDserve();
// The audio interrupt's work for one frame (the aux-A callback).
void SNDDRV_audiocallback(void* buffers, void* context);
// One pass of the audio thread: mix, speakers, timers.
void SNDDRV_threadpass();

// Stops a playing sound wherever it plays; the engine voices go back to the table.
void SNDI_stopvoice(int voice);

}  // namespace Snd
