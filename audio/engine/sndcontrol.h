// Controls on a playing sound, named by its handle. A layered patch started as
// one group is steered as a whole. Each returns the master voice, or -8 when the
// handle no longer names a playing sound.
#pragma once

namespace Snd {

// The next master of the sound that holds `voice` after `cursor` (start at -1);
// -1 when there is none. A voice without a group key yields itself once.
int iSNDpatchkey(int voice, int cursor);

int SNDstop(int handle);
// Volume 0 to 127; a running fade stops at it.
int SNDvol(int handle, int volume);
// 4096 = 1.0; 0 when a voice already had it.
int SNDpitchmult(int handle, int multiplier);
// Clamped to 2048..8192; 0 also for an ended sound.
int SNDCTRL_timemult(int handle, int multiplier);
int SNDCTRL_drylevel(int handle, int level);
// Cut-offs in hertz for every voice of the sound: low-pass 65535 and above is
// open, high-pass 0 and below is open. Only the mixer's voices filter.
int SNDCTRL_lowpass(int handle, int cutoff);
int SNDCTRL_highpass(int handle, int cutoff);
struct SNDFILTERDEF;
// Adds the stage to every channel voice; -7 when a voice is a hardware voice.
int SNDCTRL_filteradd(int handle, const SNDFILTERDEF* definition);
// Level 0 to 127 on one effect bus.
int SNDfxlevel(int handle, int bus, int level);
// The master's fade level times 127, rounded.
int SNDCTRL_getprogvol(int handle);

}  // namespace Snd
