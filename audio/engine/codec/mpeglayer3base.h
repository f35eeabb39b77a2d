// Layer III granule processing shared by every framing: side information per
// channel, scale factors, requantisation, stereo processing, short-block
// reordering, alias reduction and the hybrid synthesis with its overlap.
#pragma once

#include <cstdint>

#include "audio/engine/codec/mpegbase.h"

namespace Snd {

class CMpegLayer3Base : public CMpegBase {
 public:
  struct GranuleChannel {
    int part23Length = 0, bigValues = 0, globalGain = 0, scalefacCompress = 0;
    int windowSwitching = 0, blockType = 0, mixed = 0;
    int tableSelect[3] = {0, 0, 0}, subblockGain[3] = {0, 0, 0};
    int region0Count = 0, region1Count = 0;
    int preflag = 0, scalefacScale = 0, count1Table = 0;
  };
  struct ScaleFactors {
    uint8_t l[23] = {};
    uint8_t s[13][3] = {};
    // Largest value each band's length allows (intensity positions equal to it
    // are not intensity-coded in the second standard).
    uint8_t lMax[23] = {};
    uint8_t sMax[13][3] = {};
  };

  CMpegLayer3Base();
  ~CMpegLayer3Base() override;

 protected:
  // Clears the overlap memory and the kept scale factors.
  void ResetLayer3();
  // Scales channel ch's spectrum, held as signed |v|^(4/3) in mXr[ch], by its
  // gains and scale factors.
  void Requantise(int ch);
  // |v|^(4/3) for v = 0..8206 (15 plus the largest 13-bit linbits value).
  static const float* Pow43();
  void ProcessStereo();
  // Reorder, alias reduction, hybrid synthesis and frequency inversion of channel
  // ch, then the polyphase synthesis into `out` (576 floats).
  void Reconstruct(int ch, float* out);

  GranuleChannel mGr[2];
  ScaleFactors mSf[2];
  int mScfsi[2][4] = {};
  int mNonZero[2] = {0, 0};  // spectrum lines up to the last decoded non-zero group
  float mXr[2][576] = {};
  int mIntensityScale = 0;   // second standard: the right channel's compress bit 0

 private:
  void IntensityLong(int lastBandRight, bool ms);
  void IntensityShort(int window, int lastBandRight, bool ms);
  void IntensityBand(int start, int end, int isPos, int isMax, bool ms);

  float* mOverlap = nullptr;  // per channel: 32 subbands of 18
};

}  // namespace Snd
