// Minimal form of the main-menu handler set: the last selection and a count of
// the trailer's ends.
#pragma once

#include "ui/frontend/handlers/MinimalHandlerSet.h"

class MainMenuHandlers {
 public:
  BRISKO_MINIMAL_HANDLER_SET(MainMenuHandlers)
  static MainMenuHandlers* GetInstance();
  void MainMenu_OnCrossSellVideoComplete() { ++mCrossSellEnds; }
  int mLastSelection = 0;  // 0 the first entry, 5 the trailer
  int mCrossSellEnds = 0;
};
