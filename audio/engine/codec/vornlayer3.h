// The engine's own layer III packet form: one granule a packet behind a one-byte
// header, its own side information, no reservoir; and the fed decoder that walks
// a stream of such packets with their raw PCM patches.
#pragma once

#include <cstddef>
#include <cstdint>

#include "audio/engine/codec/mpeglayer3base.h"

namespace Snd {

class CVornLayer3 : public CMpegLayer3Base {
 public:
  CVornLayer3();
  ~CVornLayer3() override;

  // Parameters from the packet header byte, a cleared synthesis and overlap,
  // the output buffer, and the bit reader at the packet.
  bool Open(const uint8_t* data, size_t bytes) override;
  bool Seek(const uint8_t* data, size_t bytes) override;
  bool OpenLayer() override { return true; }

  // Decodes the packet at the bit reader into the output buffer (channel c at
  // float 576 c). Returns 1 decoded, 0 damaged (the buffer holds silence and
  // BytesUsed is the packet's size), -1 damaged beyond finding its end.
  virtual int Decode();
  size_t BytesUsed() const { return mBytesUsed; }
  float* Output() { return mOutput; }

 private:
  bool ReadSideInfo(int* granule);
  void ReadScaleFactors(int ch, int granule);
  bool ReadSpectrum(int ch, size_t end);

  float* mOutput = nullptr;
  size_t mBytesUsed = 0;
  uint8_t mKeptL[2][22] = {};  // granule 0's long scale factors, for granule 1's scfsi
};

class CVornLayer3DecF : public CVornLayer3 {
 public:
  CVornLayer3DecF();

  void Reset();
  // Gives up the rest of the current feed but keeps the stream open, for a feed
  // whose data ran out before its samples did.
  void Abandon() {
    mPending = 0;
    mBytesLeft = 0;
  }
  // `bytes` bounds every read of the fed data. -1 while an earlier feed is
  // pending, -2 for fewer than 10 bytes.
  int Feed(const uint8_t* data, size_t bytes, int samples);
  // Hands out up to `count` samples per channel to out[0..channels-1].
  int Decode(float* const* out, int count);
  int Decode() override { return CVornLayer3::Decode(); }

  static constexpr int kResetSkip = 1105;

 private:
  bool ApplyPatch();

  const uint8_t* mRead = nullptr;
  size_t mBytesLeft = 0;
  int mPending = 0;
  int mReady = 0;
  int mOutPos = 0;
  int mSkip = 0;
  bool mReopen = true;
};

}  // namespace Snd
