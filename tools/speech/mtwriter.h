// Writes speech-codec bit streams field by field, least significant bit first,
// in the order the decoder reads them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Tools::Speech {

class MtWriter {
 public:
  void Bits(uint32_t value, int n);
  void Code(const std::string& bitsInReadingOrder);
  void Header(int halfRate, int v, int b, int c);
  // Indexes into the coefficient table: k1..k4 0..63, k5..k12 16..47.
  void Coefficients(const int (&index)[12]);
  void Subframe(int lag, int pitchGain, int gainIndex);
  void HalfRate(int phase, int zeroFill) {
    Bits(uint32_t(phase), 1);
    Bits(uint32_t(zeroFill), 1);
  }
  void Ternary(int value);  // -2, 0 or 2
  // The variable-length code: a value (escapes for 7 and above) or a zero run
  // of n + 7 zeros; each updates the context as the decoder does.
  void Vlc(int value);
  void ZeroRun(int n);
  void StartSubframeCode() { mContext = 0; }

  size_t BitCount() const { return mBits; }
  // The bits so far, padded with zeros to a whole byte.
  const std::vector<uint8_t>& Bytes() const { return mOut; }

 private:
  std::vector<uint8_t> mOut;
  size_t mBits = 0;
  int mContext = 0;
};

// A version-1 framed stream: each frame's bytes, then its patch when it has one,
// then the next frame's marker (0xEE when that frame has a patch).
struct FramedFrame {
  std::vector<uint8_t> bits;  // the frame's bytes (a header before the first)
  bool patched = false;
  int16_t offset = 0;
  std::vector<int16_t> samples;
};
std::vector<uint8_t> Frame(const std::vector<FramedFrame>& frames);

}  // namespace Tools::Speech
