// 4-bit ADPCM in blocks of 28 samples with the four prediction filters of
// CD-ROM XA, decoded to floats at 16-bit scale; raw 16-bit blocks may stand
// between compressed ones.
#pragma once

#include <cstddef>
#include <cstdint>

#include "audio/engine/codec/plim.h"

namespace Snd {

extern const float xatablef[16][16];  // [shift][nibble]
extern const float xafilterf[4][2];

struct XAFSTATE {
  float s1 = 0.0f;  // newest output
  float s2 = 0.0f;  // the one before
};

struct MXAPACKETF {
  int count = 0;  // samples to produce in this call
  float s1 = 0.0f, s2 = 0.0f;
  const uint8_t* in = nullptr;
  const uint8_t* inEnd = nullptr;  // reads stop here; blocks past it decode as silence
  float* out = nullptr;
};

class CVornXABLKDecf : public Plim::Object {
 public:
  static constexpr int kBlockSamples = 28;
  static constexpr int kCompressedBytes = 15;
  static constexpr int kRawBytes = 61;

  CVornXABLKDecf();

  // -1 when data is null or samples of an earlier feed are left; `bytes` bounds
  // every read.
  int Feed(const uint8_t* data, size_t bytes, int samples);
  int Decode(float* out, int count);
  XAFSTATE GetState() const { return mState; }
  void SetState(const XAFSTATE& state) { mState = state; }

  // Decodes whole blocks until the packet's count is used; returns false when
  // the data ran out (the rest of the count is silence).
  static bool decodexac(MXAPACKETF* packet);

 private:
  int mLeft = 0;
  int mLeftover = 0;
  float mBlock[kBlockSamples] = {};
  const float* mBlockRead = nullptr;
  MXAPACKETF mPacket;
  XAFSTATE mState;
  const uint8_t* mData = nullptr;
};

}  // namespace Snd
