// The base of the MPEG audio decoders: a bounded bit reader, the stream
// parameters, the standard 32-bit frame header and the polyphase synthesis.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "audio/engine/codec/plim.h"

namespace Snd {

class CMpegBase : public Plim::Object {
 public:
  CMpegBase();
  virtual ~CMpegBase();
  CMpegBase(const CMpegBase&) = delete;
  CMpegBase& operator=(const CMpegBase&) = delete;

  // Reads a standard frame header at `data`: false when it is not one.
  virtual bool ProcessHeader(const uint8_t* data, size_t bytes);
  virtual bool Open(const uint8_t* data, size_t bytes);
  virtual void Close();
  virtual bool Seek(const uint8_t* data, size_t bytes);
  virtual bool OpenLayer();

  int Version() const { return mVersion; }  // 3 first standard, 2 second, 0 its extension
  int Layer() const { return mLayer; }
  int SampleRate() const { return mSampleRate; }
  int RateIndex() const { return mRateIndex; }  // 0..8 over the nine rates
  int Mode() const { return mMode; }
  int ModeExtension() const { return mModeExt; }
  int Channels() const { return mChannels; }
  int FrameSize() const { return mFrameSize; }

  // Sets version, rate, mode and extension from their header codes; false for
  // a version or rate code that names nothing.
  bool SetParameters(int version, int rateCode, int mode, int modeExt);

 protected:
  // Bit reader over [start, start + bytes): reads past the end give zeros and
  // mark the overrun.
  void StartBits(const uint8_t* data, size_t bytes);
  uint32_t GetBits(int n);  // n at most 24
  // The next 32 bits (zeros past the end); inline, the spectrum decoder calls
  // it for every code.
  uint32_t PeekBits32() const {
    const size_t byte = mBitPos >> 3;
    uint64_t v = 0;
    if (byte + 8 <= mBytes) {
      std::memcpy(&v, mStart + byte, 8);
      v = __builtin_bswap64(v);
    } else {
      for (size_t i = 0; i < 8; ++i) v = v << 8 | (byte + i < mBytes ? mStart[byte + i] : 0u);
    }
    return uint32_t((v << (mBitPos & 7)) >> 32);
  }
  void SkipBits(int n) { mBitPos += size_t(n); }
  size_t BitPos() const { return mBitPos; }
  void SetBitPos(size_t pos) { mBitPos = pos; }
  bool Overrun() const { return mBitPos > mBytes * 8; }
  size_t InputBytes() const { return mBytes; }

  // Clears the synthesis history of every channel.
  void ResetSynthesis();
  // Turns 18 time slots of 32 subband samples into 576 output samples at
  // 16-bit scale. The slots lie in three groups of eight (kSynthSlotFloats
  // floats, the last six slots of the last group unused): subband s of slot t
  // at SynthSlot(t, s), so that eight slots' transforms run side by side.
  static constexpr int kSynthSlotFloats = 3 * 256;
  static constexpr int SynthSlot(int t, int s) { return (t >> 3) * 256 + s * 8 + (t & 7); }
  void Synthesise(int channel, const float* slots, float* out);

  const uint8_t* mStart = nullptr;
  size_t mBytes = 0;
  size_t mBitPos = 0;
  int mVersion = 3, mLayer = 3, mSampleRate = 44100, mRateIndex = 0;
  int mMode = 0, mModeExt = 0, mChannels = 2, mFrameSize = 0;

 private:
  float* mSynth = nullptr;  // per channel: a doubled ring of 1024 values
  int mSynthOffset[2] = {0, 0};
};

}  // namespace Snd
