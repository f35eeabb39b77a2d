// The voice library: a software voice mixer at 32000 Hz in blocks of 96 frames.
//
// 96 voices, each a parameter block (AXVPB) that the caller fills through the
// AXSetVoice* calls: the sample's addresses and format (16-bit or 8-bit PCM, or the
// console's 4-bit DSP ADPCM with its coefficients and predictor/scale), the
// sample-rate converter's 16.16 ratio, the volume envelope and the mix gains with
// their per-sample deltas. Once per block (the audio interface's DMA callback,
// holding the interrupt lock) every running voice is resampled and mixed into the
// main bus and the auxiliary bus A; the aux-A callback gets bus A's buffers, and
// what it leaves there comes back into the main mix at the aux-A return volume.
// The main mix goes to the audio interface as 16-bit stereo.
//
// Sample data lies in bank memory and is read in the console's byte order;
// addresses are bank addresses in the format's units: nibbles for ADPCM, 16-bit
// words for PCM16, bytes for PCM8. Parameter changes take effect at the next
// block (the console's sync flags are not needed: every call holds the lock).
//
// What the stand-in chooses where the console's behaviour is not relied on:
// - Voice drops: a voice is acquired free if one is; otherwise the running or
//   stopped voice of the lowest priority below the one asked for is dropped (the
//   oldest acquired among equals), its drop callback called; priority 31 is never
//   dropped. No voice at all gives null.
// - Resampling: linear interpolation between neighbouring samples, the position
//   kept in 16.16 fixed point; no filtering before or after.
// - Surround (mode 2) mixes the surround bus into both host channels at half
//   gain; the compressor flag is kept and has no effect.
// - Controller-speaker taps: a voice with its remote output on goes, after its
//   envelope, through its one-pole low-pass (when on) and is taken at 6000 Hz by
//   picking sample 16 j / 3 of the block's 96 for j = 0..17; each of the four
//   output channels adds it at its main gain, ramping by the main delta every
//   6000 Hz sample. The aux gains ramp the same way but feed nothing (the
//   controllers' auxiliary outputs are not modelled). Every block appends 18
//   saturated samples per channel to a ring of 4 blocks that AXRmtGetSamples
//   reads and AXRmtAdvancePtr consumes; when nobody reads, the oldest go.
// - The auxiliary buses B and C are not mixed; the low-pass does not touch the
//   main mix (only the controller taps).
#pragma once

#include <cstdint>

constexpr int AX_MAX_VOICES = 96;
constexpr uint32_t AX_PRIORITY_STACKS = 32;
constexpr uint32_t AX_PRIORITY_NODROP = 31;
constexpr uint32_t AX_PRIORITY_LOWEST = 1;
constexpr uint32_t AX_PRIORITY_FREE = 0;

enum : uint16_t { AX_PB_STATE_STOP = 0, AX_PB_STATE_RUN = 1 };
enum : uint16_t { AX_PB_FORMAT_ADPCM = 0, AX_PB_FORMAT_PCM16 = 10, AX_PB_FORMAT_PCM8 = 25 };
enum : uint32_t { AX_SRC_TYPE_NONE = 0, AX_SRC_TYPE_LINEAR = 1 };
enum : uint32_t { AX_MODE_STEREO = 0, AX_MODE_SURROUND = 1, AX_MODE_DPL2 = 2 };

struct AXPBADDR {
  uint16_t loopFlag;
  uint16_t format;
  uint32_t loopAddress;
  uint32_t endAddress;
  uint32_t currentAddress;
};

struct AXPBADPCM {
  uint16_t a[8][2];  // coefficient pairs, signed 5.11
  uint16_t gain;
  uint16_t pred_scale;
  uint16_t yn1, yn2;
};

struct AXPBADPCMLOOP {
  uint16_t loop_pred_scale;
  uint16_t loop_yn1, loop_yn2;
};

struct AXPBSRC {
  uint16_t ratioHi, ratioLo;  // 16.16: 0x00010000 plays at 32000 Hz
  uint16_t currentAddressFrac;
  uint16_t last_samples[4];
};

// The volume envelope: 0x8000 is 1.0; the delta is added every sample.
struct AXPBVE {
  uint16_t currentVolume;
  int16_t currentDelta;
};

// The mix gains (0x8000 is 1.0), each with its per-sample delta.
struct AXPBMIX {
  uint16_t vL, vDeltaL, vR, vDeltaR;
  uint16_t vAuxAL, vDeltaAuxAL, vAuxAR, vDeltaAuxAR;
  uint16_t vAuxBL, vDeltaAuxBL, vAuxBR, vDeltaAuxBR;
  uint16_t vAuxCL, vDeltaAuxCL, vAuxCR, vDeltaAuxCR;
  uint16_t vS, vDeltaS, vAuxAS, vDeltaAuxAS, vAuxBS, vDeltaAuxBS, vAuxCS, vDeltaAuxCS;
};

