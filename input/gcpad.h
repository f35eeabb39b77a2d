// The GameCube controller part of the pad layer: two copies of the four ports'
// records, one written by the pad driver's sampling callback and one the game
// reads, taken over with interrupts disabled once per frame.
#pragma once

#include "sdk/pad/pad.h"

void GC_PAD_init();
void GC_PAD_update();
bool GC_PAD_active(int port);
const PADStatus* GC_PAD_getdataptr(int port);
// The pad driver's sampling callback.
void VBLUpdate();

// For tests: back to the state before GC_PAD_init.
void GC_PAD_hostreset();
