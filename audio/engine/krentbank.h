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
int SNDKRENT_removemodulebank(int handle);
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
