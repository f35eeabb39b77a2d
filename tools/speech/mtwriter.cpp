/*
 * Packs codec fields into bytes, low bit first: each field ends in Bits, which appends a byte when
 * the last one is full. Vlc picks its codes by mContext, set from the value written just before,
 * so values must be written in stream order; Subframe clears it. Frame joins finished frames and
 * their big-endian patches.
 */
#include "tools/speech/mtwriter.h"

namespace Tools::Speech {

// Writing 5 in 3 bits and then 1 in 1 bit gives 0x05, then 0x0D. Bits of value above n are
// dropped.
void MtWriter::Bits(uint32_t value, int n) {
  for (int i = 0; i < n; ++i, ++mBits) {
    if ((mBits & 7) == 0) mOut.push_back(0);
    mOut.back() |= uint8_t(((value >> i) & 1u) << (mBits & 7));
  }
}

void MtWriter::Code(const std::string& bits) {
  for (char c : bits) Bits(c == '1' ? 1u : 0u, 1);
}

void MtWriter::Header(int halfRate, int v, int b, int c) {
  Bits(uint32_t(halfRate), 1);
  Bits(uint32_t(v), 4);
  Bits(uint32_t(b), 4);
  Bits(uint32_t(c), 6);
}

void MtWriter::Coefficients(const int (&index)[12]) {
  for (int i = 0; i < 4; ++i) Bits(uint32_t(index[i]), 6);
  // Taking off 16 fits 16..47 into five bits.
  for (int i = 4; i < 12; ++i) Bits(uint32_t(index[i] - 16), 5);
}

void MtWriter::Subframe(int lag, int pitchGain, int gainIndex) {
  Bits(uint32_t(lag), 8);
  Bits(uint32_t(pitchGain), 4);
  Bits(uint32_t(gainIndex), 6);
  mContext = 0;
}

void MtWriter::Ternary(int value) {
  if (value == 0) return Code("0");
  Code(value > 0 ? "11" : "10");
}

void MtWriter::Vlc(int value) {
  const int mag = value < 0 ? -value : value;
  const std::string sign = value > 0 ? "1" : "0";
  const std::string lead = mContext == 0 ? "11" : "1";
  if (mag == 0) {
    Code("00");
  } else if (mag == 1) {
    Code(mContext == 0 ? (value > 0 ? "10" : "01") : "01" + sign);
  } else if (mag <= 6) {
    // In context 0 the value 3 is 11, 1, 0, 1: 11101.
    Code(lead + std::string(size_t(mag - 2), '1') + "0" + sign);
  } else {
    Code(lead + "11111" + "0" + std::string(size_t(mag - 7), '1') + "0" + sign);
  }
  mContext = mag >= 2 ? 1 : 0;
}

void MtWriter::ZeroRun(int n) {
  // One more 1 than the escape's prefix, which tells a run from a value.
  Code(mContext == 0 ? "11111111" : "1111111");
  Bits(uint32_t(n), 6);
  mContext = 0;
}

std::vector<uint8_t> Frame(const std::vector<FramedFrame>& frames) {
  std::vector<uint8_t> out;
  for (size_t f = 0; f < frames.size(); ++f) {
    out.push_back(frames[f].patched ? 0xEE : 0x00);
    out.insert(out.end(), frames[f].bits.begin(), frames[f].bits.end());
    if (frames[f].patched) {
      auto put = [&](int16_t v) {
        out.push_back(uint8_t(uint16_t(v) >> 8));
        out.push_back(uint8_t(v));
      };
      put(frames[f].offset);
      put(int16_t(frames[f].samples.size()));
      for (int16_t s : frames[f].samples) put(s);
    }
  }
  return out;
}

}  // namespace Tools::Speech
