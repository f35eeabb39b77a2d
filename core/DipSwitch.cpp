/*
 * Holds the build switch word and forces its top byte to 0x40.
 */
#include "core/DipSwitch.h"

uint32_t gDipSwitch = 0;

void UpdateDipSwitches() {
  gDipSwitch &= 0x00FFFFFFu;
  gDipSwitch |= kDipSwitchBootFlow;
}
