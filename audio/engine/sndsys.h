// Starting and stopping the whole engine in the heap it is given: the voice
// table for the platform's voices, the bank table, the platform with its audio
// thread, the speaker layout.
#pragma once

#include "audio/engine/snddriver.h"

namespace Snd {

constexpr int kErrNotInited = -14;

// 0, or the platform's error; a second call while started does nothing.
int SNDSYSI_init(void* heap, int size, const SndPlatformSettings& settings);
// The same from the option record: read and written once when never applied,
// the random seed, the steal rule and the bank table from it, the driver's
// settings from SNDSYS_platformsettings. The third argument is not read.
int SNDSYSI_init(void* heap, int size, int unused);
// Runs the shut-down hooks, removes every sample bank, stops the platform.
int SNDSYS_restore();
bool SNDSYS_inited();
// Milliseconds between a sample mixed and its sound leaving the speakers, for
// keeping pictures in step: 0 before start-up and where the platform cannot
// tell (its -15 is a refusal, not a latency).
int SNDPROFILE_outputlatency();

// What other layers hand the engine to run when it stops, in this order.
enum SndHook : int {
  kHookModuleBanks = 0,   // remove every module bank
  kHookKrentStreams = 1,  // the event engine's stream players
  kHookOther1 = 2,
  kHookStreams = 3,       // destroy every stream channel
  kHookOther2 = 4,
  kHookStopAll = 5,       // not run by restore: SNDSYSI_stopall
  kHookStopStreams = 6,   // likewise
  kHookCount = 8,
};
// Installs (or with null clears) one hook; installing again replaces it.
void SNDSYSI_sethook(SndHook hook, void (*fn)());
// The stop-all hooks: every live event-engine instance, then the event
// engine's streams.
void SNDSYSI_stopall();

}  // namespace Snd
