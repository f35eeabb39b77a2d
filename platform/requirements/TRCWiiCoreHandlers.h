// Minimal form of the core handlers (disc drive, controllers, reset and power):
// nothing watches the drive, so the disc-error flag changes only when set
// directly.
#pragma once

class TRCWiiCoreHandlers {
 public:
  static TRCWiiCoreHandlers* Create();
  // Also takes back the requirement checks TRC::InitCoreHandlers installed.
  static void Destroy();

  bool mDiscError = false;  // a disc error message is on screen
  bool mCoreController[4] = {};  // disconnect notification per remote channel
  // Whether a reset or power press acts at once; while a save is written they
  // wait.
  bool mResetAllowed = true;
  bool mPowerAllowed = true;
};

// Null until TRC::InitCoreHandlers.
extern TRCWiiCoreHandlers* gpTrcCorehandlers;
