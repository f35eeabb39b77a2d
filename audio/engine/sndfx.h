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
  SFILTERNODE* chain = nullptr;  // the speaker effect's one chain
  float gain[6] = {}, target[6] = {};
  int rampPending = 0;
  // A general effect: one chain per effect output channel (null where none),
  // the source stage of chain busChain that reads the bus when the
  // description's word for the channel count is not 0.
  int channels = 0;
  SFILTERNODE* chains[6] = {};
  int busChain = 0;
  SRCSTATE* source = nullptr;
  uint32_t description[6] = {};
};

// The controller bits of a bus's routing mask.
constexpr uint32_t sWiiRmtChannel[kControllers] = {1, 2, 4, 8};

// Null when the heap has no room.
BUSNODE_INSTANCE* MIX_initrmtspeakerfx(int bus);
int MIX_restorermtspeakerfx(int bus, BUSNODE_INSTANCE* instance);
// A general effect instance on a bus (its state becomes 1 when unused): the
// chains run over the bus each frame, each effect output channel mixed into
// its output channel at its gain (and copied to the channels the mixer's
// layout names for it). Null when the heap is full or the arguments do not
// fit (1 to 6 channels, busChain one of them).
BUSNODE_INSTANCE* MIX_initfx(int bus, int channels, SFILTERNODE* const* chains, int busChain, SRCSTATE* source,
                             const uint32_t* description);
// A new gain for an effect output channel, ramped over the next frame's first 16 samples.
void MIX_setfxgain(BUSNODE_INSTANCE* instance, int channel, float gain);
// Releases the instance's chains (each node's release function) and removes it;
// the last instance of a bus clears the bus and returns it to state 0. -8 for
// an instance not on the bus.
int MIX_restorereverb(int bus, BUSNODE_INSTANCE* instance);
// The further output channels a general effect's channel is copied to: up to
// five, -1 after the last.
void MIXI_tablecopyto(int effectChannels, int mixerChannels, int channel, int8_t* out);

// The 18 samples a controller's speaker got this frame; null when no bus feeds it.
float* MIX_rmtspeakerbuffer(int controller);
// Frees every instance and speaker buffer.
void MIX_destroyFxglobals();
// The bus pass, run after the voices are mixed.
void SNDMIXI_modlapifxadd(int count);

}  // namespace Snd
