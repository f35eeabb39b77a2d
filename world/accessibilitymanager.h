// Minimal form of the help pop-up manager, to be replaced when the world
// subsystem lands.
#pragma once

class AccessibilityManager {
 public:
  // Shows a one-time help pop-up. Without pop-ups, it only remembers the ask
  // and answers that nothing was shown.
  static bool EvaluatePopup(int type, int value);

  static int sLastType;
  static int sLastValue;
  static int sRequests;
  static bool sPending;  // a pop-up waits to open
};
