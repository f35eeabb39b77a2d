// The remote with a Classic Controller: the Classic data format and the standard
// sensor mode.
#pragma once

#include "input/padmodehandler.h"

class CClassicPadModeHandler : public CWiiPadModeHandler {
 public:
  // format, pointer mode, accepted device types, kind, types that re-run Init
  constexpr CClassicPadModeHandler()
      : CWiiPadModeHandler({WPAD_FMT_CLASSIC_ACC_DPD, WPAD_DPD_STANDARD,
                            {WPAD_DEV_CLASSIC, -1}, WIIPAD_KIND_CLASSIC,
                            {WPAD_DEV_CLASSIC, -1, -1}}) {}
};

// The one object that serves every channel.
extern CClassicPadModeHandler gClassicPadModeHandler;
