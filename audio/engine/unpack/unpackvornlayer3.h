// Source stages of the layer-3 codec: one-shot, looping and packet-fed. A
// two-channel sample plays on two mixer voices sharing one decoder: channel 0's
// stage decodes both and keeps channel 1's samples for channel 1's stage.
#pragma once

#include <cstdint>

#include "audio/engine/sfilter.h"
#include "audio/engine/unpack/unpackcommon.h"

namespace Snd {

class CVornLayer3DecF;

struct VORNL3SHARED {
  CVornLayer3DecF* decoder = nullptr;
  float* buffer = nullptr;  // channel 1's samples (or those thrown away)
  int capacity = 0;
  int written = 0;  // by channel 0
  int read = 0;     // by channel 1
  int decoded = 0;
  int length = 0;
  int channels = 1;
  int users = 1;
};

struct UNPACKVORNL3STATE {
  SFILTERNODE node;
  VORNL3SHARED* shared = nullptr;
  uint8_t channel = 0;   // this stage's channel of the sample
  uint8_t reader = 0;    // 1: channel 1 of a shared pair, copying
  int32_t pos = 0;
  int32_t length = 0;
  const uint8_t* loopData = nullptr;
  size_t loopBytes = 0;
  int32_t loopStart = 0, loopEnd = -1;
  UnpackPacketSource packets;
};

void SFILTER_unpackvornlayer3init(SFILTERNODE* node, UNPACKINITPARAMS* p);
void SFILTER_unpackvornlayer3linit(SFILTERNODE* node, UNPACKINITPARAMS* p);
void SFILTER_unpackvornlayer3pinit(SFILTERNODE* node, UNPACKINITPARAMS* p);

// Installs the three stages for codec 23.
void SNDSYS_linkvornlayer3();

}  // namespace Snd
