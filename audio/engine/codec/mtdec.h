// The engine's low-rate speech codec: 12 reflection coefficients interpolated
// across each 432-sample frame, a long-term predictor per 108-sample subframe,
// and a ternary or two-context variable-length excitation code.
#pragma once

#include <cstddef>
#include <cstdint>

#include "audio/engine/codec/plim.h"

namespace Snd {

extern const float coeff_table[64];

struct QuorlSTATE_PLIM {
  const uint8_t* read = nullptr;  // next byte to load
  const uint8_t* end = nullptr;   // loads stop here (zeros follow)
  uint32_t bits = 0;
  int count = 0;
  int consumed = 0;  // bits taken since the reader started
  int halfRate = 0;
  int threshold = 0;
  float gains[64] = {};
  float k[12] = {};
  float memory[12] = {};
  float exc[756] = {};  // 324 past excitation samples, then the frame
};

// Bits least significant first; n at most 8.
uint32_t getbits(QuorlSTATE_PLIM* s, int n);
void discardbits(QuorlSTATE_PLIM* s, int n);
void initmut(QuorlSTATE_PLIM* s, const uint8_t* data, const uint8_t* end);
// Reads the stream header and clears the predictor state.
void readheader(QuorlSTATE_PLIM* s);
// Decodes one frame into s->exc[324..755]; false (and a silent frame) for a lag
// reaching before the kept excitation.
bool decodemut(QuorlSTATE_PLIM* s);
void filter(QuorlSTATE_PLIM* s, int start, int groups);

struct MTFSTATE {
  uint32_t bits = 0;
  int frameLeft = 0;
  int header = 0;
};

class CMTBLKDecf : public Plim::Object {
 public:
  static constexpr int kFrame = 432;

  CMTBLKDecf();
  void SetCodecVersion(int v) { mVersion = v; }
  MTFSTATE GetState() const;
  void SetState(const MTFSTATE& state, int unused = 0);
  // -1 when data is null or samples are pending; `bytes` bounds every read.
  int Feed(const uint8_t* data, size_t bytes, int samples);
  int Decode(float* out, int count);

 private:
  bool DecodeFrame();
  bool ApplyPatch(const uint8_t* at);

  QuorlSTATE_PLIM mState;
  int mFrameLeft = 0;
  const uint8_t* mData = nullptr;
  const uint8_t* mDataEnd = nullptr;
  const uint8_t* mFrameStart = nullptr;
  float* mOut = nullptr;
  int16_t mPatchCount = 0, mPatchOffset = 0;
  int mPending = 0;
  size_t mFed = 0;
  int mHeader = 0;
  int mPatchPending = 0;
  int mVersion = 1;
};

}  // namespace Snd
