// Minimal form of the home button menu driver, to be replaced when the
// platform-requirement flows land: there is no menu; a HOME press while the
// menu is forbidden shows the ban icon, which is only counted here.
#pragma once

class TRCHomeButton {
 public:
  static TRCHomeButton* Create();
  static void Destroy();

  // Opens the menu (wide-screen layout when asked), or the ban icon while it
  // is forbidden.
  void StartUpHomeMenu(bool wide);
  void Update() {}

  bool mForbidden = false;
  int mBanIcons = 0;
  int mMenusOpened = 0;
};

// Null until TRC::InitHomeMenu.
extern TRCHomeButton* gpHomeBtnMgr;
