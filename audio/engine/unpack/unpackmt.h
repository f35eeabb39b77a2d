// Source stages of the speech codec: one-shot, looping (the part before the
// loop and the loop body are separate streams) and packet-fed.
#pragma once

#include <cstdint>

#include "audio/engine/codec/mtdec.h"
#include "audio/engine/sfilter.h"
#include "audio/engine/unpack/unpackcommon.h"

namespace Snd {

struct UNPACKMTSTATE {
  SFILTERNODE node;
  CMTBLKDecf* decoder = nullptr;
  int32_t pos = 0, length = 0;
  const uint8_t* loopData = nullptr;
  size_t loopBytes = 0;
  int32_t loopStart = 0, loopEnd = 0;
  int version = 0;
  UnpackPacketSource packets;
};

void SFILTER_unpackmtfinit(SFILTERNODE* node, UNPACKINITPARAMS* p);
void SFILTER_unpackmtlfinit(SFILTERNODE* node, UNPACKINITPARAMS* p);
void SFILTER_unpackmtpfinit(SFILTERNODE* node, UNPACKINITPARAMS* p);
// Installs the stages for codec identifiers 4 and 22.
void MIXI_initunpackmt();

}  // namespace Snd
