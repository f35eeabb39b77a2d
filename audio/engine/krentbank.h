// Module banks of the event engine: added from memory, resolved against the
// sound-class registry, and removed with every instance they run. The game's
// CreateInstance on a class a bank implements starts an instance of the class's
// module graph; the engine's update walks every live instance once a tick.
#pragma once

#include <cstdint>

namespace Snd {

constexpr int kErrPlacement = -6;
constexpr int kErrNoBank = -8;
constexpr int kErrBadBank = -10;

// Where the bank is to live: given the file, the bytes the resident bank needs
// and the file's size; the file itself, another place or null.
using KrentPlaceFn = void* (*)(void* file, int needed, int fileSize);

// The bank handle, or a negative code. The file (size bytes) stays the caller's
// and must outlive the bank when the bank is placed in it.
int SNDKRENT_addmodulebank(void* file, int size, const char* name, int value, KrentPlaceFn place);
// The same with a handle taken earlier (0 or less: a new one).
int SNDKRENTI_addmodulebank(void* file, int size, const char* name, int value, KrentPlaceFn place, int handle);
int SNDKRENT_removemodulebank(int handle);

// A module bank read in the background: the file is read whole into the block
// `alloc` gives for its size, then added from `offset` on. Returns the handle the
// bank will have, or -6 (a load already running, or no block), -19 (the file
// cannot be read). The read moves on with the engine's service and with every
// done call; a failed read ends the load with -19.
using KrentAllocFn = void* (*)(int size);
int SNDKRENT_asyncloadmodulebank(const char* file, int offset, const char* name, int value, void* work,
                                 int workSize, KrentAllocFn alloc);
// 0 while loading, 1 when the bank was added, else the load's error.
int SNDKRENT_asyncloadmodulebankdone();
void SNDKRENTI_stopmodulebanks();
void SNDKRENTI_restore();
int SNDKRENTI_createmodulebankhandle();
// The event engine's update: every live instance's graph once.
void SNDKRENTI_timerupdate(void*);
// While paused the update only counts the ticks it missed; resuming runs them.
void SNDKRENTI_pauseupdates();
void SNDKRENTI_resumeupdates();
// True while a bank is resident and the update is on the engine's timer.
bool SNDKRENTI_updating();

// Views for the engine's users and tests.
int SNDKRENTI_activeinstances();
int SNDKRENTI_classinstances(int handle, int classIndex);
const char* SNDKRENTI_bankname(int handle);

}  // namespace Snd
