// The remote with an attachment the game doesn't read (a future or an unsupported
// one): read as the remote alone.
#pragma once

#include "input/padmodehandler.h"

class CFuturePadModeHandler : public CWiiPadModeHandler {
 public:
  // format, pointer mode, accepted device types, kind, types that re-run Init
  constexpr CFuturePadModeHandler()
      : CWiiPadModeHandler({WPAD_FMT_CORE_ACC_DPD, WPAD_DPD_EXPANDED,
                            {WPAD_DEV_FUTURE, WPAD_DEV_NOT_SUPPORTED}, WIIPAD_KIND_CORE,
                            {WPAD_DEV_FUTURE, WPAD_DEV_NOT_SUPPORTED, -1}}) {}
};

// The one object that serves every channel.
extern CFuturePadModeHandler gFuturePadModeHandler;