// One controller's output gains (0x8000 is 1.0) with their deltas per 6000 Hz
// sample.
struct AXPBRMTCHAN {
  uint16_t vMain, vDeltaMain, vAux, vDeltaAux;
};
constexpr int AX_MAX_RMT_CHANNELS = 4;
constexpr int AX_RMT_SAMPLES_PER_FRAME = 18;  // 96 samples at 32000 Hz, at 6000 Hz

struct AXPBRMTMIX {
  AXPBRMTCHAN ch[AX_MAX_RMT_CHANNELS];
};

struct AXPB {
  uint16_t state;
  uint32_t srcType;
  uint32_t mixerCtrl;
  AXPBADDR addr;
  AXPBADPCM adpcm;
  AXPBADPCMLOOP adpcmLoop;
  AXPBSRC src;
  AXPBVE ve;
  AXPBMIX mix;
  uint16_t rmtOn;
  uint16_t lpfOn;
  uint16_t lpfA0, lpfB0;
  int16_t lpfYn1;  // the low-pass's last output
  uint32_t rmtMixerCtrl;
  AXPBRMTMIX rmtMix;
};

struct AXVPB;
using AXVoiceCallback = void (*)(void* vpb);

struct AXVPB {
  uint32_t index;     // 0 to 95
  uint32_t priority;  // 0: free
  AXVoiceCallback callback;
  uint32_t userContext;
  AXPB pb;
  uint64_t acquired;  // order of acquisition, for drops among equals
};

// Aux-A: called once per block with the bus's four buffers of 96 signed 32-bit
// samples (left, right, surround, unused) and the context given.
using AXAuxCallback = void (*)(void* buffers, void* context);
using AXFrameCallback = void (*)();

void AXInit();
void AXQuit();
bool AXIsInit();

AXVPB* AXAcquireVoice(uint32_t priority, AXVoiceCallback dropCallback, uint32_t userContext);
void AXFreeVoice(AXVPB* vpb);
void AXSetVoicePriority(AXVPB* vpb, uint32_t priority);
void AXSetVoiceState(AXVPB* vpb, uint16_t state);
void AXSetVoiceSrcType(AXVPB* vpb, uint32_t type);
void AXSetVoiceSrc(AXVPB* vpb, const AXPBSRC* src);
void AXSetVoiceSrcRatio(AXVPB* vpb, float ratio);
void AXSetVoiceAdpcm(AXVPB* vpb, const AXPBADPCM* adpcm);
void AXSetVoiceAdpcmLoop(AXVPB* vpb, const AXPBADPCMLOOP* loop);
void AXSetVoiceAddr(AXVPB* vpb, const AXPBADDR* addr);
void AXSetVoiceVe(AXVPB* vpb, const AXPBVE* ve);
void AXSetVoiceMix(AXVPB* vpb, const AXPBMIX* mix);
void AXSetVoiceMixerCtrl(AXVPB* vpb, uint32_t mixerCtrl);
void AXSetVoiceRmtOn(AXVPB* vpb, uint16_t on);
void AXSetVoiceRmtIIR(AXVPB* vpb, uint16_t on, uint16_t a0, uint16_t b0);
void AXSetVoiceRmtMix(AXVPB* vpb, const AXPBRMTMIX* mix);
void AXSetVoiceRmtMixerCtrl(AXVPB* vpb, uint32_t ctrl);
// A one-pole low-pass at `freq` Hz: its coefficients for AXSetVoiceRmtIIR.
void AXGetLpfCoefs(uint16_t freq, uint16_t* a0, uint16_t* b0);

void AXRegisterAuxACallback(AXAuxCallback callback, void* context);
void AXGetAuxACallback(AXAuxCallback* callback, void** context);
void AXSetAuxAReturnVolume(uint16_t volume);  // 0xFFFF: full, 0: none
AXFrameCallback AXRegisterCallback(AXFrameCallback callback);
void AXSetMode(uint32_t mode);
uint32_t AXGetMode();
void AXSetCompressor(uint32_t on);

// The hardware voices' controller-speaker outputs at 6000 Hz: copies up to
// `count` unread samples of output channel `channel` (0 to 3) and returns how
// many; the read position moves only with AXRmtAdvancePtr, for all four.
int32_t AXRmtGetSamples(int32_t channel, int16_t* out, int32_t count);
void AXRmtAdvancePtr(int32_t count);

// For tests and the benchmark: mixes one block into 96 stereo frames without the
// audio interface.
void AXHostMixBlock(int16_t* stereo);
