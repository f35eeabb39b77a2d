// The remote with a Nunchuk: the Nunchuk data format and the standard sensor mode.
#pragma once

#include "input/padmodehandler.h"

class CFreeStylePadModeHandler : public CWiiPadModeHandler {
 public:
  // format, pointer mode, accepted device types, kind, types that re-run Init
  constexpr CFreeStylePadModeHandler()
      : CWiiPadModeHandler({WPAD_FMT_FREESTYLE_ACC_DPD, WPAD_DPD_STANDARD,
                            {WPAD_DEV_FREESTYLE, -1}, WIIPAD_KIND_FREESTYLE,
                            {WPAD_DEV_FREESTYLE, -1, -1}}) {}
};

// The one object that serves every channel.
extern CFreeStylePadModeHandler gFreeStylePadModeHandler;
