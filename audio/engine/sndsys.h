// Starting and stopping the whole engine in the heap it is given: the voice
// table for the platform's voices, the bank table, the platform with its audio
// thread, the speaker layout.
#pragma once

#include "audio/engine/snddriver.h"

namespace Snd {

constexpr int kErrNotInited = -14;

// 0, or the platform's error; a second call while started does nothing.
int SNDSYSI_init(void* heap, int size, const SndPlatformSettings& settings);
int SNDSYS_restore();
bool SNDSYS_inited();

}  // namespace Snd
