// Source stages of XA ADPCM: one-shot, looping (two streams from codec version
// 3 on, one stream with a restored filter state before that) and packet-fed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "audio/engine/codec/xadec.h"
#include "audio/engine/sfilter.h"
#include "audio/engine/unpack/unpackcommon.h"

namespace Snd {

struct UNPACKXASTATE {
  SFILTERNODE node;
  CVornXABLKDecf* decoder = nullptr;
  int32_t pos = 0, length = 0;
  const uint8_t* data = nullptr;
  const uint8_t* loopData = nullptr;
  size_t dataBytes = 0, loopBytes = 0;
  int32_t loopStart = 0, loopEnd = 0;
  int version = 0;
  size_t loopBlockOffset = 0;  // single stream: the block holding the loop start
  XAFSTATE loopState;
  bool haveLoopState = false;
  UnpackPacketSource packets;
};

void SFILTER_unpackxafinit(SFILTERNODE* node, UNPACKINITPARAMS* p);
void SFILTER_unpackxalfinit(SFILTERNODE* node, UNPACKINITPARAMS* p);
void SFILTER_unpackxapfinit(SFILTERNODE* node, UNPACKINITPARAMS* p);
void MIXI_initunpackxa();

}  // namespace Snd
