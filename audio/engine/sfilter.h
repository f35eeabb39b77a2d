// Processing stages of the software mixer. Every stage is a filter node: a
// common header followed by the stage's own state. A chain is pulled from its
// head (the stage nearest the output); a stage with an upstream node first asks
// it for what it needs, with its own two buffers swapped so that the upstream
// writes into this stage's input, then transforms input into output. Samples are
// floats at 16-bit scale.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Snd {

struct SFILTERNODE;
// Produces `count` samples into `out`: positive when it delivered, 0 when it has
// nothing this time, negative when it is finished.
using SFilterProcess = int (*)(SFILTERNODE* node, int count, float* in, float* out, int arg);
using SFilterRelease = void (*)(SFILTERNODE* node);

struct SFILTERNODE {
  SFilterProcess process = nullptr;
  SFilterRelease release = nullptr;
  SFILTERNODE* next = nullptr;  // towards the source
  SFILTERNODE* prev = nullptr;  // towards the output
  uint16_t order = 0;           // a chain ascends by order from its head
  uint8_t arg = 0;              // the fifth argument when this node calls upstream
};

// Order keys of the built-in stages.
enum : uint16_t {
  kOrderLowPass = 40, kOrderHighPass = 80, kOrderPitch = 160, kOrderStretch = 200, kOrderSource = 240
};

// Inserts before the first node of an equal or greater order.
void SFILTER_add(SFILTERNODE** head, SFILTERNODE* node);
// Unlinks; a node not in the chain leaves it as it is.
void SFILTER_remove(SFILTERNODE** head, SFILTERNODE* node);
// Calls the node's upstream with the buffers swapped; 1 when there is none.
int SFILTER_pull(SFILTERNODE* node, int count, float* in, float* out);

struct AMPLFSTATE {
  SFILTERNODE node;
  float gain = 0.0f;
};
void SFILTER_createAMPLF(AMPLFSTATE* s);
void SFILTER_modifyAMPLF(AMPLFSTATE* s, const int* params);  // gain * 256

struct LPFRCSTATE {
  SFILTERNODE node;
  float y = 0.0f, b = 0.0f, a = 0.0f;
};
void SFILTER_createLPFRC(LPFRCSTATE* s);
// cutoff Hz * 128, rate * 256, gain * 256
void SFILTER_modifyLPFRC(LPFRCSTATE* s, const int* params);

struct SNDFIRSTATE {
  float history[8] = {};  // x[n-1] .. x[n-8]
  float h[5] = {};        // h4, h3, h2, h1, h0 (the centre)
  float highCut = 0.0f, lowCut = 0.0f;  // fractions of half the sample rate
};
void SNDI_fir8init(SNDFIRSTATE* s);
void SNDI_fir8(SNDFIRSTATE* s, int count, const float* in, float* out);
// Kind 2 low-pass, 3 high-pass, 4 band-pass: a windowed 9-tap design.
void calcFIRCoeffs(SNDFIRSTATE* s, int kind);

struct HPFSTATE {
  SFILTERNODE node;
  SNDFIRSTATE fir;
};
void SFILTER_createHPFFIR8(HPFSTATE* s);
// cutoff Hz * 256, rate * 256
void SFILTER_modifyHPFFIR8(HPFSTATE* s, const int* params);

using SRSFInterp = void (*)(int count, const float* in, float* out, uint32_t* pos, uint32_t* frac,
                            uint32_t stepInt, uint32_t stepFrac);
struct RSFSTATE {
  SFILTERNODE node;
  uint32_t step = 0x10000;  // 16.16
  uint32_t phase = 0;
  SRSFInterp interp = nullptr;
  int16_t primed = 0;
  float history[4] = {};
};
void SFILTER_rsfinit(RSFSTATE* s, int quality);
void SFILTER_rsfsetpitch(RSFSTATE* s, uint32_t step);
void rsflc(int count, const float* in, float* out, uint32_t* pos, uint32_t* frac, uint32_t stepInt,
           uint32_t stepFrac);

struct SRCSTATE {
  SFILTERNODE node;
  const float* read = nullptr;
};
void SFILTER_initSOURCE(SRCSTATE* s, const float* from);

struct FT24_32STATE {
  SFILTERNODE node;
};
// Floats to integers, truncated and clamped to +-32767; `out` holds int32_t.
void SFILTER_ft24_32init(FT24_32STATE* s);

using SFrameQuery = int (*)(SFILTERNODE* source);

// A memory sample carries no byte count of its own: without a bound from where
// it lies, its reads are bounded only by the sample count the decoder is fed.
constexpr size_t kUnboundedBytes = 0x7fffffff;

// What a source stage's init receives.
struct UNPACKINITPARAMS {
  const void* data = nullptr;
  const void* data2 = nullptr;
  // How far data and data2 may be read (a bank's sample: to the bank's end).
  size_t bytes = kUnboundedBytes, bytes2 = kUnboundedBytes;
  int channels = 1;
  int length = 0;
  int loopStart = 0;
  int loopEnd = 0;
  int decode = 1;
  int voice = 0;
  int version = 0;
  SFrameQuery frameQuery = nullptr;  // out
};

// 16-bit PCM sources (big-endian data, the console's order).
struct UNPACKFSTATE {
  SFILTERNODE node;
  const uint8_t* data = nullptr;
  uint32_t pos = 0, length = 0;
  int decode = 1;
};
struct UNPACKLFSTATE {
  SFILTERNODE node;
  const uint8_t* data = nullptr;
  uint32_t pos = 0, loopStart = 0, loopEnd = 0;
  int decode = 1;
};
struct UNPACKPFSTATE {
  SFILTERNODE node;
  const uint8_t* packet = nullptr;
  int32_t length = -1;
  int32_t pos = 0;
  int handle = -1;
  int32_t taken = 0;
  uint8_t decode = 1;
  uint8_t channel = 0;
};
void SFILTER_unpackfinit(UNPACKFSTATE* s, UNPACKINITPARAMS* p);
void SFILTER_unpacklfinit(UNPACKLFSTATE* s, UNPACKINITPARAMS* p);
void SFILTER_unpackpfinit(UNPACKPFSTATE* s, UNPACKINITPARAMS* p);

// Big-endian signed 16-bit samples to floats, unscaled.
void decode16x87(int count, const uint8_t* src, float* dst);

}  // namespace Snd
