// Minimal form of the home button menu driver: a HOME press counts as a menu
// opened, or, while the menu is forbidden, as the ban icon shown; nothing is
// drawn.
#pragma once

#include "sdk/kpad/kpad.h"

class TRCHomeButton {
 public:
  static TRCHomeButton* Create();
  static void Destroy();

  // Opens the menu (wide-screen layout when asked), or the ban icon while it
  // is forbidden.
  void StartUpHomeMenu(bool wide);
  void Update() {}

  bool mForbidden = false;
  bool mMenuOpen = false;
  // The remotes as the driver last read them; the name keyboard takes its
  // pointer and buttons from here.
  KPADStatus mControllers[4] = {};
  int mBanIcons = 0;
  int mMenusOpened = 0;
};

// Null until TRC::InitHomeMenu.
extern TRCHomeButton* gpHomeBtnMgr;
