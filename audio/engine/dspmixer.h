// The mixer channels of the console's hardware voices: the volume, speaker gains
// and aux-A send the driver asks for, written into each voice's mix block as
// linear ramps over the 288 samples between two updates, so that no change
// clicks.
#pragma once

#include <cstdint>

struct AXVPB;

namespace Snd {

constexpr uint32_t kMixSilentInput = 0x8;
constexpr uint32_t kMixVolumeChanged = 0x10000000;
constexpr uint32_t kMixVolumeRamp = 0x20000000;
constexpr uint32_t kMixGainsChanged = 0x40000000;
constexpr uint32_t kMixGainRamp = 0x80000000;
constexpr int kMixRampSamples = 288;
constexpr int kMixUnity = 32766;

// Gain pairs in this order.
enum MixGain {
  kGainL, kGainR, kGainS, kGainAuxAL, kGainAuxAR, kGainAuxAS,
  kGainAuxBL, kGainAuxBR, kGainAuxBS, kGainAuxCL, kGainAuxCR, kGainAuxCS, kGainCount
};

struct SNDDRVMIXCHANNEL {
  AXVPB* voice = nullptr;
  uint32_t mode = 0;
  int32_t volume = 0, targetVolume = 0;
  uint16_t inputLevel = 0;
  uint16_t gain[kGainCount] = {}, target[kGainCount] = {};
};

// A voice's gains towards the four controller speakers, ramped like the main
// ones but over the 54 samples the 288 make at the controllers' 6000 Hz.
constexpr uint32_t kRmtChanged = 0x40000000;
constexpr uint32_t kRmtRamp = 0x80000000;
constexpr int kRmtControllers = 4;
constexpr int kRmtRampSamples = 54;

struct SNDDRVRMTCHANNEL {
  uint32_t flags = 0;
  uint16_t main[kRmtControllers] = {}, mainTarget[kRmtControllers] = {};
  uint16_t aux[kRmtControllers] = {}, auxTarget[kRmtControllers] = {};
};

// Left, right, left surround, right surround for a 16-bit azimuth's high byte.
struct SndBalance {
  uint16_t l, r, ls, rs;
};
const SndBalance& SNDDRV_dolbypl2balance(int row);

void SNDDRV_DSPMixerInit(int outputChannels);
SNDDRVMIXCHANNEL* SNDDRV_DSPMixerChannel(int index);
void SNDDRV_DSPMixerResetChannel(SNDDRVMIXCHANNEL* channel);
void SNDDRV_DSPMixerInitChannel(AXVPB* voice, uint32_t mode, int volume, uint16_t auxA,
                                const float* gains, uint16_t azimuth, int silent);
void SNDDRV_DSPMixerReleaseChannel(AXVPB* voice);
void SNDDRV_DSPMixerSetVol(AXVPB* voice, int volume);
void SNDDRV_DSPMixerSetPan(AXVPB* voice, const float* gains, uint16_t azimuth, int silent);
// Kind 16: the aux-A send; kinds 0 to 3: that controller's main gain.
void SNDDRV_DSPMixerSetAuxBus(AXVPB* voice, uint16_t value, int kind);
void SNDDRV_DSPMixerUpdate();
SNDDRVRMTCHANNEL* SNDDRV_DSPMixerRmtChannel(int index);
void SNDDRV_DSPMixerRmtResetChannel(long index);
void SNDDRV_DSPMixerRmtUpdate(long index, AXVPB* voice);

}  // namespace Snd
