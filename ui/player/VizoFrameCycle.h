// The player's entry points for the host's frame: start-up of both sides, one
// update (whole frames of the root movie: timers, ticks, actions, input, the
// linker), one render through the host's drawing slots, input, and shut-down.
// Every entry point does nothing while the player is not initialised.
#pragma once

#include <cstdint>

struct VizoInitParmsT;

// Update side, then render side (a clip stack of 128 entries); with createTarget
// a target becomes the default, simulation and render target.
bool VizoInitialize(const VizoInitParmsT* parameters, bool createTarget);
bool VizoIsInitialized();
void VizoShutdown(int mode);

// levels: bit n selects the stage entry at depth n (-1: all).
void VizoUpdate(uint32_t milliseconds, uint32_t levels);
void VizoRender(uint32_t levels);

void VizoAddToInputQueue(int type, int state, int controller);
void VizoSetValidFocusButton();
// The stage size of the movie that is the stage's first entry, or 0 and 0 when
// that entry is missing or no loaded movie; nothing is written while the player
// is not initialised. Either pointer may be null.
void VizoGetAnimationSize(int* width, int* height);
// The root movie's carried-over milliseconds.
uint32_t VizoGetCarriedMilliseconds();
