// Minimal form of the core handlers (disc drive, controllers, reset and power),
// to be replaced when the platform-requirement flows land: nothing watches the
// drive yet, so the disc-error flag is only ever set by tests.
#pragma once

class TRCWiiCoreHandlers {
 public:
  static TRCWiiCoreHandlers* Create();
  static void Destroy();

  bool mDiscError = false;  // a disc error message is on screen
  bool mCoreController[4] = {};  // disconnect notification per remote channel
};

// Null until TRC::InitCoreHandlers.
extern TRCWiiCoreHandlers* gpTrcCorehandlers;
