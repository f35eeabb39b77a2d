// The build switch word. Only bit 0x40000000 (the boot flow starts at its
// first sub-state) is ever read.
#pragma once

#include <cstdint>

constexpr uint32_t kDipSwitchBootFlow = 0x40000000u;

extern uint32_t gDipSwitch;

// Clears the top byte, then sets the boot-flow bit.
void UpdateDipSwitches();
