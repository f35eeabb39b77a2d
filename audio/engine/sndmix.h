// The software mixer: the engine's main-processor voices, each a chain of stages
// (source, time stretch, resampler, high-pass, low-pass) pulled once per frame
// and mixed in floats into the output channels at its dry gains and into the
// effect buses at its wet gains. Gain changes ramp over 16 samples and a stopped
// voice's last sample fades out over the next 16, so neither clicks. Every call
// is made inside the engine's critical section.
#pragma once

#include <cstdint>

#include "audio/engine/sfilter.h"

namespace Snd {

constexpr int kMixRamp = 16;
constexpr int kMixMaxChannels = 6;
constexpr int kMixScratchFloats = 414;
constexpr int kSourceOneShot = 1;  // bank sounds; looping when loop end is above 0
constexpr int kSourcePacket = 0;

struct MIXCREATEPARAMS {
  uint32_t rate = 32000;
  void (*voiceFree)(int voice) = nullptr;
  uint8_t voices = 32;
  uint8_t channels = 2;
};

// A user stage: the mixer allocates `size` zeroed bytes and calls the constructor.
struct SNDFILTERDEF {
  void (*construct)(SFILTERNODE* node, int user, int arg) = nullptr;
  int size = 0;
  uint16_t order = 0;
  int user = 0;
  SFilterProcess process = nullptr;
  SFilterRelease release = nullptr;
};

struct RSFSTATE;
struct LPFRCSTATE;
struct HPFSTATE;
struct TIMESTRETCHSTATE;

struct SNDMIXVOICE {
  uint8_t state = 0;  // 0 free, 1 prepared, 2 playing
  uint8_t rampPending = 0;
  float dry[kMixMaxChannels] = {}, dryTarget[kMixMaxChannels] = {};
  float* wet = nullptr;
  float* wetTarget = nullptr;
  float last = 0.0f;
  SFILTERNODE* chain = nullptr;
  SFrameQuery frameQuery = nullptr;
  SFILTERNODE* source = nullptr;
  TIMESTRETCHSTATE* stretch = nullptr;
  RSFSTATE* resampler = nullptr;
  LPFRCSTATE* lowpass = nullptr;
  HPFSTATE* highpass = nullptr;
};

struct SndMix {
  MIXCREATEPARAMS params;
  void (*postMix)(int count) = nullptr;
  uint8_t* busStates = nullptr;  // per bus: 0 unused, 1 fed by the hardware aux bus, 2 speakers
  float* scratch[2] = {};
  float* channel[kMixMaxChannels] = {};
  float residual[kMixMaxChannels] = {};
  float* busResidual = nullptr;
  float** busBuffer = nullptr;  // per bus, one frame of wet input
  SFILTERNODE* output[kMixMaxChannels] = {};
  SFILTERNODE* preOutput[kMixMaxChannels] = {};
  FT24_32STATE converter[kMixMaxChannels];
  SNDMIXVOICE* voices = nullptr;
  void* block = nullptr;  // the voice records and their gain arrays
  bool created = false;
};
SndMix& sndmix();

int MIX_create(const MIXCREATEPARAMS* params);
void MIX_destroy();
void MIX_reset();
// `outputs` holds one buffer of `count` 32-bit integers per channel.
void MIX_audioslice(int32_t** outputs, int count);
// dataBytes bounds a coded sample's reads from data (a bank's sample: to the
// bank's end).
void MIX_playinit(int voice, int codec, int sourceKind, const void* data, const void* data2,
                  const uint8_t* stretchData, int stretchSize, int channels, int length, int loopStart, int loopEnd,
                  int version, int channelIndex, size_t dataBytes = kUnboundedBytes);
void MIX_play(int voice);
void MIX_stop(int voice);
void SNDMIX_setdrygain(int voice, int channel, float gain);
void SNDMIX_setwetgain(int voice, int bus, float gain);
// 16.16, at most 4.0.
void MIX_setpitch(int voice, uint32_t pitch);
// A fraction of the output rate's half; 1.0 or more removes the stage.
void MIX_setlowpass(int voice, float fraction);
// Hertz; 0 or less removes the stage.
void MIX_sethighpass(int voice, int cutoff);
void MIX_settimemult(int voice, int ratio);
void MIX_filteradd(int voice, int arg, const SNDFILTERDEF* definition);
int MIX_getframe(int voice);
// One frame of wet input of an effect bus, null for a bus out of range.
float* MIX_getwetbuffer(int bus);

void mixc(int count, const float* src, float* dst, float gain);

}  // namespace Snd
