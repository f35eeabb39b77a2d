// Effect buses of the software mixer. The one effect this program makes is the
// controller-speaker effect: it low-passes a bus at 6000 Hz, resamples it to the
// speakers' 6000 Hz and adds the 18 samples of each frame into the speaker
// buffer of every controller the bus is routed to.
#pragma once

#include "audio/engine/sfilter.h"

namespace Snd {

constexpr int kControllers = 4;
constexpr int kSpeakerFrame = 18;  // speaker samples per output frame
constexpr int kSpeakerRate = 6000;

struct BUSNODE_INSTANCE {
  BUSNODE_INSTANCE* next = nullptr;
  SFILTERNODE* chain = nullptr;
  float gain[6] = {}, target[6] = {};
  int rampPending = 0;
};

// The controller bits of a bus's routing mask.
constexpr uint32_t sWiiRmtChannel[kControllers] = {1, 2, 4, 8};

// Null when the heap has no room.
BUSNODE_INSTANCE* MIX_initrmtspeakerfx(int bus);
int MIX_restorermtspeakerfx(int bus, BUSNODE_INSTANCE* instance);
// The 18 samples a controller's speaker got this frame; null when no bus feeds it.
float* MIX_rmtspeakerbuffer(int controller);
// Frees every instance and speaker buffer.
void MIX_destroyFxglobals();
// The bus pass, run after the voices are mixed.
void SNDMIXI_modlapifxadd(int count);

}  // namespace Snd
