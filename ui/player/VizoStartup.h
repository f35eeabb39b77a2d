// Minimal form of the player's start-up and shut-down: the value-model halves of
// the common and update sides, in the player's order. The player API replaces
// this file whole when it lands.
#pragma once

#include "ui/player/VizoHost.h"

bool VizoCommonInitialize(const VizoInitParmsT& parameters);
void VizoCommonShutdown();
// Common start-up (when not done), the zombie vector, the values and the register block.
bool VizoUpdateInitialize(const VizoInitParmsT* parameters);
void VizoUpdateShutdown(int mode);
// What the end of every player update does for values: the deferred releases,
// then a collection when one was asked for.
void VizoUpdateEndOfFrame();
