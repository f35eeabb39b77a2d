// The controllers' speakers: each controller's share of the speaker buses is
// gathered at 6000 Hz, 36 samples every 6 ms, encoded with the speaker encoder
// and sent as one 18-byte packet. Ten silent blocks in a row stop the packets
// until sound comes again.
#pragma once

#include <cstdint>

#include "sdk/wpad/wenc.h"

namespace Snd {

struct BUSNODE_INSTANCE;

class FxPresetWiiRmtSpeaker;

// How many effect buses the game uses (1 until set; the engine's tables hold
// kMaxFxBuses whatever the setting).
extern int gMaxFxBuses;

// An effect-bus processor: binds one effect bus to a preset (here only the
// controllers' speaker preset). Made from the engine heap by CreateInstance;
// results are the facade's codes.
struct GlobalFxProcessor {
  uint32_t magic = 0x46584253;  // "FXBS"; "CSBS" while bound to the speakers
  int bus = 0;
  int kind = 0;  // 2: a hardware controller output channel; 0: the software speaker effect
  BUSNODE_INSTANCE* effect = nullptr;
  void* presets[6] = {};
  int device = 0;
  uint8_t reset = 1;  // no preset applied since the last reset
  int lastReset = 0;

  // Only before start-up; clamped to 1 .. kMaxFxBuses.
  static int SetMaxBuses(int buses);
  // The controllers a bus reaches (bit i: controller i; 0: the TV); -6 before start-up.
  static int SetFxBusMapping(int bus, unsigned int mapping);
  // -2 when the heap is full, -8 for a bus outside the table.
  static int CreateInstance(int device, int bus, GlobalFxProcessor** out);
  int Release();
  // Resets first when a preset is applied; -9 when binding fails.
  int SetPreset(FxPresetWiiRmtSpeaker* preset);
  // Unbinds once until the next preset; only for a processor this module made.
  int Reset();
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
