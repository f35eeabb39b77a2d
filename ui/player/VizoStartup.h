// The two halves of the player's start-up and shut-down that VizoInitialize and
// VizoShutdown run: the common side (strings, the deferred-release list, the
// number pools) and the update side (the stage runtime, the collector, the
// zombie vector, the values and the interpreter), in the player's order.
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
