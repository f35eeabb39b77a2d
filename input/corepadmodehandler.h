// The remote alone: buttons, accelerometer and pointer, with the expanded sensor
// mode.
#pragma once

#include "input/padmodehandler.h"

class CCorePadModeHandler : public CWiiPadModeHandler {
 public:
  // format, pointer mode, accepted device types, kind, types that re-run Init
  constexpr CCorePadModeHandler()
      : CWiiPadModeHandler({WPAD_FMT_CORE_ACC_DPD, WPAD_DPD_EXPANDED,
                            {WPAD_DEV_CORE, -1}, WIIPAD_KIND_CORE,
                            {WPAD_DEV_CORE, WPAD_DEV_FREESTYLE, WPAD_DEV_CLASSIC}}) {}
};

// The one object that serves every channel.
extern CCorePadModeHandler gCorePadModeHandler;
