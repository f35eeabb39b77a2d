// Minimal form of the main-menu handler set, to be replaced when the front end
// lands: only the last selection and the end-of-trailer call.
#pragma once

class MainMenuHandlers {
 public:
  static MainMenuHandlers* GetInstance();
  void MainMenu_OnCrossSellVideoComplete() { ++mCrossSellEnds; }
  int mLastSelection = 0;  // 0 the first entry, 5 the trailer
  int mCrossSellEnds = 0;
};
