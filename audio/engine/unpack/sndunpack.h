// The mixer's table of codec source stages: per sample format and source kind
// the stage's init and its node size. The table outlives the mixer, so a codec
// linked before the sound system starts stays linked.
#pragma once

#include <cstddef>

#include "audio/engine/sfilter.h"

namespace Snd {

// Source kinds of the table.
enum : int { kUnpackOneShot = 0, kUnpackLooping = 1, kUnpackPacket = 2 };

// Sets up a zeroed node of the registered size; node->arg holds the channel index.
using SUnpackInit = void (*)(SFILTERNODE* node, UNPACKINITPARAMS* params);

struct SNDUNPACKENTRY {
  SUnpackInit init = nullptr;
  int size = 0;
};

// Format index of a codec identifier, -1 when it has no table row.
int MIXI_unpackformat(int codec);
void MIXI_setunpack(int format, int kind, SUnpackInit init, int size);
// Null init when the codec has no stage of that kind.
SNDUNPACKENTRY MIXI_getunpack(int codec, int kind);

// Zeroing allocation and free from the sound heap, as the codec library wants them.
void* SNDI_New(size_t bytes);
void SNDI_Delete(void* block);
namespace Util {
void* MemCpy(void* dst, const void* src, size_t bytes);
}  // namespace Util

// Points the codec library's hooks at the sound heap and the sound system's copy.
void MIXI_setcodechooks();
// Back to the C heap once the mixer and its heap are gone.
void MIXI_clearcodechooks();

}  // namespace Snd
