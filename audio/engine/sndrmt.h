// The controllers' speakers: each controller's share of the speaker buses is
// gathered at 6000 Hz, 36 samples every 6 ms, encoded with the speaker encoder
// and sent as one 18-byte packet. Ten silent blocks in a row stop the packets
// until sound comes again.
#pragma once

#include <cstdint>

#include "sdk/wpad/wenc.h"

namespace Snd {

struct BUSNODE_INSTANCE;

// An effect-bus processor as far as the speakers use it.
struct GlobalFxProcessor {
  uint32_t magic = 0x46584253;  // "FXBS"; "CSBS" while bound to the speakers
  int bus = 0;
  int kind = 0;  // 2: a hardware controller output channel; 0: the software speaker effect
  BUSNODE_INSTANCE* effect = nullptr;
};

class FxPresetWiiRmtSpeaker {
 public:
  static int CreateInstance(FxPresetWiiRmtSpeaker** out);
  int Release();
  int SpeakerOn(int controller);
  int SpeakerOff(int controller);
  void SpeakerPause();
  void SpeakerUnPause();

  struct Controller {
    WENCInfo encoder;
    uint8_t on = 0, first = 1, spare = 0;
  };
  uint32_t tag = 0x46585052;  // "FXPR"
  uint32_t kind = 3;
  uint8_t paused = 0;
  Controller controllers[4];
  float channelGain[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  uint8_t packet[18] = {};
  int16_t blocks[4][36] = {};
  int16_t readBuffer[18] = {};
  float accumulator[18] = {};
  int32_t silence[4] = {};
};
FxPresetWiiRmtSpeaker* RmtSpeaker();

namespace Hal {
int SetPresetFxEx(GlobalFxProcessor* processor, void*);
int Reset(GlobalFxProcessor* processor);
}  // namespace Hal

// One 3 ms step; every second step sends.
void SNDDRV_UpdateRmtSpeaker(bool second);
// Saturates to 16 bits with the float trick: `in` is left holding the biased values.
void floattoshort(float* in, int16_t* out, int count);

}  // namespace Snd
